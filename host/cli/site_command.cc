// site_command.cc: `brindle site OUT_DIR [LOG_DIR]`: one watched run of the
// engine, then the static site written beside OUT_DIR and renamed into place.
#include <ctime>
#include <mutex>

#include "host/cli/commands.h"
#include "host/cli/tree_at_exit.h"
#include "host/platform/error_stream.h"
#include "host/platform/host_layer.h"
#include "host/site/site_output.h"
#include "host/site/site_renderer.h"
#include "host/site/site_watch.h"

namespace brindle {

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
  SkillHistory history;
  SiteWatch watch(&history);
  watch.subscribe_to(&session->observers);
  GameStats *stats = run_engine(session, engine);
  if (stats == nullptr) return kExitNoReport;

  SiteRun run;
  run.files_read = watch.files().read();
  run.files_skipped = watch.files().skipped(host_call_counts());
  run.has_span = watch.has_span();
  run.first_time = watch.first_time();
  run.last_time = watch.last_time();
  run.made_at = std::time(nullptr);
  run.platform_ids = session->settings.platform_ids;
  // Pages are written from the rendering threads; the first failure's
  // message is the one reported.
  std::mutex error_mutex;
  bool written = render_site(stats, &session->config, run, history, files,
                             [&writer, &error, &error_mutex](const std::string &path,
                                                             const std::string &text) {
                               std::string failure;
                               if (writer.write(path, text, &failure)) return true;
                               std::lock_guard<std::mutex> lock(error_mutex);
                               if (error.empty()) error = failure;
                               return false;
                             });
  // The awards' holders point into the tree: the site is complete before
  // the tree goes back to the engine, or is left to the operating system.
  release_before_exit(engine.release, &session->config, stats);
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
