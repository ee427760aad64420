// options.cc: the brindle command line, read with GLib's option parser.
#include "host/cli/options.h"

#include <glib.h>

#include <cstring>
#include <vector>

#include "host/cli/near_name.h"
#include "host/cli/option_table.h"
#include "host/listing/when.h"

namespace brindle {

namespace {

// Turns argv into Options. parse_options() lets GLib fill a Raw through the entries of
// option_table(), copies the values into Options, and finds the command among the remaining words.
// take_arguments() then shares out the other words, check_applicable() compares the options with
// the command, and read_period() reads the dates. Requests for help or the version return before
// those three steps, so they work without the command's required arguments. A failure puts its
// message in *error and may leave Options partly filled.
std::string take(gchar *text) { return text != nullptr ? text : ""; }

// --top is read as text so that a negative or oversized count is refused
// instead of wrapping.
bool read_top(const gchar *text, unsigned *top, std::string *error) {
  guint64 value = 0;
  // The upper bound makes the cast below lossless: with a 32-bit unsigned, 4294967295 passes and
  // 4294967296 is refused. Empty text and trailing characters, as in "20x", are refused too, and
  // *top then keeps its value.
  if (text[0] == '-' || !g_ascii_string_to_unsigned(text, 10, 0, G_MAXUINT, &value, nullptr)) {
    *error = std::string("--top: \"") + text + "\" is not a count of rows (0 for all)";
    return false;
  }
  *top = static_cast<unsigned>(value);
  return true;
}

// The comparison is exact, so "JSON" is refused. On failure *format keeps the value it had.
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

// The result is never null: a command without a row in kCommands gets the first row, the report's.
const CommandSpec *command_spec(Command command) {
  for (const CommandSpec &spec : kCommands) {
    if (spec.command == command) return &spec;
  }
  return &kCommands[0];
}

// Whether the option of `entry` was on the command line.
bool given(const GOptionEntry &entry) {
  // arg_data is untyped, so the entry's kind decides how it is read. For options with a value the
  // pointer is tested, not the text, so `--bind=` counts as given although its value is empty.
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
    // The last name is joined with " and ", the ones before it with a comma. With three names, i =
    // 1 gives ", " because 2 is not 3, and i = 2 gives " and ".
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

// For --strict given to site this yields "--strict does not apply to site; check takes it".
// --theme has two takers, so its message ends in "take it".
std::string not_for(const std::string &option, Command command, CommandSet takers) {
  return option + " does not apply to " + command_spec(command)->word + "; " +
         command_list(takers) + (__builtin_popcount(takers) == 1 ? " takes" : " take") + " it";
}

// "; did you mean \"site\"?" for a word two edits or fewer from a command
// word; empty otherwise.
std::string near_command(const std::string &word) {
  std::vector<std::string> words;
  for (const CommandSpec &spec : kCommands) {
    // The report runs without a command word, so "report" is not suggested. "help" has no row in
    // kCommands and is added by hand below.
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
    // Four spaces stand in for "-c, ", so the long names line up whether or not an option has a
    // short one.
    std::string term = e.short_name != 0 ? std::string("-") + e.short_name + ", " : "    ";
    term += option_name(e);
    if (e.arg_description != nullptr) term += std::string("=") + e.arg_description;
    out += "  " + term;
    // Descriptions start at column 28: two spaces of indent and a term padded to 26. "-c,
    // --config=FILE" has 17 characters and gets 9 spaces. A term of 26 or more moves its
    // description to the next line; the test also keeps the unsigned subtraction from wrapping.
    out += term.size() < 26 ? std::string(26 - term.size(), ' ') : "\n" + std::string(28, ' ');
    out += std::string(e.description) + "\n";
  }
  out += std::string("\nExample:\n  ") + spec.example + "\n";
  return out;
}

// --since and --until into the period [since, until).
bool read_period(const Raw &raw, Period *period, std::string *error) {
  // The time is taken once, so that relative forms in --since and --until count back from the same
  // moment.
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
  // Equal bounds are refused as well, since a period that includes its start and excludes its end
  // would hold nothing. With only one bound given there is nothing to compare.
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
  // Sets the message for the first word too many and returns false, so that a case can return its
  // result directly.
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
        // `matches a.log logs1 logs2` gives match_file "a.log" and the two folders as log_dirs,
        // provided that a.log is not itself a folder.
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
      // listen takes no LOG_DIR, so a second word is an error here, while explain, site and serve
      // read the further words as folders.
      if (options->command == Command::kListen && words.size() > 1) return surplus(1);
      // `words` has at least one element here, so begin() + 1 is valid. With exactly one word
      // log_dirs becomes empty.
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
  // The table lets explain and check take --format for the other formats, so the sqlite value
  // needs a test of its own.
  if (options.format_given && options.format == ReportFormat::kSqlite && c != Command::kReport &&
      c != Command::kMatches) {
    *error = not_for("--format sqlite", c, only(Command::kReport) | only(Command::kMatches));
    return false;
  }
  // Only the report ties --top to the text format. For explain and matches, --top passes with
  // whatever format got this far.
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
  // This reads `raw` because Options has already merged the two flags into one ProgressMode, where
  // --progress wins and the conflict can no longer be seen.
  if (raw.progress && raw.no_progress) {
    *error = "--progress and --no-progress exclude each other";
    return false;
  }
  return true;
}

}  // namespace

const char *command_name(Command command) { return command_spec(command)->word; }

bool parse_options(int argc, char **argv, Options *options, std::string *error) {
  // The strings GLib allocates belong to `raw` and are freed at whichever return is taken. What
  // has to outlast this function is copied into Options.
  Raw raw;
  const std::vector<OptionSpec> table = option_table(&raw);
  std::vector<GOptionEntry> entries;
  for (const OptionSpec &spec : table) entries.push_back(spec.entry);
  // Words that are not options are collected in raw.rest, which GLib ends with a null pointer.
  entries.push_back({G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &raw.rest, nullptr,
                     nullptr});
  // GLib takes no length for the entries; the null long name marks their end.
  entries.push_back({nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr});

  GOptionContext *context = g_option_context_new("[COMMAND] [ARGUMENTS]");
  // GLib's own help option would print and end the process. With it off, --help only sets
  // raw.help, and the choice between general and per-command help is made below.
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
  // The general help is stored on every call, even one that fails later. command_help() replaces
  // it when a command is named.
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
  // -q alone turns kAuto into kOff, while -q together with --progress stays at kOn.
  if (options->quiet && !raw.progress) options->progress = ProgressMode::kOff;
  options->show_help = raw.help != FALSE;
  options->show_version = raw.version != FALSE;
  // The values of --format and --top are read before the returns for help and version, so `--top x
  // --help` is an error.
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
    // The count includes "help" itself, so two words mean one command.
    if (words.size() > 2) {
      *error = "help: name one command";
      return false;
    }
    if (words.size() == 2) {
      const CommandSpec *spec = nullptr;
      // Unlike the search for a command word below, this one includes the report, so `brindle help
      // report` works.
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
      // Only the first word can name a command, but options may stand before it, as GLib has
      // already removed them. `brindle -c a.ini site out` leaves "site" and "out" here, and "out"
      // after the erase. A folder named like a command has to be written as a path, such as
      // ./site, to be read as a LOG_DIR.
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
  // Returning here lets `brindle site --help` succeed without an OUT_DIR.
  if (options->show_help || options->show_version) return true;
  // A first word that is no folder but close to a command word is a typo
  // of the command, not a LOG_DIR that does not exist.
  if (!command_word && !words.empty() && !g_file_test(words[0].c_str(), G_FILE_TEST_EXISTS)) {
    // near_command() does not know "report", so that word gets its own message. An existing file
    // or folder of that name does not come this far and is taken as an argument.
    if (words[0] == "report") {
      *error = "the report is the command without a word: brindle [OPTION\u2026] [LOG_DIR]";
      return false;
    }
    // "chekc" is one swap away from "check" and is refused with that suggestion. A word with no
    // command within two edits goes on as an ordinary argument.
    std::string near = near_command(words[0]);
    if (!near.empty()) {
      *error = "\"" + words[0] + "\" is neither a folder nor a command" + near;
      return false;
    }
  }
  // The order decides which message appears. Applicability is checked before the dates are read,
  // so a malformed --since given to listen is reported as misplaced, not as a bad date.
  return take_arguments(words, options, error) && check_applicable(table, raw, *options, error) &&
         read_period(raw, &options->period, error);
}

}  // namespace brindle
