// site_command.cc: `brindle site OUT_DIR [LOG_DIR...]`: the runs of the site,
// then its pages written beside OUT_DIR and renamed into place.
//
// The all-time board is one watched run (the skill charts come from it).
// Each period of [site] periods adds a board, a run over the files of the
// period, and every board shows each player's move against the same board
// one period earlier, another run. Runs that would read the same files are
// made once. With several folders OUT_DIR holds the combined site (one run
// over every server's files) and servers/NAME/ each server's own, with a
// switcher between them on every page. The combined site also has a page
// per match (one log file each), each a fresh run over its file; results
// are kept in the site and reused while file and configuration stay.
#include "host/site/site_command.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "host/listing/when.h"
#include "host/matches/match_files.h"
#include "host/matches/match_runs.h"
#include "host/platform/error_stream.h"
#include "host/platform/host_layer.h"
#include "host/platform/plugin_loader.h"
#include "host/platform/weapon_awards.h"
#include "host/report/ranking.h"
#include "host/report/tree_text.h"
#include "host/session/duplicate_logs.h"
#include "host/session/tree_at_exit.h"
#include "host/site/page_json.h"
#include "host/site/run_point.h"
#include "host/site/site_boards.h"
#include "host/site/site_output.h"
#include "host/site/site_renderer.h"
#include "host/site/site_watch.h"
#include "host/text/terminal_text.h"

namespace brindle {

namespace {

// The folder of the matches' results in the site's state, and where an
// older brindle kept it, inside the site.
constexpr char kMatchCache[] = "matches";
constexpr char kOldMatchCache[] = ".brindle-matches";

// A finished run with the awards table the engine filled for it.
struct Tree {
  GameStats *stats = nullptr;
  GHashTable *awards = nullptr;
};

// One site: the combined one (or the only one) or a server's.
struct Site {
  std::string name;    // the server's; empty for the combined site
  std::string prefix;  // its folder inside OUT_DIR: "" or "servers/NAME/"
  std::vector<ServerFolder> folders;
  std::vector<TimedFile> timed;  // the first-line times of the folders' files
  bool plain = false;            // the main run lists the one folder itself
  std::vector<LogFile> main_files;
  unsigned no_time = 0;  // files the main run's selection left out
  SkillHistory history;
  std::unique_ptr<SiteWatch> watch;
  std::unique_ptr<ExtraFigures> extras;  // the main run's, with log_dialect = source
  Tree main;
  SiteRun run;
  // The combined site's matches; a server's own site lists its share of
  // them, linking the combined site's pages, named in match_names.
  std::vector<Match> matches;
  std::vector<std::string> match_names;
  Board board;  // the main run's
  std::map<std::string, Tree> trees;  // other runs, by the files they read
};

class SiteBuilder {
 public:
  SiteBuilder(Session *session, const Engine &engine, const SiteFiles &files, SiteWriter *writer)
      : session_(session), engine_(engine), files_(files), writer_(writer), now_(host_now()) {
    // Every run fills a table of its own (run below).
    if (session_->config.weapon_awards != nullptr) g_hash_table_destroy(session_->config.weapon_awards);
    session_->config.weapon_awards = nullptr;
  }

  ~SiteBuilder() {
    for (Site &site : sites_) {
      release(&site.main);
      for (auto &entry : site.trees) release(&entry.second);
    }
    // The session's table, which the program destroys at its end.
    session_->config.weapon_awards = new_weapon_awards(session_->settings.award_weapons);
  }

  // Runs and renders every site. Returns an exit status.
  int build(std::string *error) {
    if (!open_match_cache(error)) return kExitNoReport;
    const std::vector<ServerFolder> &folders = session_->folders;
    sites_.resize(folders.size() > 1 ? folders.size() + 1 : 1);
    sites_[0].folders = folders;
    for (size_t i = 1; i < sites_.size(); i++) {
      sites_[i].name = folders[i - 1].name;
      sites_[i].prefix = "servers/" + folders[i - 1].name + "/";
      sites_[i].folders = {folders[i - 1]};
    }
    // The first-line times, read once for every site.
    std::vector<TimedFile> timed;
    if (reads_selection(*session_) || !session_->settings.site_periods.empty()) {
      FirstLineClock clock;
      if (!first_line_clock(&clock)) return kExitUsage;
      // One folder that cannot be listed: the run says so, as it always has.
      if (!list_timed_files(folders, clock, &timed, error)) {
        if (reads_selection(*session_)) {
          *error = "no statistics: " + *error;
          return kExitNoReport;
        }
        error->clear();
        timed.clear();
      }
    }
    for (size_t i = 0; i < sites_.size(); i++) {
      for (const TimedFile &file : timed) {
        if (i == 0 || file.folder == i - 1) {
          sites_[i].timed.push_back(file);
          if (i != 0) sites_[i].timed.back().folder = 0;
        }
      }
      if (!main_run(&sites_[i], i == 0)) return kExitNoReport;
      if (i > 0) share_matches(&sites_[i]);
    }
    // A run that read nothing would replace a site with an empty one; from
    // cron that is a silent wipe, so it takes --allow-empty.
    if (sites_[0].run.files_read == 0 && !session_->options.allow_empty) {
      std::string dir = folders_read(*session_);
      dir = terminal_safe(dir.c_str(), dir.size());
      const std::string &out_dir = session_->options.out_dir;
      std::string out = terminal_safe(out_dir.c_str(), out_dir.size());
      *error = "no log file was read from \"" + dir + "\"; \"" + out +
               "\" is left as it was (--allow-empty writes an empty site)";
      return kExitNoReport;
    }
    for (Site &site : sites_) {
      if (!render(&site, error)) return kExitNoReport;
    }
    return kExitReport;
  }

 private:
  bool first_line_clock(FirstLineClock *clock) {
    std::string error;
    clock->parse_timestamp = reinterpret_cast<ParseTimestampFn>(
        plugin_symbol(session_->modules.logscan, "parse_timestamp", &error));
    clock->config = &session_->config;
    clock->skip_byte_order_mark = session_->settings.accept_partial_logs;
    if (clock->parse_timestamp == nullptr) {
      report_error("the log parser lacks an export: %s", error.c_str());
      return false;
    }
    return true;
  }

  // One run of the engine: over `files`, or over the session's one folder
  // when null; watched by `watch` when given. Each run fills an awards
  // table of its own.
  Tree run(const std::vector<LogFile> *files, SiteWatch *watch,
           std::unique_ptr<ExtraFigures> *extras = nullptr) {
    prepare(files);
    if (watch != nullptr) watch->subscribe_to(&session_->observers);
    if (extras != nullptr) *extras = watch_extra_figures(session_);
    ask_point();
    Tree tree;
    tree.stats = run_engine(session_, engine_);
    return finished(tree);
  }

  // Before a run over `files` (null: the session's one folder): no
  // watcher yet and a new awards table.
  void prepare(const std::vector<LogFile> *files) {
    session_->observers.clear();
    session_->config.weapon_awards = new_weapon_awards(session_->settings.award_weapons);
    session_->scope.reset();
    session_->file_list.reset();
    if (files != nullptr) {
      session_->file_list = file_list_of(*files);
      if (files->empty()) session_->file_list->log_dir = session_->log_dir;
    }
  }

  // After a run: the awards table goes with the tree, or away without one.
  Tree finished(Tree tree) {
    tree.awards = session_->config.weapon_awards;
    session_->config.weapon_awards = nullptr;
    session_->observers.clear();
    if (tree.stats == nullptr) {
      g_hash_table_destroy(tree.awards);
      tree.awards = nullptr;
    }
    return tree;
  }

  // `at_exit`: the program is about to end, which takes the tree back at
  // once (release_before_exit).
  void release(Tree *tree, bool at_exit = false) {
    if (tree->stats != nullptr) {
      session_->config.weapon_awards = tree->awards;
      if (at_exit) {
        release_before_exit(engine_.release, &session_->config, tree->stats);
      } else {
        engine_.release(&session_->config, tree->stats);
      }
      session_->config.weapon_awards = nullptr;
    }
    if (tree->awards != nullptr) g_hash_table_destroy(tree->awards);
    *tree = Tree();
  }

  bool by_time() const { return session_->settings.file_order == "time"; }

  Selection select(const Site &site, const Period &period) const {
    return select_timed(site.folders, site.timed, period, by_time());
  }

  // The match cache: the last build's, read, and the new one's, written,
  // both beside the site. A site of an older brindle kept it inside.
  bool open_match_cache(std::string *error) {
    old_cache_ = writer_->old_state_dir();
    old_cache_ = old_cache_.empty() ? session_->options.out_dir + G_DIR_SEPARATOR_S + kOldMatchCache
                                    : old_cache_ + G_DIR_SEPARATOR_S + kMatchCache;
    if (!g_file_test(old_cache_.c_str(), G_FILE_TEST_IS_DIR)) old_cache_.clear();
    new_cache_ = writer_->new_state_dir() + G_DIR_SEPARATOR_S + kMatchCache;
    if (g_mkdir_with_parents(new_cache_.c_str(), 0777) != 0) {
      *error = "cannot write the site: cannot make " + new_cache_ + ": " + g_strerror(errno);
      return false;
    }
    return true;
  }

  // The files of a site's main run as match sources, in reading order.
  std::vector<MatchSource> match_sources(const Site &site) const {
    std::vector<MatchSource> sources;
    std::string error;
    if (site.plain) {
      // A folder that cannot be listed has no matches; the run says why.
      list_match_sources(session_->log_dir, &sources, &error);
      return without_copied_sources(session_, sources);
    }
    sources = match_sources_of(site.main_files, session_->folders);
    return sources;
  }

  // The all-time run of the combined site, with its matches built beside
  // it (build_matches runs the engine itself).
  Tree run_with_matches(Site *site) {
    std::vector<MatchSource> sources = match_sources(*site);
    prepare(site->plain ? nullptr : &site->main_files);
    MatchSkills skills;
    SiteWatch *watch = site->watch.get();
    watch->report_every_change([&skills](const RatingChange &change) { skills.on_change(change); });
    MatchRuns runs;
    Tree tree;
    if (!build_matches(session_, engine_, &runs, sources, new_cache_, old_cache_,
                       [&]() {
                         watch->subscribe_to(&session_->observers);
                         site->extras = watch_extra_figures(session_);
                         // After the match workers are forked: only this
                         // process's run keeps its state.
                         ask_point();
                       },
                       &skills,
                       // The match JSON files hold each player's entry.
                       session_->settings.site_json,
                       &site->matches, &tree.stats)) {
      tree.stats = nullptr;
    }
    watch->report_every_change(nullptr);
    // Over several folders every match names its server.
    if (session_->folders.size() > 1) {
      for (Match &match : site->matches) {
        for (const ServerFolder &folder : session_->folders) {
          if (folder.path == match.folder) match.server = folder.name;
        }
      }
    }
    return finished(tree);
  }

  // A server's own site lists the combined site's matches of its server.
  void share_matches(Site *server) const {
    const Site &all = sites_[0];
    if (all.run.matches == nullptr) return;
    std::vector<std::string> keys;
    for (const Match &m : all.matches) keys.push_back(match_key(m.server, m.file));
    std::vector<std::string> names = match_page_names(keys);
    for (size_t i = 0; i < all.matches.size(); i++) {
      if (all.matches[i].server != server->name) continue;
      server->matches.push_back(all.matches[i]);
      // Only the match's own file shows a player's whole entry.
      for (MatchPlayer &p : server->matches.back().players) std::string().swap(p.json);
      server->match_names.push_back(names[i]);
    }
    server->run.matches = &server->matches;
  }

  bool main_run(Site *site, bool with_matches) {
    const Period &option = session_->options.period;
    site->plain = site->folders.size() == 1 && !reads_selection(*session_);
    Selection selection = select(*site, option);
    if (session_->settings.skip_duplicate_logs) {
      selection.files = without_copies(selection.files, identical_logs(selection.files));
    }
    site->main_files = selection.files;
    site->no_time = static_cast<unsigned>(selection.scope.no_time.size());
    site->watch = std::make_unique<SiteWatch>(&site->history);
    RunPoint point(session_->modules.tallier);
    plan_point(*site, &point);
    HostCallCounts before = host_call_counts();
    site->main = with_matches ? run_with_matches(site)
                              : run(site->plain ? nullptr : &site->main_files, site->watch.get(),
                                    &site->extras);
    asking_ = nullptr;
    if (site->main.stats == nullptr) {
      point.withdraw();
      return false;
    }
    HostCallCounts counts = host_call_counts();
    counts.listed_files -= before.listed_files;
    counts.other_entries -= before.other_entries;
    SiteRun &info = site->run;
    info.files_read = site->watch->files().read();
    info.files_skipped = site->watch->files().skipped(counts) + (site->plain ? 0 : site->no_time);
    info.has_span = site->watch->has_span();
    info.first_time = site->watch->first_time();
    info.last_time = site->watch->last_time();
    info.platform_ids = session_->settings.platform_ids;
    info.steam_profiles = session_->settings.site_profile_links == "steam";
    info.title = session_->settings.site_title;
    info.base_url = session_->settings.site_base_url;
    info.players_per_page = session_->settings.site_players_per_page;
    info.ranking = ranking_rules(*session_);
    info.json = session_->settings.site_json;
    if (with_matches) info.matches = &site->matches;
    if (site->extras != nullptr) {
      site->extras->finish();
      info.extras = &site->extras->players();
    }
    site->board = board_of(site->main.stats, *session_);
    tree_at_point(site, &point);
    return true;
  }

  // The files of the board the all-time board's movement is measured
  // against: those up to the first period ago.
  Selection movement_selection(const Site &site) const {
    return select(site, within(session_->options.period, false, 0, true,
                               period_start(session_->settings.site_periods[0], now_)));
  }

  // When the all-time run reads the movement's files first, it keeps its
  // state after the last of them (asked just before the engine runs).
  void plan_point(const Site &site, RunPoint *point) {
    asking_ = nullptr;
    if (session_->settings.site_periods.empty() || (site.plain && site.no_time != 0)) return;
    std::string path = writer_->new_state_dir() + G_DIR_SEPARATOR_S + "movement-" +
                       std::to_string(points_made_++) + ".state";
    if (point->plan(site.main_files, movement_selection(site).files,
                    site.plain ? session_->log_dir : "", path)) {
      asking_ = point;
    }
  }

  void ask_point() {
    if (asking_ != nullptr) asking_->ask();
    asking_ = nullptr;
  }

  // The tree of the movement's files from the state the all-time run kept,
  // by a run resumed from it over no file; left to tree_for's own run when
  // nothing was kept.
  void tree_at_point(Site *site, RunPoint *point) {
    if (point->before().empty()) return;
    std::string error;
    if (!point->kept() || !point->resume(&session_->config, &error)) {
      point->withdraw();
      return;
    }
    std::vector<LogFile> none;
    Tree tree = run(&none, nullptr);
    if (tree.stats != nullptr) site->trees.emplace(list_key(point->before()), tree);
  }

  // The board of `tree`, made in `storage` unless it is the main run's,
  // which was made once (a board ranks every player and hashes each key).
  const Board &board_for(const Site &site, const Tree *tree, Board *storage) const {
    if (tree == &site.main) return site.board;
    *storage = board_of(tree->stats, *session_);
    return *storage;
  }

  // The tree of a run over `files`: the main run's when it read just them,
  // else a run made once per list of files.
  const Tree *tree_for(Site *site, const std::vector<LogFile> &files) {
    std::string key = list_key(files);
    bool same = key == list_key(site->main_files);
    if (same && (!site->plain || site->no_time == 0)) return &site->main;
    auto found = site->trees.find(key);
    if (found != site->trees.end()) return &found->second;
    Tree tree = run(&files, nullptr);
    if (tree.stats == nullptr) return nullptr;
    return &site->trees.emplace(key, tree).first->second;
  }

  // Pages are written from the rendering threads; the first failure's
  // message is the one reported.
  SiteSink sink(const Site &site, std::string *error) {
    SiteWriter *writer = writer_;
    std::string prefix = site.prefix;
    std::mutex *mutex = &error_mutex_;
    return [writer, prefix, error, mutex](const std::string &path, const std::string &text) {
      std::string failure;
      // A JSON file keeps its bytes and modification time while they are
      // the same, for the programs that poll it.
      bool json = path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0;
      if (json ? writer->write_unchanged(prefix + path, text, &failure)
               : writer->write(prefix + path, text, &failure)) {
        return true;
      }
      std::lock_guard<std::mutex> lock(*mutex);
      if (error->empty()) *error = failure;
      return false;
    };
  }

  // The switcher and the links to the same player on every site.
  void link_sites(const Site &site, SiteExtras *extras,
                  std::unordered_map<std::string, std::vector<SiteLink>> *elsewhere) const {
    extras->folder = site.prefix;
    if (sites_.size() < 2) return;
    extras->up = site.name.empty() ? "" : "../../";
    extras->server = site.name;
    for (const Site &other : sites_) {
      bool current = &other == &site;
      std::string label = other.name.empty() ? "All servers" : other.name;
      extras->servers.push_back({label, other.prefix + "index.html", current});
      for (const auto &entry : other.board) {
        (*elsewhere)[entry.first].push_back({label, other.prefix + entry.second.page, current});
      }
    }
    extras->elsewhere = elsewhere;
  }

  bool render(Site *site, std::string *error) {
    const HostConfig *config = &session_->config;
    const std::vector<std::string> &periods = session_->settings.site_periods;
    SiteExtras extras;
    std::unordered_map<std::string, std::vector<SiteLink>> elsewhere;
    link_sites(*site, &extras, &elsewhere);
    // A period that no log reaches into has no board to show: it is left
    // out of the navigation and the player pages, and the boards say once
    // how old the newest log is. Its page is still written, for old links.
    std::vector<SiteLink> period_boards;
    std::vector<Selection> selected;
    std::vector<std::string> quiet;
    for (const std::string &length : periods) {
      // "Last 7 days", "Last week".
      std::string words = period_words(length);
      if (words.compare(0, 2, "1 ") == 0) words = words.substr(2);
      period_boards.push_back({"Last " + words, "index-" + length + ".html", false});
      selected.push_back(select(*site, within(session_->options.period, true,
                                               period_start(length, now_), false, 0)));
      if (selected.back().files.empty()) quiet.push_back("the last " + words);
    }
    if (quiet.size() < periods.size()) {
      extras.boards.push_back({"All time", "index.html", false});
      for (size_t i = 0; i < periods.size(); i++) {
        if (!selected[i].files.empty()) extras.boards.push_back(period_boards[i]);
      }
    }
    extras.quiet_note = quiet_note(quiet, site->run);
    if (!site->name.empty() && site->run.matches != nullptr) {
      extras.matches_at = "../../";
      extras.match_names = &site->match_names;
    }
    SiteSink to_site = sink(*site, error);
    // The matches' JSON first: it releases what only those files show. A
    // server's own site has its matches' files in the combined site.
    if (site->run.json && site->run.matches != nullptr && site->name.empty() &&
        !write_match_json(&site->matches, to_site)) {
      return false;
    }
    std::unordered_map<std::string, std::vector<PeriodPlace>> places;

    for (size_t i = 0; i < periods.size(); i++) {
      const std::string &length = periods[i];
      std::time_t start = period_start(length, now_);
      const Period &option = session_->options.period;
      const Selection &current = selected[i];
      const SiteLink &this_board = period_boards[i];
      Selection earlier =
          select(*site, within(option, true, period_start(length, start), true, start));
      const Tree *tree = tree_for(site, current.files);
      const Tree *before = tree != nullptr ? tree_for(site, earlier.files) : nullptr;
      if (tree == nullptr || before == nullptr) return false;
      Board made, made_before;
      const Board &board = board_for(*site, tree, &made);
      std::unordered_map<std::string, RankMove> moved =
          rank_moves(board, board_for(*site, before, &made_before));

      for (const auto &entry : site->board) {
        if (current.files.empty()) break;
        PeriodPlace place;
        place.label = this_board.label;
        place.href = this_board.href;
        auto in_period = board.find(entry.first);
        if (in_period != board.end()) {
          const PlayerStats *p = in_period->second.player;
          place.played = true;
          place.rank = in_period->second.rank;
          place.skill = p->skill;
          place.kills = p->kills;
          place.deaths = p->deaths;
          place.kill_ratio = p->kill_ratio;
          place.score = p->detail != nullptr ? p->detail->score : 0;
          place.time_played = p->time_played;
        }
        places[entry.first].push_back(place);
      }

      SiteExtras board_extras = extras;
      for (SiteLink &link : board_extras.boards) link.current = link.href == this_board.href;
      board_extras.board_file = this_board.href;
      board_extras.board_title = this_board.label;
      board_extras.quiet_board = current.files.empty();
      board_extras.board_only = true;
      board_extras.moves = &moved;
      board_extras.moves_since = period_words(length) + " ago";
      const Board &all_time = site->board;
      board_extras.player_page = [&all_time, config](const PlayerStats *p) {
        auto found = all_time.find(player_key(p, config));
        return found == all_time.end() ? std::string("index.html") : found->second.page;
      };
      SiteRun run = site->run;
      run.files_read = static_cast<unsigned>(current.files.size());
      run.files_skipped = 0;
      // The span of the period's logs, not of the period, which moves
      // with the clock: a rebuild over the same logs gives the same page.
      run.has_span = false;
      for (const TimedFile &file : site->timed) {
        if (!file.has_time || file.time < start) continue;
        if (!run.has_span || file.time < run.first_time) run.first_time = file.time;
        run.has_span = site->run.has_span;
      }
      session_->config.weapon_awards = tree->awards;
      bool written = render_site(tree->stats, config, run, site->history, files_, to_site,
                                 board_extras);
      session_->config.weapon_awards = nullptr;
      if (!written) return false;
    }

    std::unordered_map<std::string, RankMove> moved;
    if (!periods.empty()) {
      Selection earlier = movement_selection(*site);
      const Tree *before = tree_for(site, earlier.files);
      if (before == nullptr) return false;
      Board made;
      moved = rank_moves(site->board, board_for(*site, before, &made));
      extras.moves = &moved;
      extras.moves_since = period_words(periods[0]) + " ago";
      extras.periods = &places;
      if (!extras.boards.empty()) extras.boards[0].current = true;
    }
    session_->config.weapon_awards = site->main.awards;
    bool written = render_site(site->main.stats, config, site->run, site->history, files_,
                               to_site, extras);
    session_->config.weapon_awards = nullptr;
    // The trees go back to the engine once their site is written; the last
    // site's main tree is left to the program's exit, which takes it back
    // at once (releasing a large community's records takes seconds).
    release(&site->main, site == &sites_.back());
    for (auto &entry : site->trees) release(&entry.second);
    site->trees.clear();
    return written;
  }

  Session *session_;
  const Engine &engine_;
  const SiteFiles &files_;
  SiteWriter *writer_;
  std::time_t now_;
  std::vector<Site> sites_;
  std::string old_cache_, new_cache_;  // the matches' results, read and written
  // The point the next all-time run keeps its state at (plan_point).
  RunPoint *asking_ = nullptr;
  unsigned points_made_ = 0;
  std::mutex error_mutex_;  // guards the error of a site's pages
};

}  // namespace

int run_site_command(Session *session) {
  const Options &options = session->options;
  std::string error;
  SiteFiles files;
  if (!options.theme_dir.empty() && !files.apply_theme(options.theme_dir, &error)) {
    report_error("%s", error.c_str());
    return kExitUsage;
  }
  // Checked before the runs, so a refused folder costs no reading.
  SiteWriter writer;
  writer.set_compressed_copies(session->settings.serve_gzip);
  switch (writer.open(options.out_dir, &error)) {
    case SiteFolderState::kReady: break;
    case SiteFolderState::kRefused: report_error("%s", error.c_str()); return kExitUsage;
    case SiteFolderState::kFailed: report_error("%s", error.c_str()); return kExitNoReport;
  }

  Engine engine;
  if (!bind_engine(*session, &engine)) return kExitUsage;
  int status = kExitReport;
  {
    // The awards' holders point into the trees: each site is complete
    // before its trees go back to the engine.
    SiteBuilder builder(session, engine, files, &writer);
    status = builder.build(&error);
  }
  if (status != kExitReport) {
    if (!error.empty()) report_error("%s", error.c_str());
    return status;
  }
  if (!writer.commit(&error)) {
    report_error("%s", error.c_str());
    return kExitNoReport;
  }
  return kExitReport;
}

}  // namespace brindle
