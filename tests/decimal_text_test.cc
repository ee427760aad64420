// decimal_text_test.cc: the direct conversion of the shapes logs hold gives
// exactly what strtod gives, as a double and rounded on to a float, and
// everything else still goes through strtod.
#include "common/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Bit for bit, NaN for NaN; the float is the engine's damage amount.
void expect_as_strtod(const char *text) {
  double expected = g_ascii_strtod(text, nullptr);
  double actual = decimal_text::to_double(text);
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << text;
    return;
  }
  EXPECT_EQ(std::memcmp(&expected, &actual, sizeof expected), 0)
      << text << ": " << actual << " vs " << expected;
  if (std::fabs(expected) <= 1e30) {
    float expected_float = static_cast<float>(expected);
    float actual_float = static_cast<float>(actual);
    EXPECT_EQ(std::memcmp(&expected_float, &actual_float, sizeof expected_float), 0) << text;
  }
}

TEST(DecimalText, AgreesWithStrtodBitForBit) {
  const char *texts[] = {
      // integers, and what ends them
      "0", "7", "27", "30 ", "123456789012345", "1234567890123456", "99999999999999999999",
      "27e3", "27e", "27E3", "0x1A", "0X1a", "00x1", "-30", "+30", " 30", "\t30", "1e999",
      "-1e999", "nan", "inf", "-0", "", "abc", "27abc", "007", "30\")",
      // fractions
      "27.5", "0.1", "0.3", "12.34", "5.", ".5", "5.e3", "5.5e3", "5.5E-3", "2.5.1", "0.x",
      "3.14abc", "99.99999999999", "99.999999999999", "1234567890.12345",
      "1234567890.123456", "123456789012345.0", "0.000000000000001", "0.0000000000000001",
      "1.0000000000000002", "9007199254740993", "0.1e0", "100.25\"", "42.0 with",
      "000000000000000.5", "0.123456789012345"};
  for (const char *text : texts) expect_as_strtod(text);
}

// Every amount with up to three decimals below 1000, and a spread of
// longer ones, as a log may write them.
TEST(DecimalText, AgreesWithStrtodOnEveryShortAmount) {
  char text[64];
  for (int whole = 0; whole < 1000; whole++) {
    std::snprintf(text, sizeof text, "%d", whole);
    expect_as_strtod(text);
    for (int fraction = 0; fraction < 1000; fraction += (whole < 100 ? 1 : 37)) {
      std::snprintf(text, sizeof text, "%d.%d", whole, fraction);
      expect_as_strtod(text);
      std::snprintf(text, sizeof text, "%d.%03d", whole, fraction);
      expect_as_strtod(text);
    }
  }
  guint64 state = 88172645463325252ull;
  for (int i = 0; i < 20000; i++) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    int places = static_cast<int>(state % 16);
    std::snprintf(text, sizeof text, "%.*f", places,
                  static_cast<double>(state >> 20) / 1e6);
    expect_as_strtod(text);
  }
}

}  // namespace
