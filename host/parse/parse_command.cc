// parse_command.cc: `brindle parse`, how logscan reads log lines.
#include "host/parse/parse_command.h"

#include "host/observe/platform_ids.h"
#include "host/platform/error_stream.h"
#include "host/report/report_output.h"

#include <ctime>

#include "host/platform/plugin_loader.h"
#include "host/report/event_names.h"
#include "host/text/terminal_text.h"
#include "host/text/text_format.h"

namespace brindle {

namespace {

std::string quoted(const char *text, size_t length) {
  return "\"" + terminal_safe(text, length) + "\"";
}

// A null field gives (none) without quotes, so it cannot be confused with an empty string, which
// gives "".
std::string quoted(const char *text) {
  return text == nullptr ? "(none)" : quoted(text, std::char_traits<char>::length(text));
}

std::string describe_time(ParseTimestampFn parse_timestamp, const std::string &line,
                          HostConfig *config) {
  // Tells the two failures apart: G_MININT32 still in place afterwards means the parser wrote
  // nothing, as for a line without "L ". Any other value was written on rejection, such as -1 for
  // the year in "L 06/15/26 - 12:00:00: ". Neither can be a time from 1970 to 2038.
  const gint32 untouched = G_MININT32;
  gint32 calendar = untouched;
  if (parse_timestamp(line.c_str(), &calendar, config) != 0) {
    std::time_t t = calendar;
    struct tm local;
    // The "?" is shown when localtime_r cannot convert the time; the seconds are still printed.
    char text[64] = "?";
    if (localtime_r(&t, &local) != nullptr) {
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &local);
    }
    return format_text("%s (%d calendar seconds)", text, calendar);
  }
  if (calendar == untouched) return "none: the line does not begin with \"L \"";
  return format_text("rejected: the prefix gives no time from 1970 to 2038 (%d)", calendar);
}

}  // namespace

// On failure *functions may be partly filled: the first-line exports are bound before parse_player
// is looked up. Use it only after true.
bool bind_parser_functions(GModule *logscan, ParserFunctions *functions, std::string *error) {
  if (!bind_first_line_parser(logscan, functions, error)) return false;
  gpointer parse_player = plugin_symbol(logscan, "parse_player", error);
  if (parse_player == nullptr) return false;
  functions->parse_player = reinterpret_cast<ParsePlayerFn>(parse_player);
  return true;
}

LineInspector::LineInspector(const ParserFunctions &functions, HostConfig *config)
    : functions_(functions), config_(config), copy_(g_string_sized_new(32)) {
  // Every slot needs a string before the first line is read, since describe() looks at all of them
  // for a rejected line. 32 is only the starting capacity; a GString grows as needed.
  for (GString *&token : event_.tokens) token = g_string_sized_new(32);
}

LineInspector::~LineInspector() {
  for (GString *token : event_.tokens) g_string_free(token, TRUE);
  g_string_free(copy_, TRUE);
}

// parse_player cuts the token it splits, so it works on a copy and the
// token itself is shown as the parser left it.
std::string LineInspector::players_of(guint32 index) {
  const GString *token = event_.tokens[index];
  g_string_assign(copy_, "");
  // Copies by length, so a NUL byte inside the token does not cut the copy short.
  g_string_append_len(copy_, token->str, static_cast<gssize>(token->len));
  PlayerRef ref{};
  // An empty result means the token is no player, so describe() can call this for each token,
  // "killed " included, and append whatever comes back.
  if (functions_.parse_player(copy_, &ref, config_) == 0) return "";
  if (platform_ids_ && apply_platform_ids(copy_, &ref)) {
    return "  player: name " + quoted(ref.name) + ", team " + quoted(ref.team) + ", user " +
           quoted(ref.aux_id) + ", id " + quoted(ref.id) +
           (ref.id == ref.name ? " (no account: known by name)" : "");
  }
  // Compares pointers, not text: the note is for a reference whose id is the name field itself. An
  // account id that merely reads the same as the name does not get it.
  return "  player: name " + quoted(ref.name) + ", team " + quoted(ref.team);
}

// The line without its end-of-line bytes, escaped for the terminal.
std::string shown_line(const char *line) {
  // Built from a C string, so the text shown ends at the first NUL byte.
  std::string shown = line;
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
  return terminal_safe(shown.data(), shown.size());
}

// Order matters here: read_line() fills event_ and sets the dialect's last rule, and the code,
// rule and token parts below report that state. The time and first-line parts then ask the parser
// again, each with the line the dialect gives for that purpose.
std::string LineInspector::describe(const std::string &line, unsigned number) {
  std::string out = format_text("line %u: ", number) + shown_line(line.c_str()) + "\n";

  // The record is reused from line to line and a rejected line does not set the count, so the last
  // line's count must not linger.
  event_.token_count = 0;
  const gchar *read = line.c_str();
  // Saved inside the callback because a dialect rule may change event_.code after logscan returns.
  // A Source "attacked" line, for example, leaves logscan as 20 and ends up as 36.
  gint32 logscan_code = 0;
  int result = dialect_.read_line(line.c_str(), &event_, [&](const gchar *as, ParsedEvent *e) {
    read = as;
    int parsed = functions_.parse_line(as, e, config_);
    logscan_code = e->code;
    return parsed;
  });
  // A pointer comparison: the same pointer means logscan got the line as it stands. Otherwise the
  // text behind it must still exist here, after read_line() has returned.
  if (read != line.c_str()) out += "  read as " + shown_line(read) + "\n";
  const char *name = event_code_name(event_.code);
  out += format_text("  result  %d (%s)\n", result,
                     result != 0 ? "cut and classified" : "rejected");
  out += format_text("  code    %d %s\n", event_.code,
                     name != nullptr ? name : "(no such event code)");
  if (dialect_.last_rule() != DialectRule::kNone) {
    const char *was = event_code_name(logscan_code);
    out += format_text("  rule    %s (log_dialect = source; logscan's code %d %s)\n",
                       dialect_rule_name(dialect_.last_rule()), logscan_code,
                       was != nullptr ? was : "(no such event code)");
  }
  // A rejected line leaves token_count unset; the tokens it did read are
  // still shown, since they tell where the reading stopped.
  guint32 shown_tokens = PARSED_EVENT_TOKENS;
  if (result != 0) {
    // Prints the count as the parser gave it; only the loop bound is held to the size of the
    // array.
    out += format_text("  tokens  %u\n", event_.token_count);
    shown_tokens = event_.token_count < PARSED_EVENT_TOKENS ? event_.token_count
                                                            : PARSED_EVENT_TOKENS;
  } else {
    out += "  tokens  none counted\n";
  }
  for (guint32 i = 0; i < shown_tokens; i++) {
    const GString *token = event_.tokens[i];
    // Empty slots are noise for a rejected line, but in an accepted one an empty token holds a
    // position and is shown. Indexes are never renumbered, so gaps stay visible.
    if (result == 0 && token->len == 0) continue;
    out += format_text("  [%u] ", i) + quoted(token->str, token->len) +
           format_text(" (%zu bytes)", static_cast<size_t>(token->len)) + players_of(i) + "\n";
  }
  // Not always the line itself: with partial logs on, a byte-order mark before "L " does not hide
  // the time.
  std::string timed = dialect_.timestamp_line_for(line.c_str());
  out += "  time    " + describe_time(functions_.parse_timestamp, timed, config_) + "\n";
  bool opens_log = functions_.is_valid_log(dialect_.first_line_for(line.c_str()), config_) != 0;
  if (opens_log) {
    out += "  as a file's first line: accepted\n";
    return out;
  }
  // Why, in the words of brindle check; the line's bytes stand for the
  // file's first bytes.
  FirstLineVerdict verdict =
      explain_first_line(functions_, line.c_str(), dialect_.options().partial_logs,
                         line.substr(0, 512), config_, std::time(nullptr));
  out += std::string("  as a file's first line: rejected: ") + skip_reason_name(verdict.reason) +
         ": " + terminal_safe(verdict.detail.data(), verdict.detail.size()) + "\n";
  if (!verdict.hint.empty()) {
    out += "    hint: " + terminal_safe(verdict.hint.data(), verdict.hint.size()) + "\n";
  }
  return out;
}

std::string describe_stream(LineInspector *inspector, FILE *input) {
  std::string out;
  std::string line;
  unsigned number = 0;
  // An int, so that EOF stays distinct from the byte 0xFF.
  int c;
  while ((c = std::fgetc(input)) != EOF) {
    line += static_cast<char>(c);
    if (c == '\n') {
      out += inspector->describe(line, ++number);
      line.clear();
    }
  }
  // Only a last line without a line break is left over; input that ends in '\n' adds no empty
  // line, and empty input gives no text.
  if (!line.empty()) out += inspector->describe(line, ++number);
  return out;
}

}  // namespace brindle

namespace brindle {

int run_parse_command(Session *session) {
  ParserFunctions functions;
  std::string error;
  if (!bind_parser_functions(session->modules.logscan, &functions, &error)) {
    report_error("the log parser lacks an export: %s", error.c_str());
    return kExitUsage;
  }
  // The inspector keeps its own copy of the functions, so they must be bound before it is made.
  // Both settings below must be in place before the first describe().
  LineInspector inspector(functions, &session->config);
  inspector.show_platform_ids(session->settings.platform_ids);
  inspector.use_dialect(dialect_options(session->settings));
  const Options &options = session->options;
  // The whole report is collected first and written once, so with standard input nothing appears
  // until the input ends.
  std::string out;
  if (options.parse_lines.empty()) {
    out = describe_stream(&inspector, stdin);
  } else {
    // Lines from the command line are numbered from 1, like those of a stream, but usually carry
    // no '\n'; describe() takes both.
    unsigned number = 0;
    for (const std::string &line : options.parse_lines) out += inspector.describe(line, ++number);
  }
  if (!write_report(out, options.output_path, &error)) {
    report_error("%s", error.c_str());
    return kExitNoReport;
  }
  return kExitReport;
}

}  // namespace brindle
