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
#include <unordered_map>
#include <vector>

#include "host/platform/weapon_awards.h"
#include "host/report/ranking.h"
#include "host/report/report_text.h"
#include "host/report/text_format.h"
#include "host/report/tree_text.h"
#include "host/site/html_text.h"
#include "host/site/log_name.h"
#include "host/site/svg_chart.h"

#ifndef BRINDLE_VERSION
#define BRINDLE_VERSION "unknown"
#endif

namespace brindle {

namespace {

constexpr size_t kTopRows = 10;        // weapons and maps on the index
constexpr size_t kRecentTeamkills = 20;
constexpr size_t kChartBars = 30;
// Pages are rendered on at most this many threads. Each thread's malloc
// arena keeps about 13 MB of a 20,000-player site's page contexts, and past
// eight threads the creation of the files in one folder limits the gain.
constexpr unsigned kMostThreads = 8;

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

const char *raw_name(const PlayerStats *player) {
  return player->display_name != nullptr ? player->display_name : player->name;
}

class SiteRenderer {
 public:
  SiteRenderer(const GameStats *stats, const HostConfig *config, const SiteRun &run,
               const SkillHistory &history, const SiteFiles &files, const SiteSink &sink)
      : stats_(stats), config_(config), run_(run), history_(history), files_(files),
        sink_(sink) {
    // Every .mustache file but the pages is a partial. mstch parses every
    // partial it is given on each page, so the pages stay out.
    const std::set<std::string> pages = {"index", "player", "weapons", "maps"};
    for (const auto &file : files.all()) {
      const std::string &name = file.first;
      const std::string suffix = ".mustache";
      if (name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        std::string stem = name.substr(0, name.size() - suffix.size());
        if (pages.count(stem) == 0) partials_[stem] = file.second;
      }
    }
    partials_["table_js"] = files.get("table.js");
    for (const std::string &stem : pages) {
      std::string name = stem + ".mustache";
      page_partials_[name] = partials_used(files.get(name));
    }
    ranking_ = rank_players(stats);
    for (size_t i = 0; i < ranking_.ranked.size(); i++) rank_of_[ranking_.ranked[i]] = i + 1;
    player_count_ = ranking_.ranked.size() + ranking_.banned.size();
    for (const PlayerStats *p : records<PlayerStats>(stats->players)) {
      if (!shown(p).id.empty()) has_ids_ = true;
    }
  }

  // The pages are rendered on a pool of threads: the tree, the history and
  // the templates are only read by then, and each page has its own context.
  bool render(unsigned threads) {
    std::vector<std::function<bool()>> pages;
    pages.emplace_back([this] { return sink_("style.css", files_.get("style.css")); });
    index_pages(&pages);
    pages.emplace_back([this] { return weapons_page(); });
    pages.emplace_back([this] { return maps_page(); });
    for (const auto *list : {&ranking_.ranked, &ranking_.banned}) {
      for (const PlayerStats *p : *list) pages.emplace_back([this, p] { return player_page(p); });
    }
    return run_pool(pages, threads);
  }

 private:
  // A player's name as shown, with its ID: from the name's own form, or,
  // when the host read platform ids out of the names, the account id.
  ShownName shown(const PlayerStats *p) const {
    ShownName name = shown_name(raw_name(p));
    const char *id = p->display_id != nullptr ? p->display_id : p->id;
    if (name.id.empty() && run_.platform_ids && id != nullptr &&
        std::strcmp(id, raw_name(p)) != 0) {
      name.id = visible_text(id);
    }
    return name;
  }

  // The context every page shares: head and foot.
  mstch::map page(const std::string &title, const std::string &root) const {
    return mstch::map{
        {"title", title},
        {"site_title", std::string("Server statistics")},
        {"root", root},
        {"version", std::string(BRINDLE_VERSION)},
        {"made_at", local_time(static_cast<gint32>(run_.made_at))},
        {"files_read", std::to_string(run_.files_read)},
        {"has_ids", has_ids_},
    };
  }

  bool emit(const std::string &relative, const std::string &template_name,
            const mstch::map &context) const {
    return sink_(relative,
                 mstch::render(files_.get(template_name), context, page_partials_.at(template_name)));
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
    std::string href = (from_players ? "" : "players/") + std::to_string(p->sequence) + ".html";
    return mstch::map{{"name", who.name}, {"id", who.id}, {"href", href}};
  }

  // The numbers every player row shows, shared by the leaderboard and the
  // player's page.
  mstch::map player_numbers(const PlayerStats *p, bool from_players) const {
    ShownName who = shown(p);
    auto rank = rank_of_.find(p);
    const PlayerDetail *d = p->detail;
    mstch::map row{
        {"name", who.name},
        {"id", who.id},
        {"sequence", std::to_string(p->sequence)},
        {"href", (from_players ? "" : "players/") + std::to_string(p->sequence) + ".html"},
        {"banned", rank == rank_of_.end()},
        {"has_rank", rank != rank_of_.end()},
        {"rank", rank != rank_of_.end() ? std::to_string(rank->second) : std::string()},
        {"skill", shown_double(p->skill, 1)},
        {"skill_value", exact_double(p->skill)},
        {"weighted_skill", shown_double(p->weighted_skill, 1)},
        {"weighted_skill_value", exact_double(p->weighted_skill)},
        {"kills", std::to_string(p->kills)},
        {"deaths", std::to_string(p->deaths)},
        {"kill_ratio", shown_double(p->kill_ratio, 2)},
        {"kill_ratio_value", exact_double(p->kill_ratio)},
        {"kills_per_minute", shown_double(p->kills_per_minute, 2)},
        {"kills_per_minute_value", exact_double(p->kills_per_minute)},
        {"teamkills", std::to_string(p->teamkills)},
        {"teamkilled", std::to_string(p->teamkilled)},
        {"suicides", std::to_string(p->suicides)},
        {"score", d != nullptr ? std::to_string(d->score) : std::string("-")},
        {"score_value", d != nullptr ? std::to_string(d->score) : std::string()},
        {"time_played", format_duration(p->time_played)},
        {"time_played_value", std::to_string(p->time_played)},
    };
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
      out.push_back(mstch::map{{"name", visible_text(w->name)},
                               {"kills", std::to_string(w->count)},
                               {"share", shown_double(share, 1) + " %"},
                               {"share_value", exact_double(share)}});
    }
    return mstch::map{{"has_weapons", !out.empty()}, {"weapons", out}};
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
      out.push_back(mstch::map{{"name", visible_text(m->name)},
                               {"starts", std::to_string(m->starts)},
                               {"rounds", std::to_string(m->rounds)},
                               {"kills", std::to_string(m->kills)},
                               {"suicides", std::to_string(m->suicides)}});
    }
    return mstch::map{{"has_maps", !out.empty()}, {"maps", out}};
  }

  mstch::map award_rows(bool from_players) const {
    mstch::array out;
    for (const WeaponAward *a : sorted_weapon_awards(config_)) {
      out.push_back(mstch::map{{"weapon", visible_text(a->weapon)},
                               {"kills", std::to_string(a->best_kills)},
                               {"holder", player_link(a->holder, from_players)}});
    }
    return mstch::map{{"has_awards", !out.empty()}, {"awards", out}};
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
      out.push_back(mstch::map{{"time", local_time(k->time)},
                               {"time_value", std::to_string(k->time)},
                               {"killer", player_link(row.killer, from_players)},
                               {"victim", player_link(k->victim, from_players)},
                               {"weapon", visible_text(k->weapon)},
                               {"map", visible_text(k->map)},
                               {"role", visible_text(k->role)}});
    }
    return mstch::map{{"has_teamkills", !out.empty()},
                      {"show_killer", killer == nullptr},
                      {"teamkills", out}};
  }

  static void merge(mstch::map *into, const mstch::map &from) {
    for (const auto &entry : from) (*into)[entry.first] = entry.second;
  }
  static void merge(mstch::map *into, mstch::map &&from) {
    for (auto &entry : from) (*into)[entry.first] = std::move(entry.second);
  }

  // One task per page of the leaderboard; what the first page shows beside
  // it is made once and shared.
  void index_pages(std::vector<std::function<bool()>> *pages) const {
    size_t per_page = run_.players_per_page == 0 ? 1000 : run_.players_per_page;
    size_t page_count = std::max<size_t>(1, (ranking_.ranked.size() + per_page - 1) / per_page);
    auto first = std::make_shared<mstch::map>();
    merge(first.get(), weapon_rows(kTopRows));
    merge(first.get(), map_rows(kTopRows));
    merge(first.get(), award_rows(false));
    merge(first.get(), teamkill_rows(nullptr, kRecentTeamkills, false));
    auto banned = std::make_shared<mstch::array>();
    for (const PlayerStats *p : ranking_.banned) banned->push_back(player_numbers(p, false));
    for (size_t number = 1; number <= page_count; number++) {
      pages->emplace_back([this, number, page_count, per_page, first, banned] {
        return index_page(number, page_count, per_page, *first, *banned);
      });
    }
  }

  static std::string index_file(size_t number) {
    return number == 1 ? std::string("index.html") : format_text("index-%zu.html", number);
  }

  bool index_page(size_t number, size_t page_count, size_t per_page, const mstch::map &first,
                  const mstch::array &banned) const {
    const auto &ranked = ranking_.ranked;
    mstch::map context = page(number == 1 ? "Leaderboard" : format_text("Leaderboard, page %zu", number), "");
    mstch::array rows;
    size_t begin = (number - 1) * per_page, end = std::min(ranked.size(), begin + per_page);
    rows.reserve(end - begin);
    for (size_t i = begin; i < end; i++) rows.push_back(player_numbers(ranked[i], false));
    mstch::array pages;
    for (size_t other = 1; other <= page_count && page_count > 1; other++) {
      pages.push_back(mstch::map{{"number", std::to_string(other)},
                                 {"href", index_file(other)},
                                 {"current", other == number}});
    }
    bool last = number == page_count;
    merge(&context, mstch::map{
        {"files_skipped", std::to_string(run_.files_skipped)},
        {"bytes", std::to_string(stats_->total_bytes)},
        {"player_count", std::to_string(player_count_)},
        {"span_from", run_.has_span ? local_time(run_.first_time) : std::string("-")},
        {"span_to", run_.has_span ? local_time(run_.last_time) : std::string("-")},
        {"paged", page_count > 1},
        {"page", std::to_string(number)},
        {"page_count", std::to_string(page_count)},
        {"pages", pages},
        {"has_ranked", !rows.empty()},
        {"ranked", rows},
        {"has_banned", last && !banned.empty()},
        {"banned_players", last ? banned : mstch::array()},
        {"first_page", number == 1},
    });
    if (number == 1) merge(&context, first);
    return emit(index_file(number), "index.mustache", context);
  }

  bool weapons_page() const {
    mstch::map context = page("Weapons", "");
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
    mstch::map context = page("Maps", "");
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
      out.push_back(mstch::map{{"opponent", player_link(r->opponent, true)},
                               {"kills", std::to_string(r->kills)},
                               {"deaths", std::to_string(r->deaths)},
                               {"weapons", list},
                               {"nemesis", r == nemesis},
                               {"victim", r == victim}});
    }
    return mstch::map{{"has_rivals", !out.empty()}, {"rivals", out}};
  }

  bool player_page(const PlayerStats *p) const {
    mstch::map numbers = player_numbers(p, true);
    ShownName who = shown(p);
    mstch::map context = page(who.name, "../");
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
      weapon_list.push_back(mstch::map{{"name", visible_text(w->weapon)},
                                       {"kills", std::to_string(w->kills)},
                                       {"deaths", std::to_string(w->deaths)}});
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
      map_list.push_back(mstch::map{{"name", visible_text(m->map)},
                                    {"kills", std::to_string(m->kills)},
                                    {"deaths", std::to_string(m->deaths)},
                                    {"suicides", std::to_string(m->suicides)},
                                    {"last", local_time(m->last_time)},
                                    {"last_value", std::to_string(m->last_time)}});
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
        role_list.push_back(mstch::map{{"name", visible_text(r->role)},
                                       {"taken", std::to_string(r->times_taken)},
                                       {"score", std::to_string(r->score)},
                                       {"played", format_duration(played)},
                                       {"played_value", std::to_string(r->time_played)}});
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
    auto uses = records<NameUse>(p->name_uses);
    name_list.reserve(uses.size());
    for (const NameUse *use : uses) {
      name_list.push_back(mstch::map{{"name", visible_text(use->name)},
                                     {"uses", std::to_string(use->uses)},
                                     {"last", local_time(use->last_used)},
                                     {"last_value", std::to_string(use->last_used)}});
    }
    context["names"] = std::move(name_list);

    merge(&context, teamkill_rows(p, 0, true));
    return emit("players/" + std::to_string(p->sequence) + ".html", "player.mustache", context);
  }

  const GameStats *stats_;
  const HostConfig *config_;
  const SiteRun &run_;
  const SkillHistory &history_;
  const SiteFiles &files_;
  const SiteSink &sink_;
  std::map<std::string, std::string> partials_;
  // The partials each page's template can reach, by template file name.
  std::map<std::string, std::map<std::string, std::string>> page_partials_;
  PlayerRanking ranking_;
  std::unordered_map<const PlayerStats *, size_t> rank_of_;
  size_t player_count_ = 0;
  bool has_ids_ = false;  // some name carries an ID: the tables get an ID column
};

}  // namespace

bool render_site(const GameStats *stats, const HostConfig *config, const SiteRun &run,
                 const SkillHistory &history, const SiteFiles &files, const SiteSink &sink,
                 unsigned threads) {
  // One escape for every {{value}}: both quotes included, so a value is
  // safe in an attribute as in text.
  mstch::config::escape = html_escape;
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  return SiteRenderer(stats, config, run, history, files, sink).render(threads);
}

}  // namespace brindle
