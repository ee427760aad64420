// option_table.h: the commands and options of the brindle command line,
// as tables (option_table.cc) that options.cc reads argv with and makes
// the help from.
#ifndef BRINDLE_HOST_CLI_OPTION_TABLE_H
#define BRINDLE_HOST_CLI_OPTION_TABLE_H

#include <glib.h>

#include <vector>

#include "host/session/options.h"

namespace brindle {

// What GLib's parser fills, one field per option, before options.cc reads
// the values into Options.
struct Raw {
  gchar *config = nullptr;
  gchar *format = nullptr;
  gchar *output = nullptr;
  gchar *top = nullptr;
  gchar *plugin_dir = nullptr;
  gchar *theme = nullptr;
  gchar *bind = nullptr;
  gchar *since = nullptr;
  gchar *until = nullptr;
  gchar *http = nullptr;
  gchar *serve = nullptr;
  gboolean notify = FALSE;
  gboolean strict = FALSE;
  gboolean ledger = FALSE;
  gboolean force = FALSE;
  gboolean allow_empty = FALSE;
  gboolean progress = FALSE;
  gboolean no_progress = FALSE;
  gboolean quiet = FALSE;
  gboolean strict_config = FALSE;
  gboolean help = FALSE;
  gboolean version = FALSE;
  gchar **rest = nullptr;

  ~Raw() {
    g_free(config);
    g_free(format);
    g_free(output);
    g_free(top);
    g_free(plugin_dir);
    g_free(theme);
    g_free(bind);
    g_free(since);
    g_free(until);
    g_free(http);
    g_free(serve);
    g_strfreev(rest);
  }
};

// The commands: their words, usage, what they do and an example, for the
// per-command help (brindle COMMAND --help, brindle help COMMAND).
struct CommandSpec {
  const char *word;
  Command command;
  const char *arguments;  // after the command word
  const char *summary;
  const char *example;
};
extern const std::vector<CommandSpec> kCommands;

// A set of commands, as the option table says which commands take an option.
using CommandSet = unsigned;
constexpr CommandSet only(Command command) { return 1u << static_cast<unsigned>(command); }
constexpr CommandSet kReadsLogs = only(Command::kReport) | only(Command::kExplain) |
                                  only(Command::kCheck) | only(Command::kSite) |
                                  only(Command::kMatches);
constexpr CommandSet kEveryCommand = kReadsLogs | only(Command::kParse) |
                                     only(Command::kListen) | only(Command::kInit) |
                                     only(Command::kServe);

// One option of the command line: GLib's entry and the commands that take
// it. A new option adds one row, naming its commands; given to any other
// command it is an error that names the ones that take it.
struct OptionSpec {
  GOptionEntry entry;
  CommandSet commands;
};

// The options, each filling its field of `raw` (a new option adds its
// field to Raw as well).
std::vector<OptionSpec> option_table(Raw *raw);

}  // namespace brindle

#endif
