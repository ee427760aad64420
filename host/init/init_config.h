// init_config.h: `brindle init`, a configuration made to fit a folder of
// logs. The folder is read once through the log parser alone (no engine
// run): what its player tokens carry, whether its lines are in the
// standard server log format, which files would be skipped only for their
// first line, how far back its logs lie and which bots play in them. The
// configuration written is the example configuration with every key
// commented out except those the logs call for.
#ifndef BRINDLE_HOST_INIT_INIT_CONFIG_H
#define BRINDLE_HOST_INIT_INIT_CONFIG_H

#include <glib.h>

#include <ctime>
#include <map>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "host/observe/platform_ids.h"
#include "host/parse/parse_command.h"
#include "host_config.h"

namespace brindle {

// What the folder's logs hold.
struct LogSurvey {
  guint64 files = 0;           // regular files, dot-names aside
  guint64 log_files = 0;       // accepted by their first line (any age)
  guint64 partial_files = 0;   // skipped only for a mid-match start or a byte-order mark
  guint64 lines = 0;           // of the files above, as a run reads them
  guint64 standard_lines = 0;  // in the standard server log format
  AccountTokens accounts;      // player tokens, and those with an account id
  guint32 months_back = 0;     // the largest month distance of a first line from today
  std::set<std::string> bots;  // names seen with the id BOT or the team NOTEAMBOT
  guint64 timed_files = 0;     // files whose first line has a time
  guint64 out_of_order = 0;    // of them, files that begin before a file named before them
  // Byte-identical files by group (names, in name order).
  std::vector<std::vector<std::string>> duplicates;
  guint64 files_with_rounds = 0;  // logs with a World triggered "Round_Start"
  guint64 bot_tokens = 0;         // player tokens with the id BOT
  // The names each account id came with (placeholders such as BOT aside).
  std::map<std::string, std::set<std::string>> names_by_id;
  // Files no setting reads, and why.
  std::vector<std::pair<std::string, std::string>> unread;
  std::vector<std::string> subfolders;  // entries that are folders
  // A folder of folders: the sub-folders surveyed, as [servers] names them.
  std::vector<std::pair<std::string, std::string>> servers;
};

// Reads every regular file of `log_dir` through `parser` (the real
// logscan; `config` is the run's, read by it) and fills *survey. `now` is
// the clock the months are counted from. Returns false with the reason in
// *error when the folder cannot be opened. Not re-entrant (logscan is not).
bool survey_logs(const ParserFunctions &parser, const HostConfig *config,
                 const std::string &log_dir, std::time_t now, LogSurvey *survey,
                 std::string *error);

// True when a line (after its 25-byte time prefix) is in the standard
// server log format: it holds a position group, or logscan cut it as a
// player's `triggered` or `attacked` line or a team's `triggered` line.
bool is_standard_format_line(const char *line, int parsed, const ParsedEvent *event);

// The glob patterns for the bots seen: the common prefix of their names
// followed by '*' when two or more share one of three bytes or more,
// otherwise each name. Names that are not UTF-8 are left out (a key file
// holds UTF-8 only).
std::vector<std::string> bot_patterns(const std::set<std::string> &bots);

// The configuration for `survey`, from `example` (the example
// configuration's text): the example's opening comment gives way to
// `header`, chosen keys get their values, every other key line is
// commented out. Each choice, with its reason and figures, is added to
// *reasons as one line (texts from the logs not yet made terminal-safe).
std::string init_configuration(const std::string &example, const std::string &header,
                               const std::string &log_dir, const LogSurvey &survey,
                               std::vector<std::string> *reasons);

// The example configuration built into the program.
extern const char kExampleConfiguration[];

}  // namespace brindle

#endif
