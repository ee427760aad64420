// page_json.cc: the figures of a player's page and of a match's page as
// JSON beside the page (players/ADDR.json, matches/FILE.json), for the
// programs a community runs beside its site. Every address in them is
// relative to the combined site's root, and is made the way the pages'
// addresses are: no log text names a file. The player's entry is the JSON
// report's writer's, the match the writer of `brindle matches`'s, so both
// say exactly what those commands say.
#include "host/site/page_json.h"

#include <glib.h>


#include "host/matches/match_output.h"
#include "host/report/json_writer.h"
#include "host/report/report_json.h"
#include "host/site/site_pages.h"

namespace brindle {

std::string json_file_of(const std::string &page) {
  const std::string html = ".html";
  if (page.size() > html.size() && page.compare(page.size() - html.size(), html.size(), html) == 0) {
    return page.substr(0, page.size() - html.size()) + ".json";
  }
  return page + ".json";
}

void begin_json_document(JsonWriter *json, const std::string &page) {
  json->begin_object();
  json->key("format");
  json->int_value(kSiteJsonFormat);
  json->key("page");
  json->string_value(page.c_str());
}

void optional_double(JsonWriter *json, bool has, double value) {
  if (has) {
    json->double_value(value);
  } else {
    json->null_value();
  }
}

void optional_text(JsonWriter *json, const std::string &text) {
  if (text.empty()) {
    json->null_value();
  } else {
    json->string_value(text.c_str());
  }
}

// The head's link to the page's JSON: a file in the page's own folder.
mstch::node SiteRenderer::json_link(const std::string &page) const {
  if (!run_.json) return false;
  std::string file = json_file_of(page);
  size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

std::string SiteRenderer::site_address(const std::string &page) const {
  return extras_.folder + page;
}

// A match's JSON from the combined root; a server's own site links the
// combined site's.
std::string SiteRenderer::match_json_address(size_t index) const {
  if (!extras_.matches_at.empty()) return "matches/" + json_file_of(match_pages_[index]);
  return site_address(json_file_of(match_href(index, false)));
}

// The JSON of the player's all-time page, from the combined root; empty
// when the player has none (a period board's player the all-time board
// does not list).
std::string SiteRenderer::player_json_address(const PlayerStats *p) const {
  if (p == nullptr) return "";
  std::string page = extras_.player_page ? extras_.player_page(p) : addresses_.path(p);
  if (page.compare(0, 8, "players/") != 0) return "";
  return site_address(json_file_of(page));
}

bool SiteRenderer::emit_json(const std::string &page, const std::string &text) const {
  return sink_(json_file_of(page), text);
}

bool SiteRenderer::player_json(const PlayerStats *p) const {
  const std::string &page = addresses_.path(p);
  JsonWriter json;
  json.begin_object();
  json.key("format");
  json.int_value(kSiteJsonFormat);
  json.key("player");
  json.raw_value(render_json_player(p, config_));
  json.key("rank");
  auto rank = rank_of_.find(p);
  if (rank != rank_of_.end()) {
    json.uint_value(rank->second);
  } else {
    json.null_value();
  }
  json.key("page");
  json.string_value(site_address(page).c_str());
  json.key("skill_history");
  json.begin_array();
  for (const ChartPoint &point : chart_points(history_, p)) {
    json.begin_object();
    json.key("time");
    json.int_value(point.time);
    json.key("skill");
    json.double_value(point.skill);
    json.key("weighted_skill");
    json.double_value(point.weighted_skill);
    json.end_object();
  }
  json.end_array();
  json.key("matches");
  json.begin_array();
  auto found = played_.find(p);
  if (found != played_.end()) {
    size_t listed = 0;
    for (const Played &entry : found->second) {
      if (listed++ >= kRecentMatches) break;
      const Match &m = (*run_.matches)[entry.match];
      const MatchPlayer &mp = *entry.player;
      json.begin_object();
      json.key("file");
      json.string_value(m.file.data(), m.file.size());
      json.key("time");
      if (m.has_times) {
        json.int_value(m.first_time);
      } else {
        json.null_value();
      }
      json.key("maps");
      json.begin_array();
      for (const std::string &map : m.maps) json.string_value(map.data(), map.size());
      json.end_array();
      json.key("kills");
      json.uint_value(mp.kills);
      json.key("deaths");
      json.uint_value(mp.deaths);
      json.key("skill_before");
      optional_double(&json, mp.has_skill, mp.skill_before);
      json.key("skill_after");
      optional_double(&json, mp.has_skill, mp.skill_after);
      json.key("json");
      json.string_value(match_json_address(entry.match).c_str());
      json.end_object();
    }
  }
  json.end_array();
  // With the dialect, the player's extra figures as the report's root
  // member "extras" gives them under its key.
  if (run_.extras != nullptr) {
    auto figures = run_.extras->find(player_key(p, config_));
    json.key("extras");
    write_extras(&json, figures != run_.extras->end() ? figures->second : Extras());
  }
  json.end_object();
  return emit_json(page, json.text());
}

namespace {

// The address list of a match's further JSON files: "parts": [...], .
std::string parts_member(const std::string &page, size_t count) {
  std::string member = "\"parts\": [";
  for (size_t n = 2; n < count + 2; n++) {
    if (n != 2) member += ", ";
    std::string address = "matches/" + json_file_of(match_part_name(page, n));
    append_json_string(&member, address.data(), address.size());
  }
  return member + "], ";
}

// The players' elements from `begin` that fit in `room` bytes beside
// their separators; at least one, so that every file moves the list on.
size_t fitting(const std::vector<std::string> &players, size_t begin, size_t room) {
  size_t end = begin, used = 0;
  while (end < players.size()) {
    size_t more = players[end].size() + (end == begin ? 0 : 2);
    if (end > begin && used + more > room) break;
    used += more;
    end++;
  }
  return end;
}

std::string joined(const std::vector<std::string> &players, size_t begin, size_t end) {
  std::string text;
  for (size_t k = begin; k < end; k++) {
    if (k != begin) text += ", ";
    text += players[k];
  }
  return text;
}

// A match whose object is larger than a page may be: matches/PAGE.json
// keeps every member but holds the first players that fit, and "parts"
// lists the files that hold the others, each the next slice, in order.
// Each player's report entry is released once its element is made, so
// that the match is held once, not twice.
bool write_split_match(Match *match, const std::string &page, const std::string &format,
                       const SiteSink &sink) {
  const Match &m = *match;
  std::vector<std::string> players;
  players.reserve(m.players.size());
  for (MatchPlayer &p : match->players) {
    players.emplace_back();
    // The entry, the two skills and with the dialect the extras.
    players.back().reserve(p.json.size() + (m.has_extras ? 512 : 96));
    append_match_player(&players.back(), m, p);
    std::string().swap(p.json);
  }
  std::string head, tail;
  append_match_head(&head, m);
  append_match_tail(&tail, m);
  const std::string address = "matches/" + json_file_of(page);
  std::string part_open = "{" + format + "\"match\": ";
  append_json_string(&part_open, address.data(), address.size());
  part_open += ", \"players\": [";
  const std::string part_close = "]}\n";
  // The cut of the first file depends on how long the list of the others
  // is, and that on the cut: from no parts on, until the count holds (it
  // only grows, so this ends).
  std::vector<size_t> ends;
  for (size_t count = 0;;) {
    std::string first_open = "{" + format + parts_member(page, count) + "\"matches\": [\n" + head;
    size_t fixed = first_open.size() + tail.size() + 4;
    ends.assign(1, fitting(players, 0, kMostPageBytes > fixed ? kMostPageBytes - fixed : 0));
    size_t room = kMostPageBytes - part_open.size() - part_close.size();
    while (ends.back() < players.size()) ends.push_back(fitting(players, ends.back(), room));
    if (ends.size() - 1 <= count) break;
    count = ends.size() - 1;
  }
  std::string first = "{" + format + parts_member(page, ends.size() - 1) + "\"matches\": [\n" +
                      head + joined(players, 0, ends[0]) + tail + "\n]}\n";
  if (!sink("matches/" + json_file_of(page), first)) return false;
  for (size_t n = 1; n < ends.size(); n++) {
    std::string part = part_open + joined(players, ends[n - 1], ends[n]) + part_close;
    if (!sink("matches/" + json_file_of(match_part_name(page, n + 1)), part)) return false;
  }
  return true;
}

}  // namespace

// The object `brindle matches FILE --format json` prints, with the
// format's number put first; cut into parts when larger than a page.
bool write_match_json(std::vector<Match> *matches, const SiteSink &sink) {
  std::vector<std::string> pages = match_page_files(*matches);
  std::string format = "\"format\": " + std::to_string(kSiteJsonFormat) + ", ";
  for (size_t i = 0; i < matches->size(); i++) {
    Match &m = (*matches)[i];
    // The players' report entries alone tell most large matches apart
    // before their object is put together.
    size_t entries = 0;
    for (const MatchPlayer &p : m.players) entries += p.json.size();
    std::string whole = entries <= kMostPageBytes ? render_match_json(m, format) : std::string();
    if (!whole.empty() && whole.size() <= kMostPageBytes) {
      if (!sink("matches/" + json_file_of(pages[i]), whole)) return false;
    } else {
      std::string().swap(whole);
      if (!write_split_match(&m, pages[i], format, sink)) return false;
    }
    for (MatchPlayer &p : m.players) std::string().swap(p.json);
  }
  return true;
}

}  // namespace brindle
