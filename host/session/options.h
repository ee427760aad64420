// options.h: what the command line asked for, as every command reads it
// (host/cli/options.h reads it from argv).
#ifndef BRINDLE_HOST_SESSION_OPTIONS_H
#define BRINDLE_HOST_SESSION_OPTIONS_H

#include <string>
#include <vector>

#include "host/listing/selection.h"

namespace brindle {

enum class Command { kReport, kParse, kExplain, kCheck, kSite, kListen, kInit, kMatches, kServe };

enum class ReportFormat { kText, kJson, kSqlite };

// --progress / --no-progress; kAuto draws it only on a terminal.
enum class ProgressMode { kAuto, kOn, kOff };

struct Options {
  Command command = Command::kReport;
  std::string config_path;  // empty: built-in defaults
  ReportFormat format = ReportFormat::kText;
  bool format_given = false;
  std::string output_path;  // empty: standard output
  unsigned top = 20;
  bool top_given = false;
  std::string plugin_dir;   // empty: the default search
  // The LOG_DIRs given, in order; empty: the configuration's [servers], or
  // else its log_dir.
  std::vector<std::string> log_dirs;
  Period period;            // --since, --until; read against host_now()
  std::vector<std::string> parse_lines;  // parse: the lines given
  std::string player;       // explain: the key, exact bytes
  std::string out_dir;      // site, listen, serve: the folder written
  std::string match_file;   // matches: FILE_NAME, empty for the list
  std::string theme_dir;    // site, serve: --theme
  std::string bind;         // listen, serve: --bind, empty: the configuration's
  std::string http;         // listen, serve: --http, empty: the configuration's
  std::string serve;        // serve: --serve, empty: the configuration's
  bool notify = false;      // listen, serve: --notify
  bool strict = false;      // check: --strict
  bool ledger = false;      // sqlite: --ledger
  bool force = false;       // init: --force, replace an existing -o FILE
  bool allow_empty = false; // site: --allow-empty
  ProgressMode progress = ProgressMode::kAuto;
  bool quiet = false;
  bool strict_config = false;
  bool show_help = false;
  bool show_version = false;
  std::string help_text;
};

}  // namespace brindle

#endif
