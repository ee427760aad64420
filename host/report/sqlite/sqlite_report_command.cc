// sqlite_report_command.cc: brindle --format sqlite -o FILE.
#include "host/report/sqlite/sqlite_report_command.h"

#include <ctime>
#include <memory>

#include "host/observe/accepted_files.h"
#include "host/observe/rating_ledger.h"
#include "host/platform/error_stream.h"
#include "host/platform/host_layer.h"
#include "host/report/ranking.h"
#include "host/report/sqlite/sqlite_report.h"
#include "host/session/tree_at_exit.h"

namespace brindle {

// Writes the database around a single engine run: the report is begun first, the observers are
// subscribed to the session next, and only then does run_engine walk the logs. Rating changes go
// to the report as they happen, while the tree and the facts about the run are added by finish()
// at the end. The order matters, because an observer subscribed after the run would have seen
// nothing.
int run_sqlite_report(Session *session, const Engine &engine) {
  const Options &options = session->options;
  HostConfig *config = &session->config;
  // The file is made before the run, so the rating changes go straight
  // into it and a target that cannot be written is known at once.
  SqliteReport report;
  std::string error;
  if (!report.begin(options.output_path, options.ledger, &error)) {
    report_error("%s", error.c_str());
    return kExitNoReport;
  }
  AcceptedFiles accepted;
  session->observers.subscribe(&accepted);
  std::unique_ptr<RatingLedger> ledger;
  if (options.ledger) {
    // The row only borrows the file and role texts, which is enough because add_skill_change reads
    // them before it returns.
    ledger.reset(new RatingLedger([&report](const RatingChange &change) {
      if (change.player == nullptr) return;  // defensive: a change names its record
      SkillChangeRow row;
      row.player = change.player->sequence;
      row.file = change.file_path;
      row.line = change.line;
      row.has_time = change.has_time;
      row.time = change.time;
      row.code = change.code;
      row.role = rating_role_name(change.role);
      row.skill_before = change.skill_before;
      row.skill_after = change.skill_after;
      row.weighted_skill_before = change.weighted_skill_before;
      row.weighted_skill_after = change.weighted_skill_after;
      report.add_skill_change(row);
    }));
    ledger->subscribe_to(&session->observers);
  }
  std::unique_ptr<ExtraFigures> extras = watch_extra_figures(session);
  GameStats *stats = run_engine(session, engine);
  // Leaving here destroys the unfinished report, which removes its temporary file.
  if (stats == nullptr) return kExitNoReport;

  SqliteRunInfo run;
  if (extras != nullptr) {
    extras->finish();
    // Captures the local pointer by reference, so the function is usable only within this call;
    // finish() below is its last use.
    run.extras = [&extras](const std::string &key) { return extras->of(key); };
  }
  run.log_dir = folders_read(*session);
  run.files_read = accepted.read();
  run.files_skipped = accepted.skipped(host_call_counts());
  run.generated_at = static_cast<gint64>(std::time(nullptr));
  run.ranking = ranking_rules(*session);
  bool written = report.finish(stats, config, run, &error);
  // The tree must outlive finish(), which reads it, so it is released only now, on success and
  // failure alike.
  release_before_exit(engine.release, config, stats);
  if (!written) {
    report_error("%s", error.c_str());
    return kExitNoReport;
  }
  return kExitReport;
}

}  // namespace brindle
