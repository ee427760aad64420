// when.cc: reading the times of a period.
#include "host/listing/when.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>

namespace brindle {

// parse_when ends its error message with this text, so it has to change together with the forms
// that absolute, relative and midnight serve.
const char *const kWhenForms =
    "YYYY-MM-DD, \"YYYY-MM-DD HH:MM[:SS]\" (local time), Nd, Nw or Nm (days, weeks or "
    "calendar months back), today or yesterday";

namespace {

// The month indexes the table directly, so callers bring it into 0..11 first. 2000 is a leap year,
// 1900 and 2026 are not.
int days_in_month(int year, int month) {  // month 0..11, year as in struct tm + 1900
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 1 && leap ? 29 : kDays[month];
}

// Reads exactly `digits` ASCII digits at *p into *value and moves past them.
bool digits_at(const char **p, int digits, int *value) {
  int v = 0;
  for (int i = 0; i < digits; i++) {
    // The terminating null is not a digit, so a text that is too short stops here before anything
    // behind its end is read. *p and *value are then still unchanged.
    if (!g_ascii_isdigit((*p)[i])) return false;
    v = v * 10 + ((*p)[i] - '0');
  }
  *p += digits;
  *value = v;
  return true;
}

// mktime of a local broken-down time whose daylight-saving flag the zone's
// rules decide. False when the result cannot be represented.
bool local_time(struct tm fields, std::time_t *out) {
  // Fields that come from localtime_r carry the flag of now. Kept, it would put a result on the
  // other side of a clock change off by an hour.
  fields.tm_isdst = -1;
  std::time_t t = std::mktime(&fields);
  if (t == static_cast<std::time_t>(-1)) return false;
  *out = t;
  return true;
}

bool absolute(const char *text, std::time_t *out) {
  struct tm fields{};
  const char *p = text;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Each step runs only if the ones before it matched, so nothing behind the terminating null is
  // read.
  if (!digits_at(&p, 4, &year) || *p++ != '-' || !digits_at(&p, 2, &month) || *p++ != '-' ||
      !digits_at(&p, 2, &day)) {
    return false;
  }
  // A space commits the text to at least HH:MM. Without one, the clock fields stay 0, which is
  // midnight.
  if (*p == ' ') {
    p++;
    if (!digits_at(&p, 2, &hour) || *p++ != ':' || !digits_at(&p, 2, &minute)) return false;
    if (*p == ':') {
      p++;
      if (!digits_at(&p, 2, &second)) return false;
    }
  }
  // The ranges are checked here because mktime would not refuse them: it would turn 30 February
  // into a day in March.
  if (*p != '\0' || year < 1900 || month < 1 || month > 12 || day < 1 ||
      day > days_in_month(year, month - 1) || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return local_time(fields, out);
}

// N followed by d, w or m; N at most 100000 (no overflow in struct tm).
bool relative(const char *text, std::time_t now, std::time_t *out) {
  size_t length = std::strlen(text);
  // Six digits and a unit at most, so count stays below 1000000 in the loop and cannot overflow
  // before the limit is tested.
  if (length < 2 || length > 7) return false;
  int count = 0;
  for (size_t i = 0; i + 1 < length; i++) {
    if (!g_ascii_isdigit(text[i])) return false;
    count = count * 10 + (text[i] - '0');
  }
  if (count > 100000) return false;
  struct tm fields{};
  if (localtime_r(&now, &fields) == nullptr) return false;
  switch (text[length - 1]) {
    case 'd':
      // The day may fall to zero or below; mktime carries it into earlier months. Taking off
      // calendar days and not 86400 seconds each keeps the clock time across a clock change.
      fields.tm_mday -= count;
      break;
    case 'w':
      fields.tm_mday -= 7 * count;
      break;
    case 'm': {
      // Months are counted as one number from 1900, so the year's borrow comes out of the
      // division. January 2026 less 1 is 126 * 12 + 0 - 1 = 1511, which is year 125, month 11:
      // December 2025.
      int months = fields.tm_year * 12 + fields.tm_mon - count;
      // Integer division rounds towards zero, so a negative count is rounded down by hand to keep
      // the month in 0..11: -1 gives year -1, month 11.
      fields.tm_year = months >= 0 ? months / 12 : -((-months + 11) / 12);
      fields.tm_mon = months - fields.tm_year * 12;
      // Cut back before mktime sees it, or 31 February would run on into March.
      int last = days_in_month(fields.tm_year + 1900, fields.tm_mon);
      if (fields.tm_mday > last) fields.tm_mday = last;
      break;
    }
    default:
      return false;
  }
  return local_time(fields, out);
}

bool midnight(std::time_t now, int days_back, std::time_t *out) {
  struct tm fields{};
  if (localtime_r(&now, &fields) == nullptr) return false;
  fields.tm_mday -= days_back;
  fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
  return local_time(fields, out);
}

}  // namespace

bool parse_when(const std::string &text, std::time_t now, std::time_t *out,
                std::string *error) {
  const char *t = text.c_str();
  // The size check refuses a text with a null byte inside, which the C functions would read only
  // up to that byte. Ten characters is the length of a bare date, and relative takes at most
  // seven, so no text could fit both.
  bool ok = text.size() == std::strlen(t) &&
            (std::strcmp(t, "today") == 0       ? midnight(now, 0, out)
             : std::strcmp(t, "yesterday") == 0 ? midnight(now, 1, out)
             : g_ascii_isdigit(t[0]) && std::strlen(t) >= 10 ? absolute(t, out)
                                                             : relative(t, now, out));
  if (!ok) *error = "\"" + text + "\" is not a time; give " + kWhenForms;
  return ok;
}

bool parse_period_length(const std::string &text, std::time_t now, std::time_t *out) {
  return text.size() == std::strlen(text.c_str()) && relative(text.c_str(), now, out);
}

std::time_t period_start(const std::string &length, std::time_t moment) {
  std::time_t start = moment;
  // A length that cannot be read gives the moment itself, a period of no extent.
  if (!parse_period_length(length, moment, &start)) return moment;
  return start;
}

std::time_t host_now() {
  const char *text = std::getenv("BRINDLE_NOW");
  if (text != nullptr && g_ascii_isdigit(text[0])) {
    // g_ascii_strtoull returns its largest value on overflow, so a number that is too long fails
    // the limit below and the real clock is used.
    guint64 seconds = g_ascii_strtoull(text, nullptr, 10);
    if (seconds <= G_MAXINT32) return static_cast<std::time_t>(seconds);
  }
  return std::time(nullptr);
}

}  // namespace brindle
