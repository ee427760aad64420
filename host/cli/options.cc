// options.cc: the brindle command line, read with GLib's option parser.
#include "host/cli/options.h"

#include <glib.h>

#include <cstring>

namespace brindle {

namespace {

struct Raw {
  gchar *config = nullptr;
  gchar *format = nullptr;
  gchar *output = nullptr;
  gchar *top = nullptr;
  gchar *plugin_dir = nullptr;
  gchar *theme = nullptr;
  gchar *bind = nullptr;
  gchar *http = nullptr;
  gboolean notify = FALSE;
  gboolean strict = FALSE;
  gboolean ledger = FALSE;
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
    g_free(http);
    g_strfreev(rest);
  }
};

std::string take(gchar *text) { return text != nullptr ? text : ""; }

// --top is read as text so that a negative or oversized count is refused
// instead of wrapping.
bool read_top(const gchar *text, unsigned *top, std::string *error) {
  guint64 value = 0;
  if (text[0] == '-' || !g_ascii_string_to_unsigned(text, 10, 0, G_MAXUINT, &value, nullptr)) {
    *error = std::string("--top: \"") + text + "\" is not a count of rows (0 for all)";
    return false;
  }
  *top = static_cast<unsigned>(value);
  return true;
}

bool read_format(const gchar *text, ReportFormat *format, std::string *error) {
  if (std::strcmp(text, "text") == 0) {
    *format = ReportFormat::kText;
  } else if (std::strcmp(text, "json") == 0) {
    *format = ReportFormat::kJson;
  } else if (std::strcmp(text, "sqlite") == 0) {
    *format = ReportFormat::kSqlite;
  } else {
    *error = std::string("--format: \"") + text + "\" is not one of text, json and sqlite";
    return false;
  }
  return true;
}

struct CommandWord {
  const char *word;
  Command command;
};
const CommandWord kCommands[] = {
    {"parse", Command::kParse}, {"explain", Command::kExplain}, {"check", Command::kCheck},
    {"site", Command::kSite},   {"listen", Command::kListen},
};

// Splits the words after the command word into its arguments: `required`
// names the leading ones that must be there, then at most one LOG_DIR when
// `takes_log_dir`.
bool take_arguments(const std::vector<std::string> &words, Options *options,
                    std::string *error) {
  const char *name = command_name(options->command);
  auto surplus = [&](size_t index) {
    *error = std::string(name) + ": unexpected argument \"" + words[index] + "\"";
    return false;
  };
  switch (options->command) {
    case Command::kParse:
      options->parse_lines = words;
      return true;
    case Command::kReport:
      if (words.size() > 1) {
        *error = "more than one LOG_DIR given: \"" + words[0] + "\", \"" + words[1] + "\"";
        return false;
      }
      if (!words.empty()) options->log_dir = words[0];
      return true;
    case Command::kCheck:
      if (words.size() > 1) return surplus(1);
      if (!words.empty()) options->log_dir = words[0];
      return true;
    case Command::kExplain:
    case Command::kSite:
    case Command::kListen: {
      const char *what = options->command == Command::kExplain ? "PLAYER" : "OUT_DIR";
      if (words.empty()) {
        *error = std::string(name) + ": " + what + " is missing";
        return false;
      }
      (options->command == Command::kExplain ? options->player : options->out_dir) = words[0];
      size_t most = options->command == Command::kListen ? 1 : 2;
      if (words.size() > most) return surplus(most);
      if (words.size() == 2) options->log_dir = words[1];
      return true;
    }
  }
  return true;
}

// Options that only some commands take are refused elsewhere, so a
// misplaced one is never silently ignored.
bool check_applicable(const Raw &raw, const Options &options, std::string *error) {
  Command c = options.command;
  const char *name = command_name(c);
  auto refuse = [&](const char *option) {
    *error = std::string(option) + " does not apply to " + name;
    return false;
  };
  if (options.format_given && options.format == ReportFormat::kSqlite && c != Command::kReport)
    return refuse("--format sqlite");
  if (options.format_given && (c == Command::kSite || c == Command::kListen))
    return refuse("--format");
  if (!options.output_path.empty() && (c == Command::kSite || c == Command::kListen))
    return refuse("--output");
  if (options.top_given && c != Command::kReport && c != Command::kExplain)
    return refuse("--top");
  if (raw.theme != nullptr && c != Command::kSite) return refuse("--theme");
  if (raw.bind != nullptr && c != Command::kListen) return refuse("--bind");
  if (raw.http != nullptr && c != Command::kListen) return refuse("--http");
  if (raw.notify && c != Command::kListen) return refuse("--notify");
  if (options.strict && c != Command::kCheck) return refuse("--strict");
  if (options.ledger && (c != Command::kReport || options.format != ReportFormat::kSqlite))
    return refuse("--ledger (it goes with --format sqlite)");
  if (c == Command::kReport && options.format == ReportFormat::kSqlite &&
      options.output_path.empty()) {
    *error = "--format sqlite writes a database file: name it with -o FILE";
    return false;
  }
  if (raw.progress && raw.no_progress) {
    *error = "--progress and --no-progress exclude each other";
    return false;
  }
  return true;
}

}  // namespace

const char *command_name(Command command) {
  for (const CommandWord &word : kCommands) {
    if (word.command == command) return word.word;
  }
  return "report";
}

bool parse_options(int argc, char **argv, Options *options, std::string *error) {
  Raw raw;
  const GOptionEntry entries[] = {
      {"config", 'c', 0, G_OPTION_ARG_FILENAME, &raw.config,
       "Read the configuration from FILE (a GLib key file)", "FILE"},
      {"format", 'f', 0, G_OPTION_ARG_STRING, &raw.format,
       "Output format: text (default), json, or sqlite (the report, with -o)",
       "text|json|sqlite"},
      {"output", 'o', 0, G_OPTION_ARG_FILENAME, &raw.output,
       "Write the output to FILE instead of standard output", "FILE"},
      {"top", 0, 0, G_OPTION_ARG_STRING, &raw.top,
       "Rows per table of the text report (default 20, 0 for all); explain: the last N changes",
       "N"},
      {"plugin-dir", 0, 0, G_OPTION_ARG_FILENAME, &raw.plugin_dir,
       "Load liblogscan.so, libtallier.so and libranker.so from DIR", "DIR"},
      {"theme", 0, 0, G_OPTION_ARG_FILENAME, &raw.theme,
       "site: take templates and stylesheet from DIR where it has them", "DIR"},
      {"bind", 0, 0, G_OPTION_ARG_STRING, &raw.bind,
       "listen: the UDP address to receive on (default 0.0.0.0:27500; none: no UDP)",
       "ADDR:PORT"},
      {"http", 0, 0, G_OPTION_ARG_STRING, &raw.http,
       "listen: also receive logs POSTed over HTTP on this address (default: none)",
       "ADDR:PORT"},
      {"notify", 0, 0, G_OPTION_ARG_NONE, &raw.notify,
       "listen: tell the service manager (NOTIFY_SOCKET) when ready, and keep its watchdog",
       nullptr},
      {"strict", 0, 0, G_OPTION_ARG_NONE, &raw.strict,
       "check: exit 3 when any file was skipped", nullptr},
      {"ledger", 0, 0, G_OPTION_ARG_NONE, &raw.ledger,
       "sqlite: add every player's rating changes", nullptr},
      {"progress", 0, 0, G_OPTION_ARG_NONE, &raw.progress,
       "Show progress on standard error even when it is not a terminal", nullptr},
      {"no-progress", 0, 0, G_OPTION_ARG_NONE, &raw.no_progress, "Never show progress",
       nullptr},
      {"quiet", 'q', 0, G_OPTION_ARG_NONE, &raw.quiet,
       "No progress and no warnings, only errors", nullptr},
      {"strict-config", 0, 0, G_OPTION_ARG_NONE, &raw.strict_config,
       "Treat an unknown configuration group or key as an error", nullptr},
      {"help", 'h', 0, G_OPTION_ARG_NONE, &raw.help, "Show this help", nullptr},
      {"version", 0, 0, G_OPTION_ARG_NONE, &raw.version, "Show the version", nullptr},
      {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &raw.rest, nullptr, nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};

  GOptionContext *context = g_option_context_new("[COMMAND] [ARGUMENTS]");
  g_option_context_set_help_enabled(context, FALSE);
  g_option_context_add_main_entries(context, entries, nullptr);
  g_option_context_set_summary(
      context,
      "Reads every log file of LOG_DIR (default: log_dir of the configuration) and prints\n"
      "the players' statistics.\n\n"
      "Commands:\n"
      "  [LOG_DIR]                the report (the default command)\n"
      "  parse [LINE...]          how each log line (standard input when none is given)\n"
      "                           is read: result, event code, tokens, players and time\n"
      "  explain PLAYER [LOG_DIR] every change of a player's rating, with its cause\n"
      "  check [LOG_DIR]          which logs are not counted and why\n"
      "  site OUT_DIR [LOG_DIR]   a static statistics site\n"
      "  listen OUT_DIR           collect game servers' log streams (UDP, HTTP) into folders");
  g_option_context_set_description(
      context, "Exit status: 0 done; 1 no statistics or output not written;\n"
               "2 usage, configuration or plug-in error; check --strict: 3 a file was skipped.");

  // The help is made before parsing, which is where GLib would take the
  // program's name from argv.
  g_set_prgname("brindle");
  gchar *help = g_option_context_get_help(context, TRUE, nullptr);
  options->help_text = help;
  g_free(help);

  // GLib's parser takes a copy of argv that it may rearrange.
  gchar **args = g_new0(gchar *, argc + 1);
  for (int i = 0; i < argc; i++) args[i] = g_strdup(argv[i]);
  GError *failure = nullptr;
  gboolean parsed = g_option_context_parse_strv(context, &args, &failure);
  g_strfreev(args);
  g_option_context_free(context);
  if (!parsed) {
    *error = failure->message;
    g_error_free(failure);
    return false;
  }

  options->config_path = take(raw.config);
  options->output_path = take(raw.output);
  options->plugin_dir = take(raw.plugin_dir);
  options->theme_dir = take(raw.theme);
  options->bind = take(raw.bind);
  options->http = take(raw.http);
  options->notify = raw.notify != FALSE;
  options->strict = raw.strict != FALSE;
  options->ledger = raw.ledger != FALSE;
  options->quiet = raw.quiet != FALSE;
  options->strict_config = raw.strict_config != FALSE;
  options->progress = raw.progress     ? ProgressMode::kOn
                      : raw.no_progress ? ProgressMode::kOff
                                        : ProgressMode::kAuto;
  if (options->quiet && !raw.progress) options->progress = ProgressMode::kOff;
  options->show_help = raw.help != FALSE;
  options->show_version = raw.version != FALSE;
  if (raw.format != nullptr) {
    if (!read_format(raw.format, &options->format, error)) return false;
    options->format_given = true;
  }
  if (raw.top != nullptr) {
    if (!read_top(raw.top, &options->top, error)) return false;
    options->top_given = true;
  }

  std::vector<std::string> words;
  for (gchar **it = raw.rest; it != nullptr && *it != nullptr; it++) words.push_back(*it);
  if (!words.empty()) {
    for (const CommandWord &word : kCommands) {
      if (words[0] == word.word) {
        options->command = word.command;
        words.erase(words.begin());
        break;
      }
    }
  }
  if (options->show_help || options->show_version) return true;
  return take_arguments(words, options, error) && check_applicable(raw, *options, error);
}

}  // namespace brindle
