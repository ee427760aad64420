// option_table.cc: the commands of brindle and the options each takes.
#include "host/cli/option_table.h"

namespace brindle {

// Describes the command line as data: the commands with their help text, and the options with the
// commands that take them. options.cc passes the GLib part of each option row to the parser, which
// writes the values through the row's pointer into Raw. Afterwards the row's command set decides
// whether a given option is misplaced and whether it appears in a command's help. Row order is
// visible to the user, in the help and in the messages that list commands. The report's row has to
// stay first, because command_spec() falls back to it.
const std::vector<CommandSpec> kCommands = {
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

// The rows hold addresses of fields of *raw, so `raw` must stay in place for as long as the table
// or GLib's copy of its entries is in use. The argument kind must match the field: the STRING and
// FILENAME kinds store an allocated gchar *, which ~Raw frees, and NONE stores a gboolean. given()
// picks its cast by the same rule, so a row of another kind, such as an integer, would need a
// change there too.
std::vector<OptionSpec> option_table(Raw *raw) {
  // Each name is a set with a single bit, so sets are joined with | and tested with &. A command
  // whose enumerator is 3 gets 1u << 3 = 8, and `site | serve` has exactly two bits set. not_for()
  // counts these bits to choose between "takes" and "take".
  const CommandSet report = only(Command::kReport), explain = only(Command::kExplain),
                   check = only(Command::kCheck), parse = only(Command::kParse),
                   site = only(Command::kSite), listen = only(Command::kListen),
                   init = only(Command::kInit), matches = only(Command::kMatches),
                   serve = only(Command::kServe);
  // Paths use the FILENAME kind, which GLib leaves in the file system's encoding, while STRING
  // values are converted to UTF-8. --top is a STRING although it is a number, because read_top()
  // does the range check. A null last member means the option takes no value, and command_help()
  // then prints no "=...". The command set is only the first filter: --ledger is open to the
  // report here, but check_applicable() also demands the sqlite format, and it narrows --format
  // sqlite to fewer commands than --format itself.
  return {
      {{"config", 'c', 0, G_OPTION_ARG_FILENAME, &raw->config,
        "Read the configuration from FILE (a GLib key file)", "FILE"},
       kEveryCommand},
      {{"format", 'f', 0, G_OPTION_ARG_STRING, &raw->format,
        "Output format: text (default), json, or sqlite (the report, with -o)",
        "text|json|sqlite"},
       report | explain | check | matches},
      {{"output", 'o', 0, G_OPTION_ARG_FILENAME, &raw->output,
        "Write the output to FILE instead of standard output", "FILE"},
       report | parse | explain | check | init | matches},
      {{"top", 0, 0, G_OPTION_ARG_STRING, &raw->top,
        "Rows per table of the text report (default 20, 0 for all); explain: the last N changes; "
        "matches: the newest N",
        "N"},
       report | explain | matches},
      {{"plugin-dir", 0, 0, G_OPTION_ARG_FILENAME, &raw->plugin_dir,
        "Load liblogscan.so, libtallier.so and libranker.so from DIR", "DIR"},
       kEveryCommand},
      {{"theme", 0, 0, G_OPTION_ARG_FILENAME, &raw->theme,
        "site: take templates and stylesheet from DIR where it has them", "DIR"},
       site | serve},
      {{"allow-empty", 0, 0, G_OPTION_ARG_NONE, &raw->allow_empty,
        "site: write the site even when no log file was read", nullptr},
       site},
      {{"bind", 0, 0, G_OPTION_ARG_STRING, &raw->bind,
        "listen: the UDP address to receive on (default 0.0.0.0:27500; none: no UDP)",
        "ADDR:PORT"},
       listen | serve},
      {{"http", 0, 0, G_OPTION_ARG_STRING, &raw->http,
        "listen: also receive logs POSTed over HTTP on this address (default: none)",
        "ADDR:PORT"},
       listen | serve},
      {{"serve", 0, 0, G_OPTION_ARG_STRING, &raw->serve,
        "serve: the address to serve the site on (default 127.0.0.1:8080)", "ADDR:PORT"},
       serve},
      {{"notify", 0, 0, G_OPTION_ARG_NONE, &raw->notify,
        "listen: tell the service manager (NOTIFY_SOCKET) when ready, and keep its watchdog",
        nullptr},
       listen | serve},
      {{"since", 0, 0, G_OPTION_ARG_STRING, &raw->since,
        "Read only the logs whose first line is at WHEN or later: YYYY-MM-DD, \"YYYY-MM-DD "
        "HH:MM[:SS]\", Nd, Nw, Nm (days, weeks, months back), today, yesterday",
        "WHEN"},
       kReadsLogs},
      {{"until", 0, 0, G_OPTION_ARG_STRING, &raw->until,
        "Read only the logs whose first line is before WHEN (the forms of --since)", "WHEN"},
       kReadsLogs},
      {{"strict", 0, 0, G_OPTION_ARG_NONE, &raw->strict,
        "check: exit 3 when any file was skipped", nullptr},
       check},
      {{"ledger", 0, 0, G_OPTION_ARG_NONE, &raw->ledger,
        "sqlite: add every player's rating changes", nullptr},
       report},
      {{"force", 0, 0, G_OPTION_ARG_NONE, &raw->force,
        "init: replace the -o FILE when it exists", nullptr},
       init},
      {{"progress", 0, 0, G_OPTION_ARG_NONE, &raw->progress,
        "Show progress on standard error even when it is not a terminal", nullptr},
       kReadsLogs},
      {{"no-progress", 0, 0, G_OPTION_ARG_NONE, &raw->no_progress, "Never show progress",
        nullptr},
       kReadsLogs},
      {{"quiet", 'q', 0, G_OPTION_ARG_NONE, &raw->quiet,
        "No progress and no warnings, only errors", nullptr},
       kEveryCommand},
      {{"strict-config", 0, 0, G_OPTION_ARG_NONE, &raw->strict_config,
        "Treat an unknown configuration group or key as an error", nullptr},
       kEveryCommand},
      {{"help", 'h', 0, G_OPTION_ARG_NONE, &raw->help, "Show this help", nullptr}, kEveryCommand},
      {{"version", 0, 0, G_OPTION_ARG_NONE, &raw->version, "Show the version", nullptr},
       kEveryCommand},
  };
}

}  // namespace brindle
