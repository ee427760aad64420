// options.cc: the brindle command line, read with GLib's option parser.
#include "host/cli/options.h"

#include <glib.h>

#include <cstring>
#include <vector>

#include "host/cli/near_name.h"

#include "host/listing/when.h"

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

// The commands: their words, usage, what they do and an example, for the
// per-command help (brindle COMMAND --help, brindle help COMMAND).
struct CommandSpec {
  const char *word;
  Command command;
  const char *arguments;  // after the command word
  const char *summary;
  const char *example;
};
const CommandSpec kCommands[] = {
    {"report", Command::kReport, "[LOG_DIR...]",
     "Reads every log file of LOG_DIR (default: log_dir of the configuration) and prints the\n"
     "players' statistics: a text report, JSON, or an SQLite database. \"report\" is the\n"
     "default command; it is not typed.",
     "brindle -c /etc/brindle.ini --top 50 /var/log/game"},
    {"parse", Command::kParse, "[LINE...]",
     "How each log line (standard input when none is given) is read: result, event code,\n"
     "tokens, players and time.",
     "brindle parse 'L 11/03/2025 - 19:30:09: \"Oskar<Blue>\" entered the game'"},
    {"explain", Command::kExplain, "PLAYER [LOG_DIR...]",
     "Every change of a player's rating, with its cause. PLAYER is the player's key: the\n"
     "name, or in identity mode 1 the identifier or a name that only one player used.",
     "brindle -c /etc/brindle.ini explain Oskar --top 20"},
    {"check", Command::kCheck, "[LOG_DIR...]", "Which logs are not counted and why.",
     "brindle -c /etc/brindle.ini check --strict"},
    {"site", Command::kSite, "OUT_DIR [LOG_DIR...]",
     "A static statistics site in OUT_DIR, replaced whole. A run that reads no log file\n"
     "leaves OUT_DIR as it was and exits 1, unless --allow-empty.",
     "brindle -c /etc/brindle.ini site /var/www/stats"},
    {"listen", Command::kListen, "OUT_DIR",
     "Collects game servers' log streams (UDP, or HTTP with --http) into one folder per\n"
     "server below OUT_DIR.",
     "brindle -c /etc/brindle.ini listen --bind 0.0.0.0:27500 /var/lib/brindle/logs"},
    {"serve", Command::kServe, "OUT_DIR [LOG_DIR...]",
     "Keeps the site in OUT_DIR current and serves it over HTTP, with the match in progress\n"
     "live; collects the logs as listen does when [listen] or --bind/--http asks.",
     "brindle -c /etc/brindle.ini serve --serve 127.0.0.1:8080 /var/lib/brindle/site"},
    {"init", Command::kInit, "[LOG_DIR]",
     "Writes a complete configuration that turns on what the logs of LOG_DIR need, and says\n"
     "on standard error why for each choice. -o FILE writes it to FILE, which --force may\n"
     "replace.",
     "brindle init /var/log/game -o /etc/brindle.ini"},
    {"matches", Command::kMatches, "[FILE_NAME] [LOG_DIR...]",
     "Every match (one log file each), newest first; with FILE_NAME that match's\n"
     "scoreboard. Each match is counted as a run over its file alone.",
     "brindle -c /etc/brindle.ini matches --top 10"},
};

const CommandSpec *command_spec(Command command) {
  for (const CommandSpec &spec : kCommands) {
    if (spec.command == command) return &spec;
  }
  return &kCommands[0];
}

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

// Whether the option of `entry` was on the command line.
bool given(const GOptionEntry &entry) {
  if (entry.arg == G_OPTION_ARG_NONE) return *static_cast<gboolean *>(entry.arg_data) != FALSE;
  return *static_cast<gchar **>(entry.arg_data) != nullptr;
}

std::string option_name(const GOptionEntry &entry) { return std::string("--") + entry.long_name; }

// "report", "report and explain", "report, explain and check".
std::string command_list(CommandSet commands) {
  std::vector<std::string> names;
  for (const CommandSpec &spec : kCommands) {
    if (commands & only(spec.command)) names.push_back(spec.word);
  }
  std::string out;
  for (size_t i = 0; i < names.size(); i++) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

std::string not_for(const std::string &option, Command command, CommandSet takers) {
  return option + " does not apply to " + command_spec(command)->word + "; " +
         command_list(takers) + (__builtin_popcount(takers) == 1 ? " takes" : " take") + " it";
}

// "; did you mean \"site\"?" for a word two edits or fewer from a command
// word; empty otherwise.
std::string near_command(const std::string &word) {
  std::vector<std::string> words;
  for (const CommandSpec &spec : kCommands) {
    if (spec.command != Command::kReport) words.push_back(spec.word);
  }
  words.push_back("help");
  std::string near = closest_name(word, words);
  return near.empty() ? "" : "; did you mean \"" + near + "\"?";
}

// One command's help: usage, what it does, the options it takes, an example.
std::string command_help(const std::vector<OptionSpec> &table, const CommandSpec &spec) {
  bool report = spec.command == Command::kReport;
  std::string out = std::string("Usage:\n  brindle [OPTION\u2026] ") + (report ? "" : spec.word) +
                    (report ? "" : " ") + spec.arguments + "\n\n" + spec.summary + "\n\nOptions:\n";
  for (const OptionSpec &option : table) {
    if (!(option.commands & only(spec.command))) continue;
    const GOptionEntry &e = option.entry;
    std::string term = e.short_name != 0 ? std::string("-") + e.short_name + ", " : "    ";
    term += option_name(e);
    if (e.arg_description != nullptr) term += std::string("=") + e.arg_description;
    out += "  " + term;
    out += term.size() < 26 ? std::string(26 - term.size(), ' ') : "\n" + std::string(28, ' ');
    out += std::string(e.description) + "\n";
  }
  out += std::string("\nExample:\n  ") + spec.example + "\n";
  return out;
}

// --since and --until into the period [since, until).
bool read_period(const Raw &raw, Period *period, std::string *error) {
  std::time_t now = host_now();
  std::string why;
  if (raw.since != nullptr) {
    period->since_text = raw.since;
    if (!parse_when(raw.since, now, &period->since, &why)) {
      *error = "--since: " + why;
      return false;
    }
    period->has_since = true;
  }
  if (raw.until != nullptr) {
    period->until_text = raw.until;
    if (!parse_when(raw.until, now, &period->until, &why)) {
      *error = "--until: " + why;
      return false;
    }
    period->has_until = true;
  }
  if (period->has_since && period->has_until && period->since >= period->until) {
    *error = "--since \"" + period->since_text + "\" is not before --until \"" +
             period->until_text + "\"; give " + kWhenForms;
    return false;
  }
  return true;
}

// Splits the words after the command word into its arguments: the leading
// one the command requires (PLAYER, OUT_DIR), then its LOG_DIRs.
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
    case Command::kCheck:
      options->log_dirs = words;
      return true;
    case Command::kInit:
      if (words.size() > 1) return surplus(1);
      options->log_dirs = words;
      return true;
    case Command::kMatches:
      // A first word that is a folder is a LOG_DIR; anything else FILE_NAME.
      if (!words.empty() && !g_file_test(words[0].c_str(), G_FILE_TEST_IS_DIR)) {
        options->match_file = words[0];
        options->log_dirs.assign(words.begin() + 1, words.end());
      } else {
        options->log_dirs = words;
      }
      return true;
    case Command::kExplain:
    case Command::kSite:
    case Command::kServe:
    case Command::kListen: {
      const char *what = options->command == Command::kExplain ? "PLAYER" : "OUT_DIR";
      if (words.empty()) {
        *error = std::string(name) + ": " + what + " is missing";
        return false;
      }
      (options->command == Command::kExplain ? options->player : options->out_dir) = words[0];
      if (options->command == Command::kListen && words.size() > 1) return surplus(1);
      options->log_dirs.assign(words.begin() + 1, words.end());
      return true;
    }
  }
  return true;
}

// An option that the command does not take is an error, so that a
// misplaced one is never silently ignored: first by the table, then the
// rules that depend on a value.
bool check_applicable(const std::vector<OptionSpec> &table, const Raw &raw,
                      const Options &options, std::string *error) {
  Command c = options.command;
  for (const OptionSpec &spec : table) {
    if (spec.entry.long_name != nullptr && given(spec.entry) && !(spec.commands & only(c))) {
      *error = not_for(option_name(spec.entry), c, spec.commands);
      return false;
    }
  }
  if (options.format_given && options.format == ReportFormat::kSqlite && c != Command::kReport &&
      c != Command::kMatches) {
    *error = not_for("--format sqlite", c, only(Command::kReport) | only(Command::kMatches));
    return false;
  }
  if (options.top_given && c == Command::kReport && options.format != ReportFormat::kText) {
    *error = "--top goes with the text report, not --format " +
             std::string(options.format == ReportFormat::kJson ? "json" : "sqlite") +
             " (explain takes it too)";
    return false;
  }
  if (options.ledger && options.format != ReportFormat::kSqlite) {
    *error = "--ledger goes with --format sqlite";
    return false;
  }
  if ((c == Command::kReport || c == Command::kMatches) && options.format == ReportFormat::kSqlite &&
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

const char *command_name(Command command) { return command_spec(command)->word; }

bool parse_options(int argc, char **argv, Options *options, std::string *error) {
  Raw raw;
  const CommandSet report = only(Command::kReport), explain = only(Command::kExplain),
                   check = only(Command::kCheck), parse = only(Command::kParse),
                   site = only(Command::kSite), listen = only(Command::kListen),
                   init = only(Command::kInit), matches = only(Command::kMatches),
                   serve = only(Command::kServe);
  const std::vector<OptionSpec> table = {
      {{"config", 'c', 0, G_OPTION_ARG_FILENAME, &raw.config,
        "Read the configuration from FILE (a GLib key file)", "FILE"},
       kEveryCommand},
      {{"format", 'f', 0, G_OPTION_ARG_STRING, &raw.format,
        "Output format: text (default), json, or sqlite (the report, with -o)",
        "text|json|sqlite"},
       report | explain | check | matches},
      {{"output", 'o', 0, G_OPTION_ARG_FILENAME, &raw.output,
        "Write the output to FILE instead of standard output", "FILE"},
       report | parse | explain | check | init | matches},
      {{"top", 0, 0, G_OPTION_ARG_STRING, &raw.top,
        "Rows per table of the text report (default 20, 0 for all); explain: the last N changes; "
        "matches: the newest N",
        "N"},
       report | explain | matches},
      {{"plugin-dir", 0, 0, G_OPTION_ARG_FILENAME, &raw.plugin_dir,
        "Load liblogscan.so, libtallier.so and libranker.so from DIR", "DIR"},
       kEveryCommand},
      {{"theme", 0, 0, G_OPTION_ARG_FILENAME, &raw.theme,
        "site: take templates and stylesheet from DIR where it has them", "DIR"},
       site | serve},
      {{"allow-empty", 0, 0, G_OPTION_ARG_NONE, &raw.allow_empty,
        "site: write the site even when no log file was read", nullptr},
       site},
      {{"bind", 0, 0, G_OPTION_ARG_STRING, &raw.bind,
        "listen: the UDP address to receive on (default 0.0.0.0:27500; none: no UDP)",
        "ADDR:PORT"},
       listen | serve},
      {{"http", 0, 0, G_OPTION_ARG_STRING, &raw.http,
        "listen: also receive logs POSTed over HTTP on this address (default: none)",
        "ADDR:PORT"},
       listen | serve},
      {{"serve", 0, 0, G_OPTION_ARG_STRING, &raw.serve,
        "serve: the address to serve the site on (default 127.0.0.1:8080)", "ADDR:PORT"},
       serve},
      {{"notify", 0, 0, G_OPTION_ARG_NONE, &raw.notify,
        "listen: tell the service manager (NOTIFY_SOCKET) when ready, and keep its watchdog",
        nullptr},
       listen | serve},
      {{"since", 0, 0, G_OPTION_ARG_STRING, &raw.since,
        "Read only the logs whose first line is at WHEN or later: YYYY-MM-DD, \"YYYY-MM-DD "
        "HH:MM[:SS]\", Nd, Nw, Nm (days, weeks, months back), today, yesterday",
        "WHEN"},
       kReadsLogs},
      {{"until", 0, 0, G_OPTION_ARG_STRING, &raw.until,
        "Read only the logs whose first line is before WHEN (the forms of --since)", "WHEN"},
       kReadsLogs},
      {{"strict", 0, 0, G_OPTION_ARG_NONE, &raw.strict,
        "check: exit 3 when any file was skipped", nullptr},
       check},
      {{"ledger", 0, 0, G_OPTION_ARG_NONE, &raw.ledger,
        "sqlite: add every player's rating changes", nullptr},
       report},
      {{"force", 0, 0, G_OPTION_ARG_NONE, &raw.force,
        "init: replace the -o FILE when it exists", nullptr},
       init},
      {{"progress", 0, 0, G_OPTION_ARG_NONE, &raw.progress,
        "Show progress on standard error even when it is not a terminal", nullptr},
       kReadsLogs},
      {{"no-progress", 0, 0, G_OPTION_ARG_NONE, &raw.no_progress, "Never show progress",
        nullptr},
       kReadsLogs},
      {{"quiet", 'q', 0, G_OPTION_ARG_NONE, &raw.quiet,
        "No progress and no warnings, only errors", nullptr},
       kEveryCommand},
      {{"strict-config", 0, 0, G_OPTION_ARG_NONE, &raw.strict_config,
        "Treat an unknown configuration group or key as an error", nullptr},
       kEveryCommand},
      {{"help", 'h', 0, G_OPTION_ARG_NONE, &raw.help, "Show this help", nullptr}, kEveryCommand},
      {{"version", 0, 0, G_OPTION_ARG_NONE, &raw.version, "Show the version", nullptr},
       kEveryCommand},
  };
  std::vector<GOptionEntry> entries;
  for (const OptionSpec &spec : table) entries.push_back(spec.entry);
  entries.push_back({G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &raw.rest, nullptr,
                     nullptr});
  entries.push_back({nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr});

  GOptionContext *context = g_option_context_new("[COMMAND] [ARGUMENTS]");
  g_option_context_set_help_enabled(context, FALSE);
  g_option_context_add_main_entries(context, entries.data(), nullptr);
  g_option_context_set_summary(
      context,
      "Reads every log file of LOG_DIR (default: the configuration's [servers], or its\n"
      "log_dir) and prints the players' statistics. Several LOG_DIRs are read as one run,\n"
      "their files in the order of their first line's time.\n\n"
      "Commands:\n"
      "  [LOG_DIR...]                the report (the default command)\n"
      "  parse [LINE...]             how each log line (standard input when none is given)\n"
      "                              is read: result, event code, tokens, players and time\n"
      "  explain PLAYER [LOG_DIR...] every change of a player's rating, with its cause\n"
      "  check [LOG_DIR...]          which logs are not counted and why\n"
      "  site OUT_DIR [LOG_DIR...]   a static statistics site\n"
      "  matches [FILE_NAME] [LOG_DIR...]  every match (one log file each), newest first;\n"
      "                              with FILE_NAME that match's scoreboard\n"
      "  listen OUT_DIR              collect game servers' log streams (UDP, HTTP) into folders\n"
      "  serve OUT_DIR [LOG_DIR...]  keep the site current and serve it, the match in progress\n"
      "                              live (and collect the logs as listen does)\n"
      "  init [LOG_DIR]              write a configuration that fits the logs of LOG_DIR\n"
      "                              (-o FILE; --force replaces an existing FILE)\n"
      "  help COMMAND                a command's own usage, options and example");
  g_option_context_set_description(
      context, "Exit status: 0 done; 1 no statistics or output not written;\n"
               "2 usage, configuration or plug-in error; check --strict: 3 a file was skipped.\n\n"
               "brindle COMMAND --help or brindle help COMMAND shows the options of one command.");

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
  options->serve = take(raw.serve);
  options->notify = raw.notify != FALSE;
  options->strict = raw.strict != FALSE;
  options->ledger = raw.ledger != FALSE;
  options->force = raw.force != FALSE;
  options->allow_empty = raw.allow_empty != FALSE;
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
  // `brindle help [COMMAND]`: the general help, or that command's.
  if (!words.empty() && words[0] == "help") {
    options->show_help = true;
    if (words.size() > 2) {
      *error = "help: name one command";
      return false;
    }
    if (words.size() == 2) {
      const CommandSpec *spec = nullptr;
      for (const CommandSpec &candidate : kCommands) {
        if (words[1] == candidate.word) spec = &candidate;
      }
      if (spec == nullptr) {
        *error = "help: \"" + words[1] + "\" is not a command" + near_command(words[1]);
        return false;
      }
      options->command = spec->command;
      options->help_text = command_help(table, *spec);
    }
    return true;
  }
  bool command_word = false;
  if (!words.empty()) {
    for (const CommandSpec &spec : kCommands) {
      if (spec.command != Command::kReport && words[0] == spec.word) {
        options->command = spec.command;
        words.erase(words.begin());
        command_word = true;
        break;
      }
    }
  }
  if (options->show_help && command_word) {
    options->help_text = command_help(table, *command_spec(options->command));
  }
  if (options->show_help || options->show_version) return true;
  // A first word that is no folder but close to a command word is a typo
  // of the command, not a LOG_DIR that does not exist.
  if (!command_word && !words.empty() && !g_file_test(words[0].c_str(), G_FILE_TEST_EXISTS)) {
    if (words[0] == "report") {
      *error = "the report is the command without a word: brindle [OPTION\u2026] [LOG_DIR]";
      return false;
    }
    std::string near = near_command(words[0]);
    if (!near.empty()) {
      *error = "\"" + words[0] + "\" is neither a folder nor a command" + near;
      return false;
    }
  }
  return take_arguments(words, options, error) && check_applicable(table, raw, *options, error) &&
         read_period(raw, &options->period, error);
}

}  // namespace brindle
