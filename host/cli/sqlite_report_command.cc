// sqlite_report_command.cc: brindle --format sqlite -o FILE.
#include "host/cli/sqlite_report_command.h"

#include <cstring>
#include <ctime>
#include <memory>

#include "host/observe/observers.h"
#include "host/observe/rating_ledger.h"
#include "host/platform/error_stream.h"
#include "host/platform/host_layer.h"
#include "host/report/sqlite/sqlite_report.h"

namespace brindle {

namespace {

// Counts the files whose first line the parser accepted as a log start.
class AcceptedFiles : public ParseSubscriber {
 public:
  void after_is_valid_log(const gchar * /*line*/, int result) override {
    if (result != 0) count++;
  }
  unsigned count = 0;
};

// Keeps the ledger's changes as rows; the pointers it gets are valid only
// during the call. Consecutive changes mostly come from one file, so a file
// name is stored once per stretch of the run.
class ChangeRecorder {
 public:
  void add(const RatingChange &change) {
    SkillChangeRow row;
    row.player = change.player->sequence;
    row.file = file_index(change.file_path);
    row.line = change.line;
    row.has_time = change.has_time;
    row.time = change.time;
    row.code = change.code;
    row.role = rating_role_name(change.role);
    row.skill_before = change.skill_before;
    row.skill_after = change.skill_after;
    row.weighted_skill_before = change.weighted_skill_before;
    row.weighted_skill_after = change.weighted_skill_after;
    changes.rows.push_back(row);
  }
  SkillChanges changes;

 private:
  gint32 file_index(const gchar *path) {
    if (path == nullptr) return -1;
    if (changes.files.empty() || changes.files.back() != path) changes.files.push_back(path);
    return static_cast<gint32>(changes.files.size() - 1);
  }
};

}  // namespace

int run_sqlite_report(Session *session, const Engine &engine) {
  const Options &options = session->options;
  HostConfig *config = &session->config;
  // Declared before the tree: the tree goes back to the engine while the
  // observer modules are still in place.
  Observers observers;
  AcceptedFiles accepted;
  observers.subscribe(&accepted);
  ChangeRecorder recorder;
  std::unique_ptr<RatingLedger> ledger;
  if (options.ledger) {
    ledger.reset(new RatingLedger([&recorder](const RatingChange &change) { recorder.add(change); }));
    ledger->subscribe_to(&observers);
  }
  std::string error;
  if (!observers.install(session->plugin_folder, config, &error)) {
    report_error("cannot load an observer module: %s", error.c_str());
    return kExitUsage;
  }
  GameStats *stats = run_engine(session, engine);
  if (stats == nullptr) return kExitNoReport;

  SqliteRunInfo run;
  run.log_dir = session->log_dir;
  run.files_read = host_call_counts().listed_files;
  run.files_skipped = run.files_read > accepted.count ? run.files_read - accepted.count : 0;
  run.generated_at = static_cast<gint64>(std::time(nullptr));
  bool written = write_sqlite_report(stats, config, run, ledger ? &recorder.changes : nullptr,
                                     options.output_path, &error);
  engine.release(config, stats);
  if (!written) {
    report_error("%s", error.c_str());
    return kExitNoReport;
  }
  return kExitReport;
}

}  // namespace brindle
