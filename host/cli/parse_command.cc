// parse_command.cc: `brindle parse`, how logscan reads log lines.
#include "host/cli/parse_command.h"

#include "host/cli/commands.h"
#include "host/platform/error_stream.h"
#include "host/report/report_output.h"

#include <cstdarg>
#include <ctime>

#include "host/report/event_names.h"
#include "host/platform/plugin_loader.h"
#include "host/report/terminal_text.h"
#include "host/report/tree_text.h"

namespace brindle {

namespace {

// The caller gives the length, so a token is shown to the end of its GString and not just to its
// first NUL byte.
std::string quoted(const char *text, size_t length) {
  return "\"" + terminal_safe(text, length) + "\"";
}

// A null pointer prints as (none) without quotes, which keeps it apart from an empty string,
// printed as "".
std::string quoted(const char *text) {
  return text == nullptr ? "(none)" : quoted(text, std::char_traits<char>::length(text));
}

// parse_timestamp answers in two ways, its return value and what it writes to calendar. A non-zero
// return gives a time, shown in the local zone. On zero, the sentinel tells a line that was never
// read as a timestamp from one whose prefix was read and refused.
std::string describe_time(ParseTimestampFn parse_timestamp, const std::string &line,
                          HostConfig *config) {
  const gint32 untouched = G_MININT32;
  gint32 calendar = untouched;
  if (parse_timestamp(line.c_str(), &calendar, config) != 0) {
    std::time_t t = calendar;
    struct tm local;
    char text[64] = "?";
    if (localtime_r(&t, &local) != nullptr) {
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &local);
    }
    return format("%s (%d calendar seconds)", text, calendar);
  }
  // This works only because calendar began at G_MININT32: if it still holds that, the parser wrote
  // nothing. If the parser wrote, say, -1 and returned 0, the next line prints "(-1)".
  if (calendar == untouched) return "none: the line does not begin with \"L \"";
  return format("rejected: the prefix gives no time from 1970 to 2038 (%d)", calendar);
}

}  // namespace

// Each lookup runs only if the one before it succeeded, so *error keeps the message of the first
// missing symbol and testing the last pointer covers all four. *functions is written only once
// everything is found.
bool bind_parser_functions(GModule *logscan, ParserFunctions *functions, std::string *error) {
  gpointer parse_line = plugin_symbol(logscan, "parse_line", error);
  gpointer parse_player = parse_line ? plugin_symbol(logscan, "parse_player", error) : nullptr;
  gpointer parse_timestamp =
      parse_player ? plugin_symbol(logscan, "parse_timestamp", error) : nullptr;
  gpointer is_valid_log = parse_timestamp ? plugin_symbol(logscan, "is_valid_log", error) : nullptr;
  if (is_valid_log == nullptr) return false;
  functions->parse_line = reinterpret_cast<ParseLineFn>(parse_line);
  functions->parse_player = reinterpret_cast<ParsePlayerFn>(parse_player);
  functions->parse_timestamp = reinterpret_cast<ParseTimestampFn>(parse_timestamp);
  functions->is_valid_log = reinterpret_cast<IsValidLogFn>(is_valid_log);
  return true;
}

// The inspector owns the token strings and copy_, and reuses them from line to line; 32 is just a
// starting capacity, since a GString grows. config is only borrowed and must outlive the
// inspector.
LineInspector::LineInspector(const ParserFunctions &functions, HostConfig *config)
    : functions_(functions), config_(config), copy_(g_string_sized_new(32)) {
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
  // Appending by length keeps bytes after a NUL, where g_string_assign on the token would stop.
  g_string_append_len(copy_, token->str, static_cast<gssize>(token->len));
  // Zeroed first, so a name or team that parse_player leaves alone reaches quoted() as null.
  PlayerRef ref{};
  if (functions_.parse_player(copy_, &ref, config_) == 0) return "";
  return "  player: name " + quoted(ref.name) + ", team " + quoted(ref.team);
}

std::string LineInspector::describe(const std::string &line, unsigned number) {
  // Line endings are stripped from this copy only; the parser functions below get the line as it
  // came, with its newline if it had one.
  std::string shown = line;
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
  std::string out = format("line %u: ", number) + terminal_safe(shown.data(), shown.size()) + "\n";

  event_.token_count = 0;
  int result = functions_.parse_line(line.c_str(), &event_, config_);
  const char *name = event_code_name(event_.code);
  out += format("  result  %d (%s)\n", result, result != 0 ? "cut and classified" : "rejected");
  out += format("  code    %d %s\n", event_.code, name != nullptr ? name : "(no such event code)");
  // A rejected line leaves token_count unset; the tokens it did read are
  // still shown, since they tell where the reading stopped.
  guint32 shown_tokens = PARSED_EVENT_TOKENS;
  if (result != 0) {
    out += format("  tokens  %u\n", event_.token_count);
    // The count is printed as the parser gave it, but the loop must stay inside event_.tokens, so
    // a larger count shows just the slots that exist.
    shown_tokens = event_.token_count < PARSED_EVENT_TOKENS ? event_.token_count
                                                            : PARSED_EVENT_TOKENS;
  } else {
    out += "  tokens  none counted\n";
  }
  for (guint32 i = 0; i < shown_tokens; i++) {
    const GString *token = event_.tokens[i];
    // In an accepted line an empty token is a real one and is listed with 0 bytes; after a
    // rejection it is only an unused slot.
    if (result == 0 && token->len == 0) continue;
    out += format("  [%u] ", i) + quoted(token->str, token->len) +
           format(" (%zu bytes)", static_cast<size_t>(token->len)) + players_of(i) + "\n";
  }
  out += "  time    " + describe_time(functions_.parse_timestamp, line, config_) + "\n";
  // Asked whatever parse_line answered, so the two verdicts stand side by side and may differ.
  bool opens_log = functions_.is_valid_log(line.c_str(), config_) != 0;
  out += format("  as a file's first line: %s\n", opens_log ? "accepted" : "rejected");
  return out;
}

std::string describe_stream(LineInspector *inspector, FILE *input) {
  std::string out;
  std::string line;
  unsigned number = 0;
  // An int, because in a char the byte 0xFF could not be told from EOF.
  int c;
  while ((c = std::fgetc(input)) != EOF) {
    line += static_cast<char>(c);
    if (c == '\n') {
      out += inspector->describe(line, ++number);
      line.clear();
    }
  }
  // A last line without a newline is still described; empty input gives empty text.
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
  LineInspector inspector(functions, &session->config);
  const Options &options = session->options;
  std::string out;
  if (options.parse_lines.empty()) {
    out = describe_stream(&inspector, stdin);
  } else {
    unsigned number = 0;
    // Lines from the command line are numbered from 1 like those of stdin, but carry no newline
    // unless the argument itself has one.
    for (const std::string &line : options.parse_lines) out += inspector.describe(line, ++number);
  }
  if (!write_report(out, options.output_path, &error)) {
    report_error("%s", error.c_str());
    return kExitNoReport;
  }
  return kExitReport;
}

}  // namespace brindle
