// check_command.cc: `brindle check`, which files a run reads and why not
// (host/check/). Exit status 0 when the check ran, 1 when there was no run
// (the log directory cannot be opened), 3 with --strict when an entry was
// not read.
#include "host/check/check_command.h"

#include "host/check/check_json.h"
#include "host/check/check_run.h"
#include "host/check/check_text.h"
#include "host/platform/error_stream.h"
#include "host/session/duplicate_logs.h"
#include "host/report/report_output.h"

namespace brindle {

int run_check_command(Session *session) {
  Engine engine;
  if (!bind_engine(*session, &engine)) return kExitUsage;
  CheckInputs inputs;
  std::string error;
  if (!bind_first_line_parser(session->modules.logscan, &inputs.parser, &error)) {
    report_error("the log parser lacks an export: %s", error.c_str());
    return kExitUsage;
  }
  if (!prepare_run_files(session)) return kExitNoReport;
  inputs.observers = &session->observers;
  inputs.run = [&] { return run_engine(session, engine); };
  inputs.release = engine.release;
  inputs.config = &session->config;
  inputs.log_dir = session->file_list ? session->file_list->log_dir : session->log_dir;
  inputs.dialect = &session->dialect;  // run_engine sets its options

  AccountTokens accounts;  // for the hint while platform_ids is off
  if (!session->settings.platform_ids) session->observers.subscribe(&accounts);
  CheckReport report;
  report.scope = session->scope;
  switch (run_check(inputs, &report, &error)) {
    case CheckStatus::kDone:
      // Files of several folders are listed under "/": name them by path.
      if (inputs.log_dir == G_DIR_SEPARATOR_S) {
        for (FileCheck &file : report.files) file.name = G_DIR_SEPARATOR_S + file.name;
      }
      break;
    case CheckStatus::kNoRun:  // run_engine said why
      return kExitNoReport;
    case CheckStatus::kChanged:
      report_error("%s", error.c_str());
      return kExitNoReport;
  }
  report.account_hint = account_id_hint(accounts);
  for (const std::vector<LogFile> &group : duplicate_logs(session)) {
    report.duplicates.emplace_back();
    for (const LogFile &file : group) report.duplicates.back().push_back(shown_log(*session, file));
  }
  report.copies_skipped = session->settings.skip_duplicate_logs;
  const Options &options = session->options;
  std::string text = options.format == ReportFormat::kJson ? render_check_json(report)
                                                           : render_check_text(report);
  if (!write_report(text, options.output_path, &error)) {
    report_error("%s", error.c_str());
    return kExitNoReport;
  }
  return options.strict && report.files_skipped() > 0 ? kExitSkipped : kExitReport;
}

}  // namespace brindle
