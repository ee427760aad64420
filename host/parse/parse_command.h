// parse_command.h: `brindle parse`, which shows how logscan reads log lines:
// the result, the event code and its name, the tokens, the players of the
// player tokens and the line's time. It tells an admin why a line counts or
// not.
#ifndef BRINDLE_HOST_PARSE_PARSE_COMMAND_H
#define BRINDLE_HOST_PARSE_PARSE_COMMAND_H

#include <gmodule.h>

#include <cstdio>
#include <string>

#include "host/check/first_line.h"
#include "host/observe/log_dialect.h"
#include "host/session/session.h"
#include "plugin_api.h"

namespace brindle {

// The first-line tests' exports (host/check/first_line.h) and parse_player.
struct ParserFunctions : FirstLineParser {
  ParsePlayerFn parse_player = nullptr;
};

// Binds the logscan exports that `brindle parse` calls. Returns true; false
// with GModule's reason in *error when one is missing.
bool bind_parser_functions(GModule *logscan, ParserFunctions *functions, std::string *error);

// Reads lines and describes each; one event record serves them all, as in
// a run. Not re-entrant (logscan is not).
class LineInspector {
 public:
  LineInspector(const ParserFunctions &functions, HostConfig *config);
  ~LineInspector();
  LineInspector(const LineInspector &) = delete;
  LineInspector &operator=(const LineInspector &) = delete;

  // The description of `line` (its end-of-line bytes, if any, included and
  // handed to the parser as a run would), numbered `number`; every text
  // from the line is escaped for the terminal.
  std::string describe(const std::string &line, unsigned number);

  // Players are also shown as the platform_ids setting reads them.
  void show_platform_ids(bool on) { platform_ids_ = on; }
  // Lines are read as a run with these log_dialect and
  // accept_partial_logs options reads them: the line logscan is handed is
  // shown when it differs, and the rule that classified it again.
  void use_dialect(DialectOptions options) { dialect_.set_options(std::move(options)); }

 private:
  std::string players_of(guint32 index);

  ParserFunctions functions_;
  HostConfig *config_;
  ParsedEvent event_{};
  GString *copy_;
  bool platform_ids_ = false;
  LogDialect dialect_;
};

// Describes every line of `input` (read whole, however long) in order.
std::string describe_stream(LineInspector *inspector, FILE *input);

// brindle parse [LINE...]: describes the lines given, or else every line of
// standard input, to standard output or options.output_path. Returns
// kExitReport; kExitUsage or kExitNoReport after reporting on standard
// error.
int run_parse_command(Session *session);

}  // namespace brindle

#endif
