// decimal_text_test.cc: the direct conversion of plain digit runs gives
// exactly what strtod gives, and everything else still goes through strtod.
#include "common/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TEST(DecimalText, AgreesWithStrtodBitForBit) {
  const char *texts[] = {"0",     "7",         "27",       "30 ",      "123456789012345",
                         "1234567890123456",     "99999999999999999999", "27.5", "27e3",
                         "27e",   "0x1A",      "-30",      "+30",      " 30",     "\t30",
                         "1e999", "-1e999",    "nan",      "inf",      "-0",      "",
                         "abc",   "27abc",     ".5",       "5.",       "007",     "30\")"};
  for (const char *text : texts) {
    double expected = g_ascii_strtod(text, nullptr);
    double actual = decimal_text::to_double(text);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(actual)) << text;
    } else {
      EXPECT_EQ(std::memcmp(&expected, &actual, sizeof expected), 0)
          << text << ": " << actual << " vs " << expected;
    }
  }
}

}  // namespace
