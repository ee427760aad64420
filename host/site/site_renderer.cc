// site_renderer.cc: the tree as mustache contexts, rendered page by page.
// Log text enters a context only through visible_text() or shown_name() and
// is escaped by {{...}}; triple braces hold markup written by our code alone
// (the charts).
#include "host/site/site_renderer.h"

#include <mstch/mstch.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/matches/match_files.h"
#include "host/matches/match_output.h"
#include "host/platform/weapon_awards.h"
#include "host/observe/platform_ids.h"
#include "host/report/json_writer.h"
#include "host/report/ranking.h"
#include "host/report/report_text.h"
#include "host/report/text_format.h"
#include "host/report/tree_text.h"
#include "host/site/html_text.h"
#include "host/site/log_name.h"
#include "host/site/player_address.h"
#include "host/site/svg_chart.h"

#ifndef BRINDLE_VERSION
#define BRINDLE_VERSION "unknown"
#endif

namespace brindle {

namespace {

constexpr size_t kTopRows = 10;        // weapons and maps on the index
constexpr size_t kRecentTeamkills = 20;
constexpr size_t kChartBars = 30;
constexpr size_t kLatestMatches = 10;  // on the index
constexpr size_t kRecentMatches = 20;  // on a player's page
// The rows of a long table (a match's scoreboard, a page of the board) are
// rendered in parts of this many rows, each a task of the pool, and the
// page is put together from its parts: a large community's match has tens
// of thousands of rows, which as one page would keep one thread busy long
// after the rest, and a board page of a thousand rows held whole by every
// thread at once took a hundred megabytes.
constexpr size_t kRowsPerPart = 250;

size_t parts_for(size_t rows) { return (rows + kRowsPerPart - 1) / kRowsPerPart; }

// Pages are rendered on one thread per processor, at most this many. With
// the long tables in parts every task is small, so each thread's malloc
// arena keeps a few megabytes (a 20,000-player site: 8 threads 423 MB at
// the peak, 15 threads 444 MB, and the pages took 3.05 s and 1.75 s).
constexpr unsigned kMostThreads = 16;

// A context map with each value moved in. mstch::map{{"key", value}, ...}
// copies every value twice (an initializer list's entries are const, and a
// row's nested link map with them), and building the rows is a good part
// of a page's cost. A text value must be a std::string: a bare char pointer
// would make a boolean node.
template <typename Value>
mstch::node node_of(Value &&value) {
  static_assert(!std::is_pointer<std::decay_t<Value>>::value, "give texts as std::string");
  return mstch::node(std::forward<Value>(value));
}

inline void put_entries(mstch::map * /*map*/) {}

template <typename Value, typename... Rest>
void put_entries(mstch::map *map, const char *key, Value &&value, Rest &&...rest) {
  map->emplace(key, node_of(std::forward<Value>(value)));
  put_entries(map, std::forward<Rest>(rest)...);
}

// map_of("key", value, "key", value, ...).
template <typename... Entries>
mstch::map map_of(Entries &&...entries) {
  mstch::map map;
  put_entries(&map, std::forward<Entries>(entries)...);
  return map;
}

// Shown with `digits` decimals; "-" when not a number.
std::string shown_double(double value, int digits) {
  if (!std::isfinite(value)) return "-";
  return format_text("%.*f", digits, value);
}

// The exact value for sorting and for checks; empty when not finite, so
// that such rows sort last.
std::string exact_double(double value) {
  if (!std::isfinite(value)) return "";
  return format_text("%.17g", value);
}

// A skill with one decimal, "-" when the player's rating did not change
// in the match.
std::string shown_skill(bool has, double value) { return has ? shown_double(value, 1) : "-"; }

// The cell of a ranked player's move: the arrow and count for the eye,
// the same in words for a screen reader and a tooltip.
mstch::map move_cell(const RankMove &move, const std::string &since) {
  std::string symbol, words, kind;
  if (move.is_new) {
    symbol = "new";
    kind = "new";
    words = "new since " + since;
  } else if (move.change > 0) {
    symbol = "\u25B2" + std::to_string(move.change);
    kind = "up";
    words = "up " + std::to_string(move.change) + (move.change == 1 ? " place" : " places") +
            " since " + since;
  } else if (move.change < 0) {
    unsigned long down = 0UL - static_cast<unsigned long>(move.change);
    symbol = "\u25BC" + std::to_string(down);
    kind = "down";
    words = "down " + std::to_string(down) + (down == 1 ? " place" : " places") + " since " + since;
  } else {
    symbol = "=";
    kind = "same";
    words = "no change since " + since;
  }
  return map_of("has_move", true,
                "move_symbol", symbol,
                "move_kind", kind,
                "move_text", words,
                "move_sort", move.is_new ? std::string() : std::to_string(move.change));
}

// Runs every task, on `threads` threads (this one among them), each taking
// the next task not yet taken. After a task returned false no further task
// starts. An exception of a task stops the others the same way and is thrown
// again here, once every thread has ended.
bool run_pool(const std::vector<std::function<bool()>> &tasks, unsigned threads) {
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::exception_ptr thrown;
  auto work = [&] {
    while (!stop.load(std::memory_order_relaxed)) {
      size_t index = next.fetch_add(1, std::memory_order_relaxed);
      if (index >= tasks.size()) return;
      try {
        if (!tasks[index]()) stop.store(true, std::memory_order_relaxed);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!thrown) thrown = std::current_exception();
        stop.store(true, std::memory_order_relaxed);
      }
    }
  };
  std::vector<std::thread> pool;
  size_t wanted = std::min<size_t>(threads, tasks.size());
  for (size_t i = 1; i < wanted; i++) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error &) {
      break;  // no more threads to be had: the ones running do the work
    }
  }
  work();
  for (std::thread &thread : pool) thread.join();
  if (thrown) std::rethrow_exception(thrown);
  return !stop.load();
}

const char *raw_name(const PlayerStats *player) { return display_name_of(player); }

// One table of a match page, by team.
struct ScoreboardTeam {
  std::string title;
  std::vector<const MatchPlayer *> players;  // by kills
  std::vector<std::string> parts;  // the rendered rows, kRowsPerPart each
};
struct Scoreboard {
  std::vector<ScoreboardTeam> teams;
};

class SiteRenderer {
 public:
  SiteRenderer(const GameStats *stats, const HostConfig *config, const SiteRun &run,
               const SkillHistory &history, const SiteFiles &files, const SiteSink &sink,
               const SiteExtras &extras)
      : stats_(stats), config_(config), run_(run), history_(history), files_(files),
        sink_(sink), extras_(extras), addresses_(stats, config) {
    // Every .mustache file but the pages is a partial. mstch parses every
    // partial it is given on each page, so the pages stay out.
    const std::set<std::string> pages = {"index",   "player", "weapons",        "maps",
                                         "matches", "match",  "scoreboard_rows", "board_rows"};
    for (const auto &file : files.all()) {
      const std::string &name = file.first;
      const std::string suffix = ".mustache";
      if (name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        std::string stem = name.substr(0, name.size() - suffix.size());
        if (pages.count(stem) == 0) partials_[stem] = file.second;
      }
    }
    for (const std::string &stem : pages) {
      std::string name = stem + ".mustache";
      page_partials_[name] = partials_used(files.get(name));
    }
    ranking_ = rank_players(stats, run.ranking);
    for (size_t i = 0; i < ranking_.ranked.size(); i++) rank_of_[ranking_.ranked[i]] = i + 1;
    banned_.insert(ranking_.banned.begin(), ranking_.banned.end());
    player_count_ = ranking_.ranked.size() + ranking_.banned.size() + ranking_.bots.size() +
                    ranking_.provisional.size();
    for (const PlayerStats *p : records<PlayerStats>(stats->players)) {
      if (!shown(p).id.empty()) has_ids_ = true;
    }
  }

  // The pages are rendered on a pool of threads: the tree, the history and
  // the templates are only read by then, and each page has its own context.
  bool render(unsigned threads) {
    prepare_matches();
    // The parts of the long tables first, the other pages after them;
    // then the pages that are put together from parts.
    std::vector<std::function<bool()>> pages, assembled;
    if (extras_.board_only) {
      add_board_pages(&pages, &assembled);
      return run_pool(pages, threads) && run_pool(assembled, threads);
    }
    if (!sink_("style.css", files_.get("style.css")) ||
        !sink_("favicon.svg", files_.get("favicon.svg")) ||
        !sink_("search-index.js", search_index())) {
      return false;
    }
    for (Scoreboard &board : scoreboards_) {
      for (ScoreboardTeam &team : board.teams) {
        for (size_t part = 0; part < team.parts.size(); part++) {
          pages.emplace_back([this, &team, part] { return scoreboard_part(&team, part); });
        }
      }
    }
    for (size_t i = 0; i < scoreboards_.size(); i++) {
      assembled.emplace_back([this, i] { return match_page(i); });
    }
    add_board_pages(&pages, &assembled);
    pages.emplace_back([this] { return weapons_page(); });
    pages.emplace_back([this] { return maps_page(); });
    pages.emplace_back([this] { return match_list_pages(); });
    for (const auto *group :
         {&ranking_.ranked, &ranking_.banned, &ranking_.bots, &ranking_.provisional}) {
      for (const PlayerStats *p : *group) pages.emplace_back([this, p] { return player_page(p); });
    }
    if (!run_pool(pages, threads)) return false;
    return run_pool(assembled, threads);
  }

 private:
  // A player's name as shown, with its ID: from the name's own form, or,
  // when the host read platform ids out of the names, the account id.
  ShownName shown(const PlayerStats *p) const {
    ShownName name = shown_name(raw_name(p));
    // An id that names no account (BOT, HLTV, a LAN placeholder) is none.
    if (is_placeholder_id(name.id.c_str())) name.id.clear();
    const char *id = p->display_id != nullptr ? p->display_id : p->id;
    if (name.id.empty() && run_.platform_ids && id != nullptr &&
        std::strcmp(id, raw_name(p)) != 0) {
      name.id = visible_text(id);
    }
    return name;
  }

  // search-index.js: every player, ranked first, as a script that sets
  // window.brindlePlayers; names are visible text written as JSON strings.
  std::string search_index() const {
    JsonWriter json;
    json.begin_array();
    auto add = [&](const PlayerStats *p) {
      ShownName who = shown(p);
      auto rank = rank_of_.find(p);
      json.begin_object();
      json.key("name");
      json.string_value(who.name.c_str(), who.name.size());
      json.key("id");
      json.string_value(who.id.c_str(), who.id.size());
      json.key("rank");
      if (rank != rank_of_.end()) json.uint_value(rank->second);
      else json.null_value();
      json.key("sequence");
      json.int_value(p->sequence);
      json.key("url");
      json.string_value(addresses_.path(p).c_str());
      json.end_object();
    };
    for (const PlayerStats *p : ranking_.ranked) add(p);
    for (const PlayerStats *p : ranking_.banned) add(p);
    json.end_array();
    return "// search-index.js: every player of this site, for the search box.\n"
           "window.brindlePlayers = " + json.text() + ";\n";
  }

  // The context every page shares: head and foot. `description` is the
  // link preview's text.
  // `on_board`: a page of the board, whose link is then the current one.
  mstch::map page(const std::string &title, const std::string &root,
                  const std::string &description, bool on_board = false) const {
    mstch::array servers, boards;
    for (const SiteLink &link : extras_.servers) {
      servers.push_back(map_of("label", link.label, "href", root + extras_.up + link.href,
                               "current", link.current));
    }
    for (const SiteLink &link : extras_.boards) {
      boards.push_back(map_of("label", link.label, "href", root + link.href, "current",
                              link.current && on_board));
    }
    bool has_servers = !servers.empty(), has_boards = !boards.empty();
    return map_of("has_servers", has_servers,
                  "servers", std::move(servers),
                  "has_boards", has_boards,
                  "boards", std::move(boards),
                  "title", title,
                  "description", description,
                  "site_title", extras_.server.empty() ? run_.title : run_.title + ": " + extras_.server,
                  "root", root,
                  "version", std::string(BRINDLE_VERSION),
                  "made_at", local_time(static_cast<gint32>(run_.made_at)),
                  "files_read", std::to_string(run_.files_read),
                  "has_ids", has_ids_,
                  "has_match_pages", run_.matches != nullptr,
                  // Inserted as it stands: parsed as a partial it cost every
                  // page a scan of its 6 KB for tags it does not have.
                  "table_js", files_.get("table.js"));
  }

  bool emit(const std::string &relative, const std::string &template_name,
            const mstch::map &context) const {
    return sink_(relative,
                 mstch::render(files_.get(template_name), context, page_partials_.at(template_name)));
  }

  // What a page's context holds in place of the rows of its table number
  // `table`: the rows are spliced into the rendered page there, instead of
  // going through the context, which mstch copies several times over (the
  // scoreboard of a large match is megabytes). No value from a log can
  // make the marker: log text is shown with its control bytes made
  // visible.
  static std::string rows_marker(size_t table) { return format_text("\x02rows %zu\x03", table); }

  // emit() with the parts of table i put in place of every rows_marker(i);
  // the parts are released once the page is written.
  bool emit_spliced(const std::string &relative, const std::string &template_name,
                    const mstch::map &context,
                    const std::vector<std::vector<std::string> *> &rows) {
    std::string text =
        mstch::render(files_.get(template_name), context, page_partials_.at(template_name));
    size_t size = text.size();
    for (const std::vector<std::string> *parts : rows) {
      for (const std::string &part : *parts) size += part.size();
    }
    std::string page;
    page.reserve(size);
    size_t at = 0;
    while (at < text.size()) {
      size_t mark = text.find('\x02', at);
      if (mark == std::string::npos) break;
      size_t end = text.find('\x03', mark);
      size_t table = rows.size();
      for (size_t i = 0; i < rows.size() && end != std::string::npos; i++) {
        if (text.compare(mark, end + 1 - mark, rows_marker(i)) == 0) table = i;
      }
      if (table == rows.size()) {  // not a marker: the byte as it stands
        page.append(text, at, mark + 1 - at);
        at = mark + 1;
        continue;
      }
      page.append(text, at, mark - at);
      for (const std::string &part : *rows[table]) page += part;
      at = end + 1;
    }
    page.append(text, at, std::string::npos);
    std::string().swap(text);
    for (std::vector<std::string> *parts : rows) std::vector<std::string>().swap(*parts);
    return sink_(relative, page);
  }

  // The partials a page can reach: mstch parses every partial it is given
  // on each page, so a page is given only those whose names occur in its
  // text or in the text of a partial it reaches. A name that merely occurs
  // costs a parse; a partial that is used always has its name in the text.
  std::map<std::string, std::string> partials_used(const std::string &text) const {
    std::map<std::string, std::string> used;
    std::vector<const std::string *> pending = {&text};
    while (!pending.empty()) {
      const std::string *scanned = pending.back();
      pending.pop_back();
      for (const auto &partial : partials_) {
        if (used.count(partial.first) == 0 && scanned->find(partial.first) != std::string::npos) {
          used.insert(partial);
          pending.push_back(&partial.second);
        }
      }
    }
    return used;
  }

  // A link to a player's page from a page in `root`'s folder depth.
  mstch::node player_link(const PlayerStats *p, bool from_players) const {
    if (p == nullptr) return false;
    ShownName who = shown(p);
    return map_of("name", who.name, "id", who.id, "href", page_of(p, from_players));
  }

  // A player's page from the index's folder or from players/; on a period
  // board, the all-time site's page of the same player.
  std::string page_of(const PlayerStats *p, bool from_players) const {
    std::string root = from_players ? "../" : "";
    if (extras_.player_page) return root + extras_.player_page(p);
    return addresses_.href(p, root);
  }

  // The numbers every player row shows, shared by the leaderboard and the
  // player's page.
  mstch::map player_numbers(const PlayerStats *p, bool from_players) const {
    ShownName who = shown(p);
    auto rank = rank_of_.find(p);
    const PlayerDetail *d = p->detail;
    mstch::map row = map_of("name", who.name,
                            "id", who.id,
                            "sequence", std::to_string(p->sequence),
                            "href", page_of(p, from_players),
                            "banned", banned_.count(p) != 0,
                            "has_rank", rank != rank_of_.end(),
                            "rank", rank != rank_of_.end() ? std::to_string(rank->second) : std::string(),
                            "skill", shown_double(p->skill, 1),
                            "skill_value", exact_double(p->skill),
                            "weighted_skill", shown_double(p->weighted_skill, 1),
                            "weighted_skill_value", exact_double(p->weighted_skill),
                            "kills", std::to_string(p->kills),
                            "deaths", std::to_string(p->deaths),
                            "kill_ratio", shown_double(p->kill_ratio, 2),
                            "kill_ratio_value", exact_double(p->kill_ratio),
                            "kills_per_minute", shown_double(p->kills_per_minute, 2),
                            "kills_per_minute_value", exact_double(p->kills_per_minute),
                            "teamkills", std::to_string(p->teamkills),
                            "teamkilled", std::to_string(p->teamkilled),
                            "suicides", std::to_string(p->suicides),
                            "score", d != nullptr ? std::to_string(d->score) : std::string("-"),
                            "score_value", d != nullptr ? std::to_string(d->score) : std::string(),
                            "time_played", format_duration(p->time_played),
                            "time_played_value", std::to_string(p->time_played));
    if (extras_.moves != nullptr && rank != rank_of_.end()) {
      auto move = extras_.moves->find(player_key(p, config_));
      RankMove found;
      found.is_new = true;
      if (move != extras_.moves->end()) found = move->second;
      merge(&row, move_cell(found, extras_.moves_since));
    }
    return row;
  }

  mstch::map weapon_rows(size_t limit) const {
    auto rows = records<NameCount>(stats_->weapons);
    std::stable_sort(rows.begin(), rows.end(), [](const NameCount *a, const NameCount *b) {
      return a->count > b->count;
    });
    double total = 0;
    for (const NameCount *w : rows) total += w->count;
    if (limit != 0 && rows.size() > limit) rows.resize(limit);
    mstch::array out;
    out.reserve(rows.size());
    for (const NameCount *w : rows) {
      double share = total > 0 ? 100.0 * w->count / total : 0.0;
      out.push_back(map_of("name", visible_text(w->name),
                           "kills", std::to_string(w->count),
                           "share", shown_double(share, 1) + " %",
                           "share_value", exact_double(share)));
    }
    return map_of("has_weapons", !out.empty(), "weapons", std::move(out));
  }

  mstch::map map_rows(size_t limit) const {
    auto rows = records<MapStats>(stats_->maps);
    std::stable_sort(rows.begin(), rows.end(), [](const MapStats *a, const MapStats *b) {
      return a->starts > b->starts;
    });
    if (limit != 0 && rows.size() > limit) rows.resize(limit);
    mstch::array out;
    out.reserve(rows.size());
    for (const MapStats *m : rows) {
      out.push_back(map_of("name", visible_text(m->name),
                           "starts", std::to_string(m->starts),
                           "rounds", std::to_string(m->rounds),
                           "kills", std::to_string(m->kills),
                           "suicides", std::to_string(m->suicides)));
    }
    return map_of("has_maps", !out.empty(), "maps", std::move(out));
  }

  mstch::map award_rows(bool from_players) const {
    mstch::array out;
    for (const WeaponAward *a : sorted_weapon_awards(config_)) {
      out.push_back(map_of("weapon", visible_text(a->weapon), "kills",
                           std::to_string(a->best_kills), "holder",
                           player_link(a->holder, from_players)));
    }
    return map_of("has_awards", !out.empty(), "awards", std::move(out));
  }

  // Teamkills, newest first: every player's (killer null) or one player's.
  mstch::map teamkill_rows(const PlayerStats *killer, size_t limit, bool from_players) const {
    struct Row {
      const PlayerStats *killer;
      const KillRecord *kill;
    };
    std::vector<Row> rows;
    auto add = [&rows](const PlayerStats *p) {
      if (p->detail == nullptr) return;
      for (const KillRecord *k : records<KillRecord>(p->detail->teamkill_log)) rows.push_back({p, k});
    };
    if (killer != nullptr) {
      add(killer);
    } else {
      for (const PlayerStats *p : records<PlayerStats>(stats_->players)) add(p);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row &a, const Row &b) { return a.kill->time > b.kill->time; });
    if (limit != 0 && rows.size() > limit) rows.resize(limit);
    mstch::array out;
    out.reserve(rows.size());
    for (const Row &row : rows) {
      const KillRecord *k = row.kill;
      out.push_back(map_of("time", local_time(k->time),
                           "time_value", std::to_string(k->time),
                           "killer", player_link(row.killer, from_players),
                           "victim", player_link(k->victim, from_players),
                           "weapon", visible_text(k->weapon),
                           "map", visible_text(k->map),
                           "role", visible_text(k->role)));
    }
    return map_of("has_teamkills", !out.empty(), "show_killer", killer == nullptr, "teamkills",
                  std::move(out));
  }

  static void merge(mstch::map *into, mstch::map from) {
    for (auto &entry : from) (*into)[entry.first] = std::move(entry.second);
  }

  // What every page of the board shows beside its own rows; the last page
  // lists the players outside the ranking.
  struct BoardParts {
    size_t per_page = 0, page_count = 0;
    mstch::array banned, bots, provisional;
    std::vector<std::vector<std::string>> ranked;  // each page's rows, in parts
  };

  std::string board_page_file(size_t number) const {
    std::string stem = extras_.board_file.substr(0, extras_.board_file.size() - 5);
    return number == 1 ? stem + ".html" : stem + format_text("-%zu.html", number);
  }

  // The board's pages: the parts of their rows in `parts`, the pages put
  // together from them in `pages`.
  void add_board_pages(std::vector<std::function<bool()>> *row_parts,
                       std::vector<std::function<bool()>> *pages) {
    auto parts = std::make_shared<BoardParts>();
    parts->per_page = run_.players_per_page == 0 ? 1000 : run_.players_per_page;
    parts->page_count =
        std::max<size_t>(1, (ranking_.ranked.size() + parts->per_page - 1) / parts->per_page);
    auto rows_of = [this](const std::vector<const PlayerStats *> &players) {
      mstch::array rows;
      for (const PlayerStats *p : players) rows.push_back(player_numbers(p, false));
      return rows;
    };
    parts->banned = rows_of(ranking_.banned);
    parts->bots = rows_of(ranking_.bots);
    parts->provisional = rows_of(ranking_.provisional);
    parts->ranked.resize(parts->page_count);
    const auto &ranked = ranking_.ranked;
    for (size_t number = 1; number <= parts->page_count; number++) {
      size_t begin = (number - 1) * parts->per_page;
      size_t end = std::min(ranked.size(), begin + parts->per_page);
      std::vector<std::string> &texts = parts->ranked[number - 1];
      texts.resize(parts_for(end - begin));
      for (size_t part = 0; part < texts.size(); part++) {
        row_parts->emplace_back([this, &ranked, &texts, part, begin, end] {
          mstch::array rows;
          size_t from = begin + part * kRowsPerPart, to = std::min(end, from + kRowsPerPart);
          rows.reserve(to - from);
          for (size_t i = from; i < to; i++) rows.push_back(player_numbers(ranked[i], false));
          texts[part] = rows_text("board_rows.mustache", "ranked", std::move(rows));
          return true;
        });
      }
      pages->emplace_back([this, parts, number] { return board_page(*parts, number); });
    }
  }

  // The rows of one part of a long table: `template_name` over `rows`
  // under `key`. The values a row template reads from its page besides its
  // row are given beside them.
  std::string rows_text(const std::string &template_name, const char *key,
                        mstch::array rows) const {
    return mstch::render(files_.get(template_name),
                         map_of("has_ids", has_ids_, key, std::move(rows)),
                         page_partials_.at(template_name));
  }

  bool board_page(BoardParts &parts, size_t number) {
    const size_t page_count = parts.page_count;
    const bool last = number == page_count;
    const std::string &title = extras_.board_title;
    mstch::map context = page(number == 1 ? title : title + format_text(", page %zu", number), "",
                              format_text("%zu players ranked by skill, from %u log files.",
                                          ranking_.ranked.size(), run_.files_read),
                              true);
    mstch::array pages;
    for (size_t other = 1; other <= page_count && page_count > 1; other++) {
      pages.push_back(map_of("number", std::to_string(other),
                             "href", board_page_file(other),
                             "current", other == number));
    }
    mstch::map facts = map_of(
        "files_read", std::to_string(run_.files_read),
        "files_skipped", std::to_string(run_.files_skipped),
        "bytes", std::to_string(stats_->total_bytes),
        "player_count", std::to_string(player_count_),
        "span_from", run_.has_span ? local_time(run_.first_time) : std::string("-"),
        "span_to", run_.has_span ? local_time(run_.last_time) : std::string("-"));
    merge(&context, map_of(
        "facts", std::move(facts),
        "paged", page_count > 1,
        "previous", number > 1 ? mstch::node(board_page_file(number - 1)) : mstch::node(false),
        "next", number < page_count ? mstch::node(board_page_file(number + 1)) : mstch::node(false),
        "page", std::to_string(number),
        "page_count", std::to_string(page_count),
        "pages", std::move(pages),
        "has_ranked", !parts.ranked[number - 1].empty(),
        "ranked_rows", rows_marker(0),
        "has_banned", last && !parts.banned.empty(),
        "banned_players", last ? parts.banned : mstch::array(),
        "has_bots", last && !parts.bots.empty(),
        "bot_players", last ? parts.bots : mstch::array(),
        "has_provisional", last && !parts.provisional.empty(),
        "provisional_heading", provisional_heading(ranking_.min_kills),
        "provisional_players", last ? parts.provisional : mstch::array(),
        "first_page", number == 1 && !extras_.board_only,
        "board_title", extras_.board_title,
        "has_moves", extras_.moves != nullptr,
        "moves_since", extras_.moves_since));
    if (number == 1) {
      merge(&context, match_rows(kLatestMatches));
      merge(&context, weapon_rows(kTopRows));
      merge(&context, map_rows(kTopRows));
      merge(&context, award_rows(false));
      merge(&context, teamkill_rows(nullptr, kRecentTeamkills, false));
    }
    return emit_spliced(board_page_file(number), "index.mustache", context,
                        {&parts.ranked[number - 1]});
  }

  bool weapons_page() const {
    mstch::map context = page("Weapons", "", "Kills per weapon and the weapon awards.");
    mstch::map weapons = weapon_rows(0);
    merge(&context, weapons);
    merge(&context, award_rows(false));
    auto rows = records<NameCount>(stats_->weapons);
    std::stable_sort(rows.begin(), rows.end(), [](const NameCount *a, const NameCount *b) {
      return a->count > b->count;
    });
    if (rows.size() > kChartBars) rows.resize(kChartBars);
    std::vector<std::pair<std::string, double>> bars;
    for (const NameCount *w : rows) bars.emplace_back(visible_text(w->name), w->count);
    std::string chart = bar_chart_svg(bars, "Kills per weapon");
    context["has_chart"] = !chart.empty();
    context["chart"] = std::move(chart);
    return emit("weapons.html", "weapons.mustache", context);
  }

  bool maps_page() const {
    mstch::map context = page("Maps", "", "Starts, rounds, kills and suicides per map.");
    merge(&context, map_rows(0));
    merge(&context, award_rows(false));
    return emit("maps.html", "maps.mustache", context);
  }

  // Rivals by the number of encounters; the nemesis killed this player the
  // most, the favourite victim was killed by this player the most (ties go
  // to the opponent ranked first).
  mstch::map rival_rows(const PlayerStats *p) const {
    auto rows = records<RivalStats>(p->rivals);
    auto before = [](const RivalStats *a, const RivalStats *b) {
      if (a->opponent == nullptr || b->opponent == nullptr) return b->opponent == nullptr && a->opponent != nullptr;
      return ranks_before(a->opponent, b->opponent);
    };
    std::sort(rows.begin(), rows.end(), [&before](const RivalStats *a, const RivalStats *b) {
      gint64 ea = static_cast<gint64>(a->kills) + a->deaths;
      gint64 eb = static_cast<gint64>(b->kills) + b->deaths;
      if (ea != eb) return ea > eb;
      return before(a, b);
    });
    const RivalStats *nemesis = nullptr, *victim = nullptr;
    for (const RivalStats *r : rows) {
      if (r->deaths > 0 && (nemesis == nullptr || r->deaths > nemesis->deaths ||
                            (r->deaths == nemesis->deaths && before(r, nemesis)))) {
        nemesis = r;
      }
      if (r->kills > 0 && (victim == nullptr || r->kills > victim->kills ||
                           (r->kills == victim->kills && before(r, victim)))) {
        victim = r;
      }
    }
    mstch::array out;
    out.reserve(rows.size());
    for (const RivalStats *r : rows) {
      auto weapons = records<NameCount>(r->weapons);
      std::sort(weapons.begin(), weapons.end(), [](const NameCount *a, const NameCount *b) {
        if (a->count != b->count) return a->count > b->count;
        return std::strcmp(a->name, b->name) < 0;
      });
      std::string list;
      for (const NameCount *w : weapons) {
        if (!list.empty()) list += ", ";
        list += visible_text(w->name) + " " + std::to_string(w->count);
      }
      out.push_back(map_of("opponent", player_link(r->opponent, true),
                           "kills", std::to_string(r->kills),
                           "deaths", std::to_string(r->deaths),
                           "weapons", list,
                           "nemesis", r == nemesis,
                           "victim", r == victim));
    }
    return map_of("has_rivals", !out.empty(), "rivals", std::move(out));
  }

  // The player's rank and values on each period's board.
  mstch::map period_rows(const PlayerStats *p) const {
    mstch::array out;
    if (extras_.periods != nullptr) {
      auto places = extras_.periods->find(player_key(p, config_));
      if (places != extras_.periods->end()) {
        for (const PeriodPlace &place : places->second) {
          out.push_back(
              map_of("label", place.label,
                     "href", "../" + place.href,
                     "played", place.played,
                     "has_rank", place.rank != 0,
                     "rank", std::to_string(place.rank),
                     "skill", shown_double(place.skill, 1),
                     "kills", std::to_string(place.kills),
                     "deaths", std::to_string(place.deaths),
                     "kill_ratio", shown_double(place.kill_ratio, 2),
                     "score", std::to_string(place.score),
                     "time_played", format_duration(place.time_played)));
        }
      }
    }
    return map_of("has_periods", !out.empty(), "periods", std::move(out));
  }

  bool player_page(const PlayerStats *p) const {
    mstch::map numbers = player_numbers(p, true);
    ShownName who = shown(p);
    auto rank = rank_of_.find(p);
    mstch::map context = page(
        who.name, "../",
        (rank != rank_of_.end() ? format_text("Rank %zu, ", rank->second) : std::string("Not ranked, ")) +
            format_text("skill %s, %u kills, %u deaths.", shown_double(p->skill, 1).c_str(),
                        p->kills, p->deaths));
    context["player"] = std::move(numbers);

    std::string chart = skill_chart_svg(chart_points(history_, p));
    context["has_chart"] = !chart.empty();
    context["chart"] = std::move(chart);

    auto weapons = records<PlayerWeapon>(p->weapons);
    std::stable_sort(weapons.begin(), weapons.end(), [](const PlayerWeapon *a, const PlayerWeapon *b) {
      return a->kills > b->kills;
    });
    mstch::array weapon_list;
    weapon_list.reserve(weapons.size());
    for (const PlayerWeapon *w : weapons) {
      weapon_list.push_back(map_of("name", visible_text(w->weapon), "kills",
                                   std::to_string(w->kills), "deaths", std::to_string(w->deaths)));
    }
    context["has_weapons"] = !weapon_list.empty();
    context["weapons"] = std::move(weapon_list);

    auto maps = records<PlayerMapStats>(p->maps);
    std::stable_sort(maps.begin(), maps.end(), [](const PlayerMapStats *a, const PlayerMapStats *b) {
      return a->kills > b->kills;
    });
    mstch::array map_list;
    map_list.reserve(maps.size());
    for (const PlayerMapStats *m : maps) {
      map_list.push_back(map_of("name", visible_text(m->map),
                                "kills", std::to_string(m->kills),
                                "deaths", std::to_string(m->deaths),
                                "suicides", std::to_string(m->suicides),
                                "last", local_time(m->last_time),
                                "last_value", std::to_string(m->last_time)));
    }
    context["has_maps"] = !map_list.empty();
    context["maps"] = std::move(map_list);

    mstch::array role_list;
    if (p->detail != nullptr) {
      auto roles = records<RoleStats>(p->detail->roles);
      role_list.reserve(roles.size());
      std::stable_sort(roles.begin(), roles.end(), [](const RoleStats *a, const RoleStats *b) {
        return a->times_taken > b->times_taken;
      });
      for (const RoleStats *r : roles) {
        guint32 played = r->time_played > 0 ? static_cast<guint32>(r->time_played) : 0;
        role_list.push_back(map_of("name", visible_text(r->role),
                                   "taken", std::to_string(r->times_taken),
                                   "score", std::to_string(r->score),
                                   "played", format_duration(played),
                                   "played_value", std::to_string(r->time_played)));
      }
    }
    context["has_roles"] = !role_list.empty();
    context["roles"] = std::move(role_list);

    merge(&context, rival_rows(p));

    // Keyed by name, a player's uses are of identifiers; keyed by
    // identifier, of names.
    bool by_id = config_->identity_mode == 1;
    context["names_title"] = std::string(by_id ? "Names used" : "Identifiers used");
    context["names_column"] = std::string(by_id ? "Name" : "Identifier");
    mstch::array name_list;
    for (const NameUse *use : records<NameUse>(p->name_uses)) {
      // Identifiers are listed only where they name an account: not the
      // parser's one constant, nor the name standing in for none.
      if (!by_id && !(run_.platform_ids && use->name != nullptr && p->name != nullptr &&
                      std::strcmp(use->name, p->name) != 0)) {
        continue;
      }
      name_list.push_back(map_of("name", visible_text(use->name),
                                 "uses", std::to_string(use->uses),
                                 "last", local_time(use->last_used),
                                 "last_value", std::to_string(use->last_used)));
    }
    context["has_names"] = !name_list.empty();
    context["names"] = name_list;

    merge(&context, teamkill_rows(p, 0, true));
    merge(&context, recent_matches(p));
    merge(&context, period_rows(p));
    mstch::array elsewhere;
    if (extras_.elsewhere != nullptr) {
      auto links = extras_.elsewhere->find(player_key(p, config_));
      if (links != extras_.elsewhere->end()) {
        for (const SiteLink &link : links->second) {
          elsewhere.push_back(map_of("label", link.label, "href", "../" + extras_.up + link.href,
                                     "current", link.current));
        }
      }
    }
    context["has_elsewhere"] = !elsewhere.empty();
    context["elsewhere"] = elsewhere;
    return emit(addresses_.path(p), "player.mustache", context);
  }

  // The all-time record filed under a match player's key; null when none.
  const PlayerStats *all_time(const std::string &key) const {
    return static_cast<const PlayerStats *>(
        g_hash_table_lookup(stats_->players.table, key.c_str()));
  }

  void prepare_matches() {
    if (run_.matches == nullptr) return;
    const std::vector<Match> &matches = *run_.matches;
    std::vector<std::string> keys;
    for (const Match &m : matches) keys.push_back(m.file);
    match_pages_ = match_page_names(keys);
    newest_ = newest_first(matches);
    for (size_t i : newest_) {
      for (const MatchPlayer &mp : matches[i].players) {
        const PlayerStats *p = all_time(mp.key);
        if (p != nullptr) played_[p].push_back({i, &mp});
      }
    }
    if (extras_.board_only) return;
    // Teams by name, the players of each by kills; one table when no token
    // named a team.
    scoreboards_.resize(matches.size());
    for (size_t i = 0; i < matches.size(); i++) {
      std::map<std::string, std::vector<const MatchPlayer *>> teams;
      for (const MatchPlayer *mp : by_kills(matches[i])) teams[mp->team].push_back(mp);
      bool by_team = !(teams.size() == 1 && teams.begin()->first.empty());
      for (auto &team : teams) {
        ScoreboardTeam board;
        board.title = !by_team ? std::string("Scoreboard")
                      : team.first.empty() ? std::string("No team")
                                           : "Team " + visible_text(team.first.c_str());
        board.players = std::move(team.second);
        board.parts.resize(parts_for(board.players.size()));
        scoreboards_[i].teams.push_back(std::move(board));
      }
    }
  }

  std::string match_href(size_t index, bool from_folder) const {
    return (from_folder ? "../matches/" : "matches/") + match_pages_[index];
  }

  // A match player's name, linked to the player's page when the player
  // has one.
  mstch::map match_player_name(const MatchPlayer &mp, bool from_folder) const {
    mstch::map name{{"name", shown_name(mp.name.c_str()).name}};
    const PlayerStats *p = all_time(mp.key);
    name["link"] = p != nullptr ? player_link(p, from_folder) : mstch::node(false);
    return name;
  }

  std::string joined_maps(const Match &m) const {
    std::string maps;
    for (const std::string &map : m.maps) maps += (maps.empty() ? "" : ", ") + visible_text(map.c_str());
    return maps.empty() ? "-" : maps;
  }

  // The newest `limit` matches (0: all) from position `begin` of the
  // newest-first order, as rows of the match table on a top-level page.
  mstch::map match_rows(size_t limit, size_t begin = 0) const {
    mstch::array rows;
    if (run_.matches != nullptr) {
      for (size_t n = begin; n < newest_.size() && (limit == 0 || n < begin + limit); n++) {
        size_t i = newest_[n];
        const Match &m = (*run_.matches)[i];
        mstch::array top;
        std::vector<const MatchPlayer *> best = by_kills(m);
        if (best.size() > 3) best.resize(3);
        for (size_t k = 0; k < best.size(); k++) {
          mstch::map entry = match_player_name(*best[k], false);
          entry["kills"] = std::to_string(best[k]->kills);
          entry["last"] = k + 1 == best.size();
          top.push_back(entry);
        }
        guint32 duration = match_duration(m);
        rows.push_back(
            map_of("start", m.has_times ? local_time(m.first_time) : std::string("-"),
                   "start_value", m.has_times ? std::to_string(m.first_time) : std::string(),
                   "duration", format_duration(duration),
                   "duration_value", std::to_string(duration),
                   "maps", joined_maps(m),
                   "players", std::to_string(m.players.size()),
                   "kills", std::to_string(m.kills()),
                   "top", top,
                   "file", visible_text(m.file.c_str()),
                   "href", match_href(i, false)));
      }
    }
    return map_of("has_matches", !rows.empty(), "matches", std::move(rows));
  }

  // The skill columns of a match player: before, after, change.
  static void skill_columns(const MatchPlayer &mp, mstch::map *row) {
    (*row)["before"] = shown_skill(mp.has_skill, mp.skill_before);
    (*row)["before_value"] = mp.has_skill ? exact_double(mp.skill_before) : std::string();
    (*row)["after"] = shown_skill(mp.has_skill, mp.skill_after);
    (*row)["after_value"] = mp.has_skill ? exact_double(mp.skill_after) : std::string();
    double change = mp.skill_after - mp.skill_before;
    (*row)["change"] = mp.has_skill && std::isfinite(change) ? format_text("%+.1f", change)
                                                               : std::string("-");
    (*row)["change_value"] = mp.has_skill ? exact_double(change) : std::string();
  }

  mstch::map recent_matches(const PlayerStats *p) const {
    mstch::array rows;
    auto found = played_.find(p);
    if (found != played_.end()) {
      for (const Played &entry : found->second) {
        if (rows.size() >= kRecentMatches) break;
        const Match &m = (*run_.matches)[entry.match];
        const MatchPlayer &mp = *entry.player;
        double ratio = mp.deaths > 0 ? static_cast<double>(mp.kills) / mp.deaths : 0.0;
        mstch::map row{
            {"start", m.has_times ? local_time(m.first_time) : std::string("-")},
            {"start_value", m.has_times ? std::to_string(m.first_time) : std::string()},
            {"file", visible_text(m.file.c_str())},
            {"href", match_href(entry.match, true)},
            {"maps", joined_maps(m)},
            {"kills", std::to_string(mp.kills)},
            {"deaths", std::to_string(mp.deaths)},
            {"ratio", mp.deaths > 0 ? shown_double(ratio, 2) : std::string("-")},
            {"ratio_value", mp.deaths > 0 ? exact_double(ratio) : std::string()}};
        skill_columns(mp, &row);
        rows.push_back(row);
      }
    }
    return map_of("has_recent", !rows.empty(), "recent", std::move(rows));
  }

  bool match_list_pages() const {
    if (run_.matches == nullptr) return true;
    const std::vector<Match> &matches = *run_.matches;
    size_t per_page = run_.matches_per_page == 0 ? 100 : run_.matches_per_page;
    size_t page_count = std::max<size_t>(1, (newest_.size() + per_page - 1) / per_page);
    auto page_file = [](size_t number) {
      return number == 1 ? std::string("matches.html") : format_text("matches-%zu.html", number);
    };
    for (size_t number = 1; number <= page_count; number++) {
      mstch::map context =
          page(number == 1 ? "Matches" : format_text("Matches, page %zu", number), "",
               "Every match played, newest first.");
      mstch::array pages;
      for (size_t other = 1; other <= page_count && page_count > 1; other++) {
        pages.push_back(map_of("number", std::to_string(other), "href", page_file(other), "current",
                               other == number));
      }
      merge(&context, match_rows(per_page, (number - 1) * per_page));
      merge(&context, map_of("paged", page_count > 1,
                             "page", std::to_string(number),
                             "page_count", std::to_string(page_count),
                             "pages", pages,
                             "match_count", std::to_string(matches.size())));
      if (!emit(page_file(number), "matches.mustache", context)) return false;
    }
    return true;
  }

  // Rows [part * kRowsPerPart, ...) of a team's scoreboard, the
  // text of the scoreboard_rows template; only this task writes the part.
  bool scoreboard_part(ScoreboardTeam *team, size_t part) const {
    size_t begin = part * kRowsPerPart;
    size_t end = std::min(team->players.size(), begin + kRowsPerPart);
    mstch::array players;
    players.reserve(end - begin);
    for (size_t n = begin; n < end; n++) {
      const MatchPlayer *mp = team->players[n];
      std::string roles;
      for (const MatchRole &role : mp->roles) {
        roles += (roles.empty() ? "" : ", ") + visible_text(role.role.c_str());
      }
      mstch::map row = match_player_name(*mp, true);
      merge(&row, map_of("kills", std::to_string(mp->kills),
                         "deaths", std::to_string(mp->deaths),
                         "teamkills", std::to_string(mp->teamkills),
                         "suicides", std::to_string(mp->suicides),
                         "score", mp->has_score ? std::to_string(mp->score) : std::string("-"),
                         "played", format_duration(mp->time_played),
                         "played_value", std::to_string(mp->time_played),
                         "roles", roles.empty() ? std::string("-") : roles));
      skill_columns(*mp, &row);
      players.push_back(std::move(row));
    }
    team->parts[part] = rows_text("scoreboard_rows.mustache", "players", std::move(players));
    return true;
  }

  // A match's page, its scoreboards' rows already rendered in parts.
  // A match's page, its scoreboards' rows spliced in from their parts,
  // which are released once written.
  bool match_page(size_t index) {
    const Match &m = (*run_.matches)[index];
    std::string file = visible_text(m.file.c_str());
    mstch::map context = page("Match " + file, "../", "The scoreboard of match " + file + ".");
    mstch::array team_list;
    std::vector<std::vector<std::string> *> rows;
    for (ScoreboardTeam &team : scoreboards_[index].teams) {
      team_list.push_back(map_of("title", team.title, "rows", rows_marker(rows.size())));
      rows.push_back(&team.parts);
    }
    guint32 duration = match_duration(m);
    merge(&context, map_of("file", file,
                           "server", m.server.empty() ? mstch::node(false) : mstch::node(visible_text(m.server.c_str())),
                           "start", m.has_times ? local_time(m.first_time) : std::string("-"),
                           "end", m.has_times ? local_time(m.last_time) : std::string("-"),
                           "duration", format_duration(duration),
                           "maps", joined_maps(m),
                           "player_count", std::to_string(m.players.size()),
                           "kills", std::to_string(m.kills()),
                           "teams", team_list));
    return emit_spliced(match_href(index, false), "match.mustache", context, rows);
  }

  struct Played {
    size_t match;
    const MatchPlayer *player;
  };

  const GameStats *stats_;
  const HostConfig *config_;
  const SiteRun &run_;
  const SkillHistory &history_;
  const SiteFiles &files_;
  const SiteSink &sink_;
  const SiteExtras &extras_;
  PlayerAddresses addresses_;
  std::vector<std::string> match_pages_;  // page name of each match
  std::vector<size_t> newest_;            // the matches, newest first
  std::vector<Scoreboard> scoreboards_;   // each match's, in the order of run_.matches
  // Each player's matches, newest first.
  std::unordered_map<const PlayerStats *, std::vector<Played>> played_;
  std::map<std::string, std::string> partials_;
  // The partials each page's template can reach, by template file name.
  std::map<std::string, std::map<std::string, std::string>> page_partials_;
  PlayerRanking ranking_;
  std::set<const PlayerStats *> banned_;
  std::unordered_map<const PlayerStats *, size_t> rank_of_;
  size_t player_count_ = 0;
  bool has_ids_ = false;  // some name carries an ID: the tables get an ID column
};

}  // namespace

bool render_site(const GameStats *stats, const HostConfig *config, const SiteRun &run,
                 const SkillHistory &history, const SiteFiles &files, const SiteSink &sink,
                 const SiteExtras &extras, unsigned threads) {
  // One escape for every {{value}}: both quotes included, so a value is
  // safe in an attribute as in text.
  mstch::config::escape = html_escape;
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  return SiteRenderer(stats, config, run, history, files, sink, extras).render(threads);
}

}  // namespace brindle
