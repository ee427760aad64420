// options.h: the brindle command line, read with GLib's option parser.
//   brindle [OPTIONS] [LOG_DIR...]              the report (text, json, sqlite)
//   brindle [OPTIONS] parse [LINE...]
//   brindle [OPTIONS] explain PLAYER [LOG_DIR...]
//   brindle [OPTIONS] check [LOG_DIR...]
//   brindle [OPTIONS] site OUT_DIR [LOG_DIR...]
//   brindle [OPTIONS] matches [FILE_NAME] [LOG_DIR...]
//   brindle [OPTIONS] listen OUT_DIR
//   brindle [OPTIONS] serve OUT_DIR [LOG_DIR...]
//   brindle [OPTIONS] init [LOG_DIR]
// Options may stand before or after the command word.
#ifndef BRINDLE_HOST_OPTIONS_H
#define BRINDLE_HOST_OPTIONS_H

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

// The command's word as the user types it ("report" for the plain run).
const char *command_name(Command command);

// Reads argv into *options. Returns true on success; false with a message
// for the user in *error on an unknown option, a bad value of --format or
// --top, a missing or surplus argument of the command, or an option that
// the command does not take, an invalid --since or --until or a --since not
// before --until. help_text is filled either way.
bool parse_options(int argc, char **argv, Options *options, std::string *error);

}  // namespace brindle

#endif
