// first_line.cc: the reasons and hints for a rejected first line.
#include "host/check/first_line.h"

#include <cstring>

#include "host/observe/log_dialect.h"
#include "host/platform/plugin_loader.h"

namespace brindle {

namespace {

// Shown at most, of a first line quoted in a hint.
constexpr size_t kShownBytes = 80;

const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// tm_mon runs from 0 to 11 and tm_year counts from 1900, so 11 and 126 give "December 2026".
std::string month_of(const struct tm &t) {
  return std::string(kMonths[t.tm_mon]) + " " + std::to_string(t.tm_year + 1900);
}

// The line without its end-of-line bytes, cut at kShownBytes.
std::string shown(const char *line) {
  size_t length = std::strcspn(line, "\r\n");
  return std::string(line, length < kShownBytes ? length : kShownBytes);
}

// Tries the line with the bound parse_line and keeps only whether it was recognised. The event
// gets freshly allocated token strings for the call, freed afterwards whatever the result.
bool is_log_line(const FirstLineParser &parser, const char *line, const HostConfig *config) {
  ParsedEvent event{};
  for (GString *&token : event.tokens) token = g_string_sized_new(32);
  int result = parser.parse_line(line, &event, const_cast<HostConfig *>(config));
  for (GString *token : event.tokens) g_string_free(token, TRUE);
  return result != 0;
}

std::string too_old_detail(gint32 log_time, const HostConfig *config, std::time_t now) {
  std::time_t log_seconds = log_time;
  struct tm log_local, today;
  // If either time cannot be converted, the text gives only the limit, since there are no months
  // to compare.
  if (localtime_r(&log_seconds, &log_local) == nullptr || localtime_r(&now, &today) == nullptr) {
    return "older than max_log_age_months " + std::to_string(config->max_log_age_months);
  }
  // Adding 12 keeps the remainder from going negative: a log of November (10) seen in February (1)
  // gives (1 - 10 + 12) % 12 = 3. A log thirteen months old gives 1.
  int back = (today.tm_mon - log_local.tm_mon + 12) % 12;
  return "the log is of " + month_of(log_local) + ", today is in " + month_of(today) + ": " +
         std::to_string(back) + (back == 1 ? " month" : " months") + " back, more than " +
         "max_log_age_months " + std::to_string(config->max_log_age_months) +
         " (the age is counted in months within a year; years are not compared)";
}

}  // namespace

bool bind_first_line_parser(GModule *logscan, FirstLineParser *parser, std::string *error) {
  // Each lookup runs only if the one before it succeeded, so the null test on parse_line covers
  // all three, and *parser is left untouched on failure.
  gpointer is_valid_log = plugin_symbol(logscan, "is_valid_log", error);
  gpointer parse_timestamp =
      is_valid_log ? plugin_symbol(logscan, "parse_timestamp", error) : nullptr;
  gpointer parse_line = parse_timestamp ? plugin_symbol(logscan, "parse_line", error) : nullptr;
  if (parse_line == nullptr) return false;
  parser->is_valid_log = reinterpret_cast<IsValidLogFn>(is_valid_log);
  parser->parse_timestamp = reinterpret_cast<ParseTimestampFn>(parse_timestamp);
  parser->parse_line = reinterpret_cast<ParseLineFn>(parse_line);
  return true;
}

// The order of the tests matters: UTF-16 text in Latin letters is full of NUL bytes and would be
// called binary if the byte scan came first. An empty result means there is no hint.
std::string hint_from_bytes(const std::string &head) {
  auto starts = [&](const char *bytes) { return head.compare(0, std::strlen(bytes), bytes) == 0; };
  if (starts("\xEF\xBB\xBF")) return "the file begins with a UTF-8 byte-order mark (EF BB BF)";
  if (starts("\xFF\xFE")) return "the file is UTF-16, little-endian (it begins with FF FE)";
  if (starts("\xFE\xFF")) return "the file is UTF-16, big-endian (it begins with FE FF)";
  if (head.size() >= 4 && head[0] == 'L' && head[1] == '\0' && head[2] == ' ' && head[3] == '\0') {
    return "the file looks like UTF-16, little-endian, without a byte-order mark";
  }
  if (head.size() >= 4 && head[0] == '\0' && head[1] == 'L' && head[2] == '\0' && head[3] == ' ') {
    return "the file looks like UTF-16, big-endian, without a byte-order mark";
  }
  size_t control = 0;
  for (char c : head) {
    // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20 without
    // this cast.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == 0) return "the file looks binary: it holds NUL bytes near its start";
    if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F) control++;
  }
  // More than one byte in eight: in a head of 64 bytes, 8 control bytes give no hint and 9 do.
  if (control * 8 > head.size()) {
    return "the file looks binary: many control bytes near its start";
  }
  return "";
}

// Expects a line that is_valid_log has already rejected and narrows down the cause: first the
// time, then the age, and what is left is reported as a wrong start line.
FirstLineVerdict explain_rejected_first_line(const FirstLineParser &parser, const char *line,
                                             const std::string &head, const HostConfig *config,
                                             std::time_t now) {
  FirstLineVerdict verdict;
  HostConfig *mutable_config = const_cast<HostConfig *>(config);
  // Tells two failures of parse_timestamp apart: if log_time still holds this value afterwards, no
  // time was stored, and the detail speaks of a missing prefix instead of a time out of range.
  const gint32 untouched = G_MININT32;
  gint32 log_time = untouched;
  if (parser.parse_timestamp(line, &log_time, mutable_config) == 0) {
    verdict.reason = SkipReason::kBadTime;
    verdict.detail = log_time == untouched
                         ? "the first line does not begin with \"L \" and a time such as "
                           "\"L 12/24/2026 - 07:30:00: \""
                         : "the time prefix of the first line gives no time from 1970 to 2038";
    verdict.hint = hint_from_bytes(head);
    return verdict;
  }
  // A copy with the age limit at its maximum, so the caller's settings stay as they are. A line
  // that is valid under it was rejected for its age alone.
  HostConfig any_age = *config;
  any_age.max_log_age_months = G_MAXUINT32;
  if (parser.is_valid_log(line, &any_age) != 0) {
    verdict.reason = SkipReason::kTooOld;
    verdict.detail = too_old_detail(log_time, config, now);
    return verdict;
  }
  verdict.reason = SkipReason::kNotLogStart;
  verdict.detail = "the first line is not a log's start line (\"Log file started\" after the "
                   "time prefix)";
  if (is_log_line(parser, line, config)) {
    verdict.hint = "the first line is a log line but not a log's start line: " + shown(line);
  } else {
    verdict.hint = hint_from_bytes(head);
  }
  return verdict;
}

const char kPartialLogsHint[] = "accept_partial_logs = true reads logs that start mid-match";

FirstLineVerdict explain_first_line(const FirstLineParser &parser, const char *line,
                                    bool partial_logs, const std::string &head,
                                    const HostConfig *config, std::time_t now) {
  std::string buffer;
  const char *read = first_line_as_read(line, partial_logs, &buffer);
  FirstLineVerdict verdict = explain_rejected_first_line(parser, read, head, config, now);
  if (!partial_logs) {
    read = first_line_as_read(line, true, &buffer);
    // The same line is tried again as a partial log, but with the caller's own settings, so the
    // age limit still applies and the hint is added only if the option would get the line
    // accepted.
    if (parser.is_valid_log(read, const_cast<HostConfig *>(config)) != 0) {
      verdict.hint += (verdict.hint.empty() ? "" : "; ") + std::string(kPartialLogsHint);
    }
  }
  return verdict;
}

}  // namespace brindle
