// options.cc: the brindle command line, read with GLib's option parser.
#include "host/options.h"

#include <glib.h>

#include <cstring>
#include <memory>

namespace brindle {

namespace {

// Turns argv into an Options value in two stages: GLib fills a Raw with plain C strings, then
// parse_options checks them and copies them over. Options that were not given stay null in Raw,
// which leaves the defaults for format and top in place. Positional arguments are sorted out last,
// either as the parse command with its lines or as a single log directory. The help text is built
// before parsing, so it is there even when parsing fails.
struct Raw {
  gchar *config = nullptr;
  gchar *format = nullptr;
  gchar *output = nullptr;
  gchar *top = nullptr;
  gchar *plugin_dir = nullptr;
  gboolean help = FALSE;
  gboolean version = FALSE;
  gchar **rest = nullptr;

  // Frees the strings on every return path of parse_options, the error returns included; g_free
  // and g_strfreev accept null for options not given.
  ~Raw() {
    g_free(config);
    g_free(format);
    g_free(output);
    g_free(top);
    g_free(plugin_dir);
    g_strfreev(rest);
  }
};

// Copies the text and leaves the original to Raw, which still frees it; null becomes an empty
// string.
std::string take(gchar *text) { return text != nullptr ? text : ""; }

// --top is read as text so that a negative or oversized count is refused
// instead of wrapping.
bool read_top(const gchar *text, unsigned *top, std::string *error) {
  guint64 value = 0;
  // The upper bound is G_MAXUINT, so the cast below loses nothing: 99999999999 is refused where a
  // 32-bit unsigned would have wrapped. Empty text and trailing letters are refused too.
  if (text[0] == '-' || !g_ascii_string_to_unsigned(text, 10, 0, G_MAXUINT, &value, nullptr)) {
    *error = std::string("--top: \"") + text + "\" is not a count of rows (0 for all)";
    return false;
  }
  *top = static_cast<unsigned>(value);
  return true;
}

}  // namespace

bool parse_options(int argc, char **argv, Options *options, std::string *error) {
  Raw raw;
  const GOptionEntry entries[] = {
      {"config", 'c', 0, G_OPTION_ARG_FILENAME, &raw.config,
       "Read the configuration from FILE (a GLib key file)", "FILE"},
      {"format", 'f', 0, G_OPTION_ARG_STRING, &raw.format, "Report format: text (default) or json",
       "text|json"},
      {"output", 'o', 0, G_OPTION_ARG_FILENAME, &raw.output,
       "Write the report to FILE instead of standard output", "FILE"},
      {"top", 0, 0, G_OPTION_ARG_STRING, &raw.top, "Rows per table of the text report (default 20, 0 for all)",
       "N"},
      {"plugin-dir", 0, 0, G_OPTION_ARG_FILENAME, &raw.plugin_dir,
       "Load liblogscan.so, libtallier.so and libranker.so from DIR", "DIR"},
      {"help", 'h', 0, G_OPTION_ARG_NONE, &raw.help, "Show this help", nullptr},
      {"version", 0, 0, G_OPTION_ARG_NONE, &raw.version, "Show the version", nullptr},
      {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &raw.rest, nullptr, nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};

  GOptionContext *context = g_option_context_new("[LOG_DIR] | parse [LINE...]");
  // GLib's own --help prints and exits the process; with it off, --help just sets raw.help and the
  // caller decides.
  g_option_context_set_help_enabled(context, FALSE);
  g_option_context_add_main_entries(context, entries, nullptr);
  g_option_context_set_summary(
      context,
      "Reads every log file of LOG_DIR (default: log_dir of the configuration) and prints\n"
      "the players' statistics.\n\n"
      "\"brindle parse [LINE...]\" shows how each log line (standard input when none is\n"
      "given) is read: result, event code, tokens, players and time.");
  g_option_context_set_description(
      context, "Exit status: 0 report written; 1 no statistics or report not written;\n"
               "2 usage, configuration or plug-in error.");

  // The help is made before parsing, which is where GLib would take the
  // program's name from argv.
  g_set_prgname("brindle");
  gchar *help = g_option_context_get_help(context, TRUE, nullptr);
  options->help_text = help;
  g_free(help);

  // GLib's parser takes a copy of argv that it may rearrange.
  gchar **args = g_new0(gchar *, argc + 1);
  // The extra zeroed element from g_new0 stays as the null terminator that the parser and
  // g_strfreev rely on.
  for (int i = 0; i < argc; i++) args[i] = g_strdup(argv[i]);
  GError *failure = nullptr;
  // May shorten args as it consumes options, so the array is passed by address and freed through
  // the updated pointer. The values in raw are separate copies and outlive it.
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
  // Help and version do not cut the checks short: --help with --format xml still returns false.
  options->show_help = raw.help != FALSE;
  options->show_version = raw.version != FALSE;
  if (raw.format != nullptr) {
    if (std::strcmp(raw.format, "text") == 0) {
      options->format = ReportFormat::kText;
    } else if (std::strcmp(raw.format, "json") == 0) {
      options->format = ReportFormat::kJson;
    } else {
      *error = std::string("--format: \"") + raw.format + "\" is neither text nor json";
      return false;
    }
  }
  // Without --top the preset count stays; 0 is accepted and means all rows.
  if (raw.top != nullptr && !read_top(raw.top, &options->top, error)) return false;

  std::vector<std::string> rest;
  for (gchar **it = raw.rest; it != nullptr && *it != nullptr; it++) rest.push_back(*it);
  // The word counts as the command only in first place, so "logs parse" is refused as two
  // directories. A directory of that name can be given as ./parse.
  if (!rest.empty() && rest[0] == "parse") {
    options->parse_command = true;
    options->parse_lines.assign(rest.begin() + 1, rest.end());
  } else if (rest.size() > 1) {
    *error = "more than one LOG_DIR given: \"" + rest[0] + "\", \"" + rest[1] + "\"";
    return false;
  } else if (rest.size() == 1) {
    options->log_dir = rest[0];
  }
  return true;
}

}  // namespace brindle
