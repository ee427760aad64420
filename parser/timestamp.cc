// timestamp.cc: reads the six decimal fields of a line's time prefix into a
// broken-down local time and converts it with mktime; judges a log's first
// line by its "started" word and the age of its month.
#include "parser/timestamp.h"

#include <cstring>

namespace logscan {
namespace {

// The broken-down time being built; mktime normalises it in place.
struct tm broken_down;
// The time of the first line that is_valid_log is judging.
gint32 log_time = 0;

// Columns of month, day, year, hour, minute and second, in reading order.
constexpr gsize kFieldColumns[] = {2, 5, 8, 15, 18, 21};
// No field begins beyond this column; a line this long holds them all.
constexpr gsize kLastFieldColumn = 21;

constexpr gsize kStartedColumn = 34;
constexpr char kStarted[] = "started";
constexpr gsize kStartedLength = sizeof kStarted - 1;

constexpr std::time_t kLatestTime = 2147483647;

// Digits from `column` on, as many as there are. The value wraps modulo
// 2^32 instead of overflowing; mktime then rejects whatever it becomes.
guint32 read_field(const gchar *line, gsize column) {
  guint32 value = 0;
  for (const gchar *p = line + column; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10u + static_cast<guint32>(*p - '0');
  }
  return value;
}

// Wrapping subtraction, so a wrapped field minus its offset stays defined.
int minus(guint32 value, guint32 offset) { return static_cast<int>(value - offset); }

// mktime is slow where it matters most: with TZ unset, glibc checks the zone
// file with a stat on every call. Lines come in time order, so the calendar
// time of the hour being read is kept, and a time within that hour is its
// start plus the minutes and seconds. The hour is only used when no zone
// transition falls within it or at its edges, so that every local time in it
// names exactly one instant, the one mktime gives. The zone rules are taken
// afresh with every new hour and at the start of every log file, so a
// changed TZ counts from the next hour or file on.
struct HourCache {
  bool filled = false;
  bool usable = false;
  int year = 0, month = 0, day = 0, hour = 0;
  std::time_t start = 0;
  bool used = false;  // the last conversion took its time from here
};
HourCache hour_cache;

bool same_offset(std::time_t t, long offset) {
  struct tm local;
  return localtime_r(&t, &local) != nullptr && local.tm_gmtoff == offset;
}

void fill_hour_cache(const struct tm &wanted) {
  hour_cache.filled = true;
  hour_cache.usable = false;
  hour_cache.year = wanted.tm_year;
  hour_cache.month = wanted.tm_mon;
  hour_cache.day = wanted.tm_mday;
  hour_cache.hour = wanted.tm_hour;
  struct tm probe = {};
  probe.tm_year = wanted.tm_year;
  probe.tm_mon = wanted.tm_mon;
  probe.tm_mday = wanted.tm_mday;
  probe.tm_hour = wanted.tm_hour;
  probe.tm_isdst = -1;
  std::time_t start = std::mktime(&probe);
  if (start == -1) return;
  struct tm local;
  if (localtime_r(&start, &local) == nullptr) return;
  // The hour must exist as written (not normalised) and keep one offset
  // from the second before it to the second after it.
  if (local.tm_year != wanted.tm_year || local.tm_mon != wanted.tm_mon ||
      local.tm_mday != wanted.tm_mday || local.tm_hour != wanted.tm_hour || local.tm_min != 0 ||
      local.tm_sec != 0) {
    return;
  }
  long offset = local.tm_gmtoff;
  if (!same_offset(start - 1, offset) || !same_offset(start + 3599, offset) ||
      !same_offset(start + 3600, offset)) {
    return;
  }
  hour_cache.start = start;
  hour_cache.usable = true;
}

// mktime of `wanted` (with tm_isdst -1), through the hour cache when the
// minutes and seconds stay within the hour.
std::time_t local_to_calendar(struct tm &wanted) {
  bool in_hour = wanted.tm_min >= 0 && wanted.tm_min <= 59 && wanted.tm_sec >= 0 &&
                 wanted.tm_sec <= 60;
  if (!in_hour) return std::mktime(&wanted);
  if (!hour_cache.filled || hour_cache.year != wanted.tm_year ||
      hour_cache.month != wanted.tm_mon || hour_cache.day != wanted.tm_mday ||
      hour_cache.hour != wanted.tm_hour) {
    fill_hour_cache(wanted);
  }
  if (!hour_cache.usable) return std::mktime(&wanted);
  hour_cache.used = true;
  return hour_cache.start + 60 * wanted.tm_min + wanted.tm_sec;
}


// Consecutive lines mostly share their second: the last prefix converted
// and its outcome. Only a prefix whose byte 23 is not a digit is kept, since
// then every field ends within the 24 bytes compared.
struct LastPrefix {
  bool filled = false;
  char bytes[24] = {};
  gint32 time = 0;
  int result = 0;
};
LastPrefix last_prefix;

bool is_digit(gchar c) { return c >= '0' && c <= '9'; }

bool ends_fields(const gchar *line) {
  return strnlen(line, sizeof last_prefix.bytes) == sizeof last_prefix.bytes && !is_digit(line[23]);
}

// Within an hour only the minutes and seconds change: the first 18 bytes
// of the last line whose time came from the hour cache, kept when byte 17
// is not a digit so that the fields before the minutes end within them.
constexpr gsize kMinuteColumn = 18;
struct LastHour {
  bool filled = false;
  char bytes[kMinuteColumn] = {};
};
LastHour last_hour;

// The time of a 24-byte prefix (byte 23 not a digit) in the hour of
// last_hour, when its minutes and seconds are two digits each and within
// the hour: what the full conversion gives, as the hour cache would answer.
bool convert_in_last_hour(const gchar *line, gint32 *out_time, int *result) {
  if (!last_hour.filled || !hour_cache.usable ||
      std::memcmp(line, last_hour.bytes, kMinuteColumn) != 0) {
    return false;
  }
  if (!is_digit(line[18]) || !is_digit(line[19]) || is_digit(line[20]) || !is_digit(line[21]) ||
      !is_digit(line[22])) {
    return false;
  }
  int minutes = (line[18] - '0') * 10 + (line[19] - '0');
  int seconds = (line[21] - '0') * 10 + (line[22] - '0');
  if (minutes > 59 || seconds > 60) return false;
  std::time_t converted = hour_cache.start + 60 * minutes + seconds;
  if (converted < 0 || converted > kLatestTime) {
    *out_time = -1;
    *result = 0;
  } else {
    *out_time = static_cast<gint32>(converted);
    *result = 1;
  }
  return true;
}


int convert_prefix(const gchar *line, gint32 *out_time) {
  // Bytes before the NUL, counted only as far as the last field's column, so
  // a field that begins past the end is never looked at.
  gsize length = strnlen(line, kLastFieldColumn);
  guint32 fields[6];
  for (gsize i = 0; i < 6; ++i) {
    fields[i] = kFieldColumns[i] <= length ? read_field(line, kFieldColumns[i]) : 0;
  }
  broken_down = {};
  broken_down.tm_mon = minus(fields[0], 1);
  broken_down.tm_mday = minus(fields[1], 0);
  broken_down.tm_year = minus(fields[2], 1900);
  broken_down.tm_hour = minus(fields[3], 0);
  broken_down.tm_min = minus(fields[4], 0);
  broken_down.tm_sec = minus(fields[5], 0);
  broken_down.tm_isdst = -1;
  std::time_t converted = local_to_calendar(broken_down);
  if (converted < 0 || converted > kLatestTime) {
    *out_time = -1;
    return 0;
  }
  *out_time = static_cast<gint32>(converted);
  return 1;
}


}  // namespace

int parse_timestamp(const gchar *line, gint32 *out_time) {
  if (line[0] != 'L' || line[1] != ' ') return 0;
  bool keep = ends_fields(line);
  if (keep && last_prefix.filled &&
      std::memcmp(line, last_prefix.bytes, sizeof last_prefix.bytes) == 0) {
    *out_time = last_prefix.time;
    return last_prefix.result;
  }
  int result = 0;
  if (keep && convert_in_last_hour(line, out_time, &result)) {
    // Same hour: remembered as a prefix below like any other.
  } else {
    hour_cache.used = false;
    result = convert_prefix(line, out_time);
    last_hour.filled = false;
    if (hour_cache.used && strnlen(line, kMinuteColumn) == kMinuteColumn &&
        !is_digit(line[kMinuteColumn - 1])) {
      std::memcpy(last_hour.bytes, line, kMinuteColumn);
      last_hour.filled = true;
    }
  }
  if (keep) {
    std::memcpy(last_prefix.bytes, line, sizeof last_prefix.bytes);
    last_prefix.time = *out_time;
    last_prefix.result = result;
    last_prefix.filled = true;
  }
  return result;
}


int is_valid_log_at(const gchar *line, const HostConfig *config, std::time_t now) {
  // A new file: take the zone rules afresh.
  hour_cache.filled = false;
  last_prefix.filled = false;
  last_hour.filled = false;
  if (!parse_timestamp(line, &log_time)) return 0;
  if (strnlen(line, kStartedColumn + kStartedLength) < kStartedColumn + kStartedLength) return 0;
  if (std::memcmp(line + kStartedColumn, kStarted, kStartedLength) != 0) return 0;
  struct tm current_local, log_local;
  std::time_t log_seconds = log_time;
  if (localtime_r(&now, &current_local) == nullptr) return 0;
  if (localtime_r(&log_seconds, &log_local) == nullptr) return 0;
  // How many months the log's month lies back, modulo 12; years are not compared.
  guint32 age = static_cast<guint32>((current_local.tm_mon - log_local.tm_mon + 12) % 12);
  return age > config->max_log_age_months ? 0 : 1;
}

int is_valid_log(const gchar *line, const HostConfig *config) {
  return is_valid_log_at(line, config, std::time(nullptr));
}

}  // namespace logscan
