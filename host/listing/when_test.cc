// when_test.cc: the forms of a period's times, read in Europe/Berlin (the
// suite's zone) against a fixed "now", across month ends and the clock
// changes of spring and autumn.
#include "host/listing/when.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// 2026-03-31 12:00:00 CEST, two days after the spring clock change.
constexpr std::time_t kEndOfMarch = 1774951200;

// Each row has its own now, because the clock changes and the leap year need other days than the
// end of March.
struct WhenCase {
  const char *text;
  std::time_t now;
  std::time_t expected;
  const char *why;
};

TEST(When, AcceptedFormsGiveLocalTimes) {
  // The expected values are UTC seconds, so an hour taken from the wrong offset shows up. For 7d,
  // 604800 - 3600 = 601200 seconds come off 1774951200, which leaves 1774350000. The two rows for
  // 1d at the clock changes differ from their now by 82800 and 90000 seconds, 23 and 25 hours.
  const WhenCase cases[] = {
      {"2026-03-01", kEndOfMarch, 1772319600, "a date is its midnight, CET"},
      {"2026-03-29 01:59:59", kEndOfMarch, 1774745999, "the last second before the change"},
      {"2026-03-29 03:30", kEndOfMarch, 1774747800, "seconds may be left out; CEST"},
      {"2026-03-29 02:30", kEndOfMarch, 1774747800, "a skipped moment: mktime's 03:30 CEST"},
      {"2025-12-31 23:59:59", kEndOfMarch, 1767221999, "the last second of a year"},
      {"0d", kEndOfMarch, kEndOfMarch, "nothing back is now"},
      {"7d", kEndOfMarch, 1774350000, "7 days back across the change: 7 x 24 h less 1 h"},
      {"1w", kEndOfMarch, 1774350000, "a week is 7 days"},
      {"1d", 1774778400, 1774695600, "the day of the spring change has 23 hours"},
      {"1d", 1792926000, 1792836000, "the day of the autumn change has 25 hours"},
      {"1m", kEndOfMarch, 1772276400, "31 March less a month: the end of February"},
      {"13m", kEndOfMarch, 1740740400, "the year before, again its February's end"},
      {"1m", 1711879200, 1709204400, "in a leap year February ends on the 29th"},
      {"1m", 1780221600, 1777543200, "31 May less a month: 30 April"},
      {"1m", 1769842800, 1767164400, "January less a month: December of the year before"},
      {"today", kEndOfMarch, 1774908000, "today's midnight, CEST"},
      {"yesterday", kEndOfMarch, 1774821600, "the day before's midnight"},
      {"today", 1774778400, 1774738800, "on the day of the change: its midnight was CET"},
      {"yesterday", 1774778400, 1774652400, "and the day before"},
  };
  for (const WhenCase &c : cases) {
    std::time_t got = 0;
    std::string error;
    EXPECT_TRUE(brindle::parse_when(c.text, c.now, &got, &error)) << c.text << ": " << error;
    EXPECT_EQ(got, c.expected) << c.text << " (" << c.why << ")";
  }
}

TEST(When, OtherFormsAreRefusedWithTheAcceptedOnes) {
  // Some of these fail at different checks than their neighbours: 100001d has an allowed length
  // but exceeds the largest count, while 1000000m is already too long with its eight characters.
  // The entry with a space at its end has a valid date and time and fails on what follows them.
  const char *const refused[] = {
      "", "2026-02-30", "2026-02-29", "2026-13-01", "2026-00-10", "2026-1-01", "26-01-01",
      "2026-01-01 24:00", "2026-01-01 12", "2026-01-01 12:60", "2026-01-01 12:00:60",
      "2026-01-01T12:00", "2026-01-01 12:00 ", "7", "d", "7y", "-7d", "7 d", "+7d", "Today",
      "100001d", "1000000m", "1.5d", "now",
  };
  for (const char *text : refused) {
    // A recognisable start value, to show that a refused text leaves *out untouched.
    std::time_t got = 123;
    std::string error;
    EXPECT_FALSE(brindle::parse_when(text, kEndOfMarch, &got, &error)) << text;
    EXPECT_EQ(got, 123) << text;
    // The whole message is compared, so it has to quote the text as given and list the accepted
    // forms.
    EXPECT_EQ(error, std::string("\"") + text + "\" is not a time; give " + brindle::kWhenForms);
  }
  std::time_t got = 0;
  std::string error;
  // The explicit length 4 keeps the null byte and the x in the string. Without it the literal
  // would end at 7d, which is accepted.
  EXPECT_FALSE(brindle::parse_when(std::string("7d\0x", 4), kEndOfMarch, &got, &error));
}

TEST(When, PeriodLengthsAreTheRelativeFormsOnly) {
  std::time_t got = 0;
  EXPECT_TRUE(brindle::parse_period_length("30d", kEndOfMarch, &got));
  // Thirty days back from 31 March cross the spring change, so the span is an hour short: 2592000
  // - 3600 = 2588400 seconds.
  EXPECT_EQ(kEndOfMarch - got, 30 * 86400 - 3600);
  // Words and dates that parse_when accepts name a moment and not a length, so they fail here.
  EXPECT_FALSE(brindle::parse_period_length("today", kEndOfMarch, &got));
  EXPECT_FALSE(brindle::parse_period_length("2026-03-01", kEndOfMarch, &got));
  EXPECT_EQ(brindle::period_start("7d", kEndOfMarch), 1774350000);
}

TEST(When, NowIsTheClockUnlessTheTestSeamFixesIt) {
  g_setenv("BRINDLE_NOW", "1774951200", TRUE);
  EXPECT_EQ(brindle::host_now(), kEndOfMarch);
  // The value does not begin with a digit, so host_now falls back to the clock, as it does below
  // with the variable unset.
  g_setenv("BRINDLE_NOW", "soon", TRUE);
  // Taken before the calls, so that a reading of the real clock can only be equal or later.
  std::time_t before = std::time(nullptr);
  EXPECT_GE(brindle::host_now(), before);
  // The environment belongs to the whole process, so the fixed time must not stay behind for other
  // tests.
  g_unsetenv("BRINDLE_NOW");
  EXPECT_GE(brindle::host_now(), before);
}

}  // namespace
