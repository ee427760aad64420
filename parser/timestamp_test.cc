// timestamp_test.cc: time prefixes as calendar times in Europe/Berlin, and
// the acceptance of a log by its first line.
#include "parser/timestamp.h"

#include "parser/parser_test_util.h"

namespace logscan_test {
namespace {

using namespace std::string_literals;

// What out_time holds before the call; it stays so when the line does not
// begin with "L ".
constexpr gint32 kUntouched = 777;

struct TimeCase {
  const char *what;
  std::string line;
  int result;
  gint32 time;
};

void PrintTo(const TimeCase &c, std::ostream *os) { *os << c.what; }

class TimestampTest : public BerlinTime, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimestampTest, Converts) {
  const TimeCase &c = GetParam();
  ExactLine line(c.line);
  gint32 out_time = kUntouched;
  EXPECT_EQ(::parse_timestamp(line.c_str(), &out_time, nullptr), c.result);
  EXPECT_EQ(out_time, c.time);
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, TimestampTest,
    ::testing::Values(
        TimeCase{"summer time", "L 06/15/2026 - 12:00:00: World\n", 1, 1781517600},
        TimeCase{"the prefix alone", "L 06/15/2026 - 12:00:00: ", 1, 1781517600},
        TimeCase{"the last second of 32 bits", "L 01/19/2038 - 04:14:07: x", 1, 2147483647},
        TimeCase{"one second later", "L 01/19/2038 - 04:14:08: x", 0, -1},
        TimeCase{"the epoch", "L 01/01/1970 - 01:00:00: x", 1, 0},
        TimeCase{"one second before the epoch", "L 01/01/1970 - 00:59:59: x", 0, -1},
        TimeCase{"month 13 is January of the next year", "L 13/15/2026 - 12:00:00: ", 1,
                 1800010800},
        TimeCase{"month 00 is December of the year before", "L 00/15/2026 - 12:00:00: ", 1,
                 1765796400},
        TimeCase{"day 00 is the last day of the month before", "L 06/00/2026 - 12:00:00: ", 1,
                 1780221600},
        TimeCase{"second 60 is the next minute", "L 06/15/2026 - 11:59:60: ", 1, 1781517600},
        TimeCase{"two-digit year lies before 1970", "L 06/15/26 - 12:00:00: x", 0, -1},
        TimeCase{"a digit separator runs the year on", "L 06/15/20261- 12:00:00: ", 0, -1},
        TimeCase{"fields without digits", "L xx/xx/xxxx - xx:xx:xx: x", 0, -1},
        TimeCase{"64 KiB of digits wrap without overflow", "L " + std::string(65536, '9'), 0,
                 -1}));

INSTANTIATE_TEST_SUITE_P(
    NotALogLine, TimestampTest,
    ::testing::Values(TimeCase{"lower-case l", "l 06/15/2026 - 12:00:00: x", 0, kUntouched},
                      TimeCase{"L and a tab", "L\t06/15/2026 - 12:00:00: x", 0, kUntouched},
                      TimeCase{"empty line", "", 0, kUntouched},
                      TimeCase{"L alone", "L", 0, kUntouched},
                      TimeCase{"a NUL after L", "L\0 06/15/2026 - 12:00:00: x"s, 0, kUntouched}));

// A line that ends before column 23: the fields beyond its end count as
// fields without digits (0), and nothing past the NUL is read.
INSTANTIATE_TEST_SUITE_P(
    ShortLines, TimestampTest,
    ::testing::Values(TimeCase{"L and space: every field 0", "L ", 0, -1},
                      TimeCase{"date only: midnight", "L 06/15/2026", 1, 1781474400},
                      TimeCase{"no second field", "L 06/15/2026 - 12:03", 1, 1781517780},
                      TimeCase{"second field at the NUL", "L 06/15/2026 - 12:03:", 1, 1781517780},
                      TimeCase{"cut inside the month", "L 0", 0, -1},
                      TimeCase{"a NUL inside the prefix", "L 06/15/2026 - 12\0:03:00: x"s, 1,
                               1781517600}));

// Log acceptance. `now` lies in March 2026 unless a case says otherwise.
struct AgeCase {
  const char *what;
  std::time_t now;
  std::string first_line;
  guint32 max_age;
  int result;
};

void PrintTo(const AgeCase &c, std::ostream *os) { *os << c.what; }

class LogAgeTest : public BerlinTime, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(LogAgeTest, Judges) {
  const AgeCase &c = GetParam();
  HostConfig config{};
  config.max_log_age_months = c.max_age;
  ExactLine line(c.first_line);
  EXPECT_EQ(logscan::is_valid_log_at(line.c_str(), &config, c.now), c.result);
}

const std::time_t kMarch = 1773572400;  // 2026-03-15 12:00:00 CET
const std::string kStarted = "Log file started (file \"x.log\")\n";

std::string first(const char *date) { return std::string("L ") + date + " - 12:00:00: " + kStarted; }

INSTANTIATE_TEST_SUITE_P(
    MonthArithmetic, LogAgeTest,
    ::testing::Values(
        AgeCase{"two back", kMarch, first("01/15/2026"), 2, 1},
        AgeCase{"one back", kMarch, first("02/15/2026"), 2, 1},
        AgeCase{"this month", kMarch, first("03/15/2026"), 2, 1},
        AgeCase{"three back", kMarch, first("12/15/2025"), 2, 0},
        AgeCase{"next month is eleven back", kMarch, first("04/15/2026"), 2, 0},
        AgeCase{"next month, max 11", kMarch, first("04/15/2026"), 11, 1},
        AgeCase{"next month, max 10", kMarch, first("04/15/2026"), 10, 0},
        AgeCase{"a year back, max 0", kMarch, first("03/01/2025"), 0, 1},
        AgeCase{"nine years back, max 0", kMarch, first("03/31/2017"), 0, 1},
        AgeCase{"the largest max accepts all", kMarch, first("04/15/2026"), 0xffffffffu, 1},
        AgeCase{"log month in local time, not UTC", kMarch,
                "L 03/01/2026 - 00:30:00: " + kStarted, 0, 1},
        AgeCase{"current month in local time, not UTC",
                1774996200,  // 2026-04-01 00:30:00 CEST, still March in UTC
                first("03/15/2026"), 0, 0},
        AgeCase{"a normalised month 13 counts as January", kMarch, first("13/15/2025"), 2, 1}));

INSTANTIATE_TEST_SUITE_P(
    FirstLine, LogAgeTest,
    ::testing::Values(
        AgeCase{"started at column 33", kMarch, "L 03/15/2026 - 12:00:00: Log filestarted (x)\n",
                11, 0},
        AgeCase{"Started in capitals", kMarch, "L 03/15/2026 - 12:00:00: Log file Started (x)\n",
                11, 0},
        AgeCase{"exactly 41 bytes", kMarch, "L 03/15/2026 - 12:00:00: Log file started", 11, 1},
        AgeCase{"40 bytes", kMarch, "L 03/15/2026 - 12:00:00: Log file starte", 11, 0},
        AgeCase{"ends inside the prefix", kMarch, "L 03/15/2026 - 12", 11, 0},
        AgeCase{"a NUL before started", kMarch,
                "L 03/15/2026 - 12:00:00: Log\0file started (x)\n"s, 11, 0},
        AgeCase{"no L", kMarch, "X 03/15/2026 - 12:00:00: Log file started (x)\n", 11, 0},
        AgeCase{"time out of range", kMarch, "L 03/15/2039 - 12:00:00: Log file started (x)\n",
                11, 0}));

// The exported function against the clock: first lines built from today.
class IsValidLogNow : public BerlinTime {
 protected:
  int judge(std::time_t t, guint32 max_age) {
    HostConfig config{};
    config.max_log_age_months = max_age;
    ExactLine line(testing_support::log_start(t));
    return ::is_valid_log(line.c_str(), &config);
  }
  // Noon of the 15th, `months` away from the current month (mktime
  // normalises the month).
  std::time_t months_from_now(int months, int years = 0) {
    std::time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return local_time(local.tm_year + 1900 + years, local.tm_mon + 1 + months, 15);
  }
};

TEST_F(IsValidLogNow, CurrentMonthIsAcceptedWithMaxZero) {
  EXPECT_EQ(judge(std::time(nullptr), 0), 1);
  EXPECT_EQ(judge(months_from_now(0, -1), 0), 1);
}

TEST_F(IsValidLogNow, MonthsBackAgainstTheMaximum) {
  EXPECT_EQ(judge(months_from_now(-1), 1), 1);
  EXPECT_EQ(judge(months_from_now(-1), 0), 0);
  EXPECT_EQ(judge(months_from_now(-3), 3), 1);
  EXPECT_EQ(judge(months_from_now(-3), 2), 0);
}

TEST_F(IsValidLogNow, NextMonthIsElevenBack) {
  EXPECT_EQ(judge(months_from_now(1), 11), 1);
  EXPECT_EQ(judge(months_from_now(1), 10), 0);
}

TEST_F(IsValidLogNow, WithoutStartedIsRejected) {
  HostConfig config{};
  config.max_log_age_months = 11;
  ExactLine line(testing_support::line(std::time(nullptr), "Log file closed"));
  EXPECT_EQ(::is_valid_log(line.c_str(), &config), 0);
}

}  // namespace
}  // namespace logscan_test

namespace logscan_test {
namespace {

// Lines come in time order and the conversion reuses the hour it last
// converted; across zone transitions, odd offsets and a changed TZ every
// time must still be exactly what mktime gives.
TEST(TimestampZones, AgreesWithMktimeAroundTransitions) {
  struct Zone {
    const char *tz;
    int year, month, day;
  };
  const Zone zones[] = {{"Europe/Berlin", 2026, 3, 29},      {"Europe/Berlin", 2026, 10, 25},
                        {"America/New_York", 2026, 3, 8},    {"America/New_York", 2026, 11, 1},
                        {"Australia/Lord_Howe", 2026, 4, 5}, {"Australia/Lord_Howe", 2026, 10, 4},
                        {"Asia/Kolkata", 2026, 6, 15},       {"UTC", 2038, 1, 19}};
  const char *saved = std::getenv("TZ");
  std::string saved_tz = saved ? saved : "";
  for (const Zone &zone : zones) {
    setenv("TZ", zone.tz, 1);
    tzset();
    for (int hour = 0; hour < 5; ++hour) {
      for (int minute = 0; minute < 60; minute += 7) {
        for (int second : {0, 1, 59, 60}) {
          char text[64];
          std::snprintf(text, sizeof text, "L %02d/%02d/%04d - %02d:%02d:%02d: x", zone.month,
                        zone.day, zone.year, hour, minute, second);
          gint32 parsed = 0;
          int result = ::parse_timestamp(text, &parsed, nullptr);
          struct tm fields {};
          fields.tm_year = zone.year - 1900;
          fields.tm_mon = zone.month - 1;
          fields.tm_mday = zone.day;
          fields.tm_hour = hour;
          fields.tm_min = minute;
          fields.tm_sec = second;
          fields.tm_isdst = -1;
          std::time_t expected = std::mktime(&fields);
          if (expected < 0 || expected > 2147483647) expected = -1;
          EXPECT_EQ(parsed, static_cast<gint32>(expected)) << zone.tz << " " << text;
          EXPECT_EQ(result, expected == -1 ? 0 : 1) << zone.tz << " " << text;
        }
      }
    }
  }
  // A changed zone counts from the next log file on: the same hour is then
  // another instant.
  const char *line = "L 06/15/2026 - 12:30:00: x";
  const char *first_line = "L 06/15/2026 - 12:00:00: Log file started (x)";
  HostConfig config{};
  config.max_log_age_months = 11;
  gint32 in_utc = 0, in_kolkata = 0;
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(::is_valid_log(first_line, &config), 1);
  ::parse_timestamp(line, &in_utc, nullptr);
  setenv("TZ", "Asia/Kolkata", 1);
  tzset();
  EXPECT_EQ(::is_valid_log(first_line, &config), 1);
  ::parse_timestamp(line, &in_kolkata, nullptr);
  EXPECT_EQ(in_utc - in_kolkata, 19800);
  if (saved) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  // As a new file would, so that the tests after this one convert in the
  // restored zone when they share the process.
  EXPECT_EQ(::is_valid_log(first_line, &config), 1);
}

}  // namespace
}  // namespace logscan_test

namespace logscan_test {
namespace {

// Consecutive lines of one second share their conversion; a seconds field
// that runs on into column 23 and beyond is read whole every time.
TEST_F(BerlinTime, RepeatedPrefixesAndRunOnFields) {
  const std::time_t noon = local_time(2026, 6, 15, 12, 0, 0);
  struct Step {
    const char *line;
    std::time_t expected;
  };
  const Step steps[] = {
      {"L 06/15/2026 - 12:00:05: a", noon + 5},
      {"L 06/15/2026 - 12:00:05: b", noon + 5},
      {"L 06/15/2026 - 12:00:0012 x", noon + 12},
      {"L 06/15/2026 - 12:00:0013 x", noon + 13},
      {"L 06/15/2026 - 12:00:05: c", noon + 5},
      // Later in the same hour, also with fields that are not two digits
      // or that run out of the hour.
      {"L 06/15/2026 - 12:07:09: d", noon + 429},
      {"L 06/15/2026 - 12:59:60: e", noon + 3600},
      {"L 06/15/2026 - 12:61:00: f", noon + 3660},
      {"L 06/15/2026 - 12:07:0x: g", noon + 420},
      {"L 06/15/2026 - 12:7:09:: h", noon + 429},
      {"L 06/15/2026 - 12:08:09: i", noon + 489},
  };
  for (const Step &step : steps) {
    gint32 out = 0;
    EXPECT_EQ(::parse_timestamp(step.line, &out, nullptr), 1) << step.line;
    EXPECT_EQ(out, static_cast<gint32>(step.expected)) << step.line;
  }
}

}  // namespace
}  // namespace logscan_test
