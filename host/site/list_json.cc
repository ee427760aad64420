// list_json.cc: the figures of the board's pages (index.json,
// index-N.json, index-7d.json ...), of the list of matches
// (matches.json, matches-N.json), of weapons.json and maps.json, as JSON
// beside each page: the rows the page shows, as raw numbers and text,
// each player with the address of its JSON.
#include <algorithm>

#include "host/matches/match_output.h"
#include "host/platform/weapon_awards.h"
#include "host/report/json_writer.h"
#include "host/report/ranking.h"
#include "host/report/tree_text.h"
#include "host/site/page_json.h"
#include "host/site/site_pages.h"

namespace brindle {

namespace {

// Writes the JSON that stands beside the board, the list of matches, and the weapons and maps
// pages. Each method fills one JsonWriter strictly in document order, closes the outer object last
// and hands the text to emit_json under the HTML page's name. The small helpers write a key
// together with its value, so that the two cannot come apart. The board's method uses the same
// file names, page size and rank lookup as the HTML board, so page N of both holds the same ranked
// players.
void member_uint(JsonWriter *json, const char *name, guint64 value) {
  json->key(name);
  json->uint_value(value);
}

void member_int(JsonWriter *json, const char *name, gint64 value) {
  json->key(name);
  json->int_value(value);
}

void member_text(JsonWriter *json, const char *name, const char *value) {
  json->key(name);
  json->string_value(value);
}

// "pages": the JSON of every page of a paged list, in order.
template <typename FileOf>
void page_list(JsonWriter *json, const std::string &folder, size_t number, size_t page_count,
               FileOf file_of) {
  // The list includes the current page and starts at page 1, so the entry at index number - 1 is
  // this document's own address.
  member_uint(json, "number", number);
  member_uint(json, "page_count", page_count);
  json->key("pages");
  json->begin_array();
  for (size_t other = 1; other <= page_count; other++) {
    json->string_value((folder + json_file_of(file_of(other))).c_str());
  }
  json->end_array();
}

}  // namespace

// `number` counts from 1 up to page_count, and per_page must be the size the HTML pages were cut
// with, as board_page passes it; another value would put different players here than on the page.
bool SiteRenderer::board_json(size_t number, size_t page_count, size_t per_page) const {
  std::string page = board_page_file(number);
  JsonWriter json;
  begin_json_document(&json, site_address(page));
  member_text(&json, "title", extras_.board_title.c_str());
  page_list(&json, extras_.folder, number, page_count,
            [this](size_t other) { return board_page_file(other); });
  json.key("boards");
  json.begin_array();
  for (const SiteLink &link : extras_.boards) {
    json.begin_object();
    member_text(&json, "label", link.label.c_str());
    member_text(&json, "json", site_address(json_file_of(link.href)).c_str());
    json.end_object();
  }
  json.end_array();
  // The text is used only when there are moves; otherwise an empty one is passed, whatever
  // moves_since holds.
  json.key("moves_since");
  optional_text(&json, extras_.moves != nullptr ? extras_.moves_since : std::string());

  // Writes one player straight into the document being built, so it may be called only while an
  // array is open.
  auto row = [&](const PlayerStats *p) {
    auto rank = rank_of_.find(p);
    json.begin_object();
    json.key("rank");
    // A player without a rank gets null, which cannot be mistaken for a place in the ranking.
    if (rank != rank_of_.end()) {
      json.uint_value(rank->second);
    } else {
      json.null_value();
    }
    member_text(&json, "key", player_key(p, config_));
    member_text(&json, "name", display_name_of(p));
    json.key("skill");
    json.double_value(p->skill);
    json.key("weighted_skill");
    json.double_value(p->weighted_skill);
    member_uint(&json, "kills", p->kills);
    member_uint(&json, "deaths", p->deaths);
    json.key("kill_ratio");
    json.double_value(p->kill_ratio);
    json.key("kills_per_minute");
    json.double_value(p->kills_per_minute);
    member_uint(&json, "teamkills", p->teamkills);
    member_int(&json, "teamkilled", p->teamkilled);
    member_int(&json, "suicides", p->suicides);
    json.key("score");
    if (p->detail != nullptr) {
      json.int_value(p->detail->score);
    } else {
      json.null_value();
    }
    member_uint(&json, "time_played", p->time_played);
    json.key("move");
    // Three outcomes have to stay distinct: null when there is nothing to compare or the player is
    // unranked, "new" with 0 places when the map lacks the player, and 0 places without "new" when
    // the rank is unchanged.
    if (extras_.moves != nullptr && rank != rank_of_.end()) {
      auto move = extras_.moves->find(player_key(p, config_));
      RankMove found;
      found.is_new = true;
      if (move != extras_.moves->end()) found = move->second;
      json.begin_object();
      json.key("new");
      json.bool_value(found.is_new);
      member_int(&json, "places", found.is_new ? 0 : found.change);
      json.end_object();
    } else {
      json.null_value();
    }
    json.key("json");
    optional_text(&json, player_json_address(p));
    json.end_object();
  };
  // An empty range still writes the key with an empty array, so a reader finds the same keys on
  // every page of the board.
  auto rows = [&](const char *name, const std::vector<const PlayerStats *> &players, size_t begin,
                  size_t end) {
    json.key(name);
    json.begin_array();
    for (size_t i = begin; i < end && i < players.size(); i++) row(players[i]);
    json.end_array();
  };
  const auto &ranked = ranking_.ranked;
  // With 350 ranked players at 200 a page, page 2 begins at 200 and ends at min(350, 400), so it
  // holds the indexes 200 to 349.
  size_t begin = (number - 1) * per_page;
  rows("players", ranked, begin, std::min(ranked.size(), begin + per_page));
  // The players outside the ranking stand on the last page.
  bool last = number == page_count;
  rows("banned", ranking_.banned, 0, last ? ranking_.banned.size() : 0);
  rows("bots", ranking_.bots, 0, last ? ranking_.bots.size() : 0);
  rows("provisional", ranking_.provisional, 0, last ? ranking_.provisional.size() : 0);
  json.end_object();
  return emit_json(page, json.text());
}

// As in board_json, `number` counts from 1: page 1 begins at index 0, and page 3 at 50 a page
// begins at index 100.
bool SiteRenderer::match_list_json(size_t number, size_t page_count, size_t per_page) const {
  std::string page = match_list_file(number);
  JsonWriter json;
  begin_json_document(&json, site_address(page));
  page_list(&json, extras_.folder, number, page_count,
            [this](size_t other) { return match_list_file(other); });
  member_uint(&json, "match_count", run_.matches->size());
  json.key("matches");
  json.begin_array();
  size_t begin = (number - 1) * per_page;
  for (size_t n = begin; n < newest_.size() && n < begin + per_page; n++) {
    // newest_ holds indexes into run_.matches. n is only the place in the list; the match's own
    // index i is what match_json_address needs below.
    size_t i = newest_[n];
    const Match &m = (*run_.matches)[i];
    json.begin_object();
    json.key("file");
    json.string_value(m.file.data(), m.file.size());
    json.key("first_time");
    // A match without times gets null for both, since a 0 would read as a real time.
    if (m.has_times) {
      json.int_value(m.first_time);
    } else {
      json.null_value();
    }
    json.key("last_time");
    if (m.has_times) {
      json.int_value(m.last_time);
    } else {
      json.null_value();
    }
    member_uint(&json, "duration", match_duration(m));
    json.key("maps");
    json.begin_array();
    for (const std::string &map : m.maps) json.string_value(map.data(), map.size());
    json.end_array();
    member_uint(&json, "player_count", m.players.size());
    member_uint(&json, "kills", m.kills());
    json.key("top");
    json.begin_array();
    std::vector<const MatchPlayer *> best = by_kills(m);
    // The size has to be checked first: resize(3) on a shorter list would add null pointers, which
    // the loop below would dereference.
    if (best.size() > 3) best.resize(3);
    for (const MatchPlayer *mp : best) {
      json.begin_object();
      json.key("key");
      json.string_value(mp->key.data(), mp->key.size());
      json.key("name");
      json.string_value(mp->name.data(), mp->name.size());
      member_uint(&json, "kills", mp->kills);
      json.key("json");
      // The match knows its player only by key, so all_time looks up the record from which the
      // address is made.
      optional_text(&json, player_json_address(all_time(mp->key)));
      json.end_object();
    }
    json.end_array();
    member_text(&json, "json", match_json_address(i).c_str());
    json.end_object();
  }
  json.end_array();
  json.end_object();
  return emit_json(page, json.text());
}

bool SiteRenderer::weapons_json() const {
  JsonWriter json;
  begin_json_document(&json, site_address("weapons.html"));
  json.key("weapons");
  json.begin_array();
  // Summed before any row is written, because each share needs the whole. Being a double, it also
  // keeps the division below from being cut to an integer.
  double total = 0;
  auto weapons = weapons_by_kills();
  for (const NameCount *w : weapons) total += w->count;
  for (const NameCount *w : weapons) {
    json.begin_object();
    member_text(&json, "name", w->name);
    member_int(&json, "kills", w->count);
    json.key("share");
    // 30 kills out of 120 give 25.0. Without any kills the share is 0.0, as 0 / 0 would give no
    // number.
    json.double_value(total > 0 ? 100.0 * w->count / total : 0.0);
    json.end_object();
  }
  json.end_array();
  award_json(&json);
  json.end_object();
  return emit_json("weapons.html", json.text());
}

bool SiteRenderer::maps_json() const {
  JsonWriter json;
  begin_json_document(&json, site_address("maps.html"));
  json.key("maps");
  json.begin_array();
  for (const MapStats *m : maps_by_starts()) {
    json.begin_object();
    member_text(&json, "name", m->name);
    member_int(&json, "starts", m->starts);
    member_int(&json, "rounds", m->rounds);
    member_int(&json, "kills", m->kills);
    member_int(&json, "suicides", m->suicides);
    json.end_object();
  }
  json.end_array();
  // Called after the maps array is closed and before the outer object is, so that "awards" becomes
  // a key beside "maps".
  award_json(&json);
  json.end_object();
  return emit_json("maps.html", json.text());
}

// "awards": the weapon awards as both pages list them.
void SiteRenderer::award_json(JsonWriter *json) const {
  // Adds to the object the caller has open and leaves it open; closing it is up to the caller.
  json->key("awards");
  json->begin_array();
  for (const WeaponAward *a : sorted_weapon_awards(config_)) {
    json->begin_object();
    member_text(json, "weapon", a->weapon);
    member_uint(json, "best_kills", a->best_kills);
    // An award may have no holder. player_key is then not called, and a null text is passed in
    // place of a key.
    member_text(json, "holder", a->holder != nullptr ? player_key(a->holder, config_) : nullptr);
    json->key("json");
    optional_text(json, player_json_address(a->holder));
    json->end_object();
  }
  json->end_array();
}

}  // namespace brindle
