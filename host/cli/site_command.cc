// site_command.cc: `brindle site OUT_DIR [LOG_DIR]`: one watched run of the
// engine, then the static site written beside OUT_DIR and renamed into place.
#include <ctime>

#include <glib/gstdio.h>

#include <cerrno>

#include "host/cli/commands.h"
#include "host/cli/match_runs.h"
#include "host/platform/error_stream.h"
#include "host/platform/host_layer.h"
#include "host/report/terminal_text.h"
#include "host/site/site_output.h"
#include "host/site/site_renderer.h"
#include "host/site/site_watch.h"

namespace brindle {

namespace {

// The folder of the matches' results inside the site.
constexpr char kMatchCache[] = ".brindle-matches";

}  // namespace

int run_site_command(Session *session) {
  const Options &options = session->options;
  std::string error;
  SiteFiles files;
  if (!options.theme_dir.empty() && !files.apply_theme(options.theme_dir, &error)) {
    report_error("%s", error.c_str());
    return kExitUsage;
  }
  // Checked before the run, so a refused folder costs no reading.
  SiteWriter writer;
  switch (writer.open(options.out_dir, &error)) {
    case SiteFolderState::kReady: break;
    case SiteFolderState::kRefused: report_error("%s", error.c_str()); return kExitUsage;
    case SiteFolderState::kFailed: report_error("%s", error.c_str()); return kExitNoReport;
  }

  Engine engine;
  if (!bind_engine(*session, &engine)) return kExitUsage;
  // A folder that cannot be listed has no matches; the run says why.
  std::vector<MatchSource> sources;
  list_match_sources(session->log_dir, &sources, &error);
  // Each match's result is kept in the site for the next build, which
  // reuses it while the file and the configuration stay the same.
  std::string old_cache = options.out_dir + G_DIR_SEPARATOR_S + kMatchCache;
  std::string new_cache = writer.temp_dir() + G_DIR_SEPARATOR_S + kMatchCache;
  if (g_mkdir_with_parents(new_cache.c_str(), 0777) != 0) {
    report_error("cannot write the site: cannot make %s: %s", new_cache.c_str(),
                 g_strerror(errno));
    return kExitNoReport;
  }
  SkillHistory history;
  SiteWatch watch(&history);
  MatchSkills skills;
  watch.report_every_change([&skills](const RatingChange &change) { skills.on_change(change); });
  MatchRuns runs;
  std::vector<Match> matches;
  GameStats *stats = nullptr;
  if (!build_matches(session, engine, &runs, sources, new_cache,
                     g_file_test(old_cache.c_str(), G_FILE_TEST_IS_DIR) ? old_cache : "",
                     [&]() { watch.subscribe_to(&session->observers); }, &skills, false,
                     &matches, &stats)) {
    return kExitNoReport;
  }

  // A run that read nothing would replace a site with an empty one; from
  // cron that is a silent wipe, so it takes --allow-empty.
  if (watch.files().read() == 0 && !options.allow_empty) {
    engine.release(&session->config, stats);
    std::string dir = terminal_safe(session->log_dir.c_str(), session->log_dir.size());
    std::string out = terminal_safe(options.out_dir.c_str(), options.out_dir.size());
    report_error("no log file was read from \"%s\"; \"%s\" is left as it was (--allow-empty "
                 "writes an empty site)",
                 dir.c_str(), out.c_str());
    return kExitNoReport;
  }
  SiteRun run;
  run.title = session->settings.site_title;
  run.players_per_page = session->settings.site_players_per_page;
  run.files_read = watch.files().read();
  run.files_skipped = watch.files().skipped(host_call_counts());
  run.has_span = watch.has_span();
  run.first_time = watch.first_time();
  run.last_time = watch.last_time();
  run.made_at = std::time(nullptr);
  run.platform_ids = session->settings.platform_ids;
  run.ranking = ranking_rules(*session);
  run.matches = &matches;
  bool written = render_site(stats, &session->config, run, history, files,
                             [&writer, &error](const std::string &path, const std::string &text) {
                               return writer.write(path, text, &error);
                             });
  // The awards' holders point into the tree: the site is complete before
  // the tree goes back to the engine.
  engine.release(&session->config, stats);
  if (!written) {
    report_error("%s", error.c_str());
    return kExitNoReport;
  }
  if (!writer.commit(&error)) {
    report_error("%s", error.c_str());
    return kExitNoReport;
  }
  return kExitReport;
}

}  // namespace brindle
