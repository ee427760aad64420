// terminal_text_test.cc: escaping log text for the terminal and measuring
// it in columns.
#include "host/text/terminal_text.h"

#include <gtest/gtest.h>

namespace {

using brindle::display_width;
using brindle::fit_columns;
using brindle::terminal_safe;

TEST(TerminalSafe, KeepsPrintableUtf8AndEscapesEverythingElse) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"Plain name", "Plain name"},
      {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},
      {"\x1b[2Jwipe", "\\x1b[2Jwipe"},
      {"tab\there", "tab\\x09here"},
      {"del\x7f", "del\\x7f"},
      {"latin1 \xE9t\xE9", "latin1 \\xe9t\\xe9"},
      {"cut \xE2\x82", "cut \\xe2\\x82"},
      {"c1 \xC2\x9B" "31m", "c1 \\u009b31m"},
  };
  for (const Case &c : cases) EXPECT_EQ(terminal_safe(c.in.c_str()), c.out) << c.in;
  EXPECT_EQ(terminal_safe(nullptr), "(null)");
  // The explicit length makes the NUL data to be escaped; a plain C string would end there.
  EXPECT_EQ(terminal_safe("a\0b", 3), "a\\x00b");
}

TEST(DisplayWidth, CountsCharactersNotBytes) {
  EXPECT_EQ(display_width("abc"), 3u);
  EXPECT_EQ(display_width("J\xC3\xBCrgen"), 6u);
  EXPECT_EQ(display_width("\xE6\x97\xA5\xE6\x9C\xAC"), 4u);  // two wide characters
  EXPECT_EQ(display_width("e\xCC\x81"), 1u);                 // e + combining accent
}

TEST(FitColumns, PadsAndCutsByColumns) {
  EXPECT_EQ(fit_columns("ab", 4, false), "ab  ");
  EXPECT_EQ(fit_columns("ab", 4, true), "  ab");
  EXPECT_EQ(fit_columns("J\xC3\xBCrgen", 8, false), "J\xC3\xBCrgen  ");
  EXPECT_EQ(fit_columns("abcdefgh", 5, false), "abcd~");
  // Eight bytes but four columns, so two characters and the tilde fill the 3.
  EXPECT_EQ(fit_columns("\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC", 3, false), "\xC3\xBC\xC3\xBC~");
  // A wide character that would cross the edge is left out whole.
  EXPECT_EQ(fit_columns("a\xE6\x97\xA5\xE6\x9C\xAC", 4, false), "a\xE6\x97\xA5~");
  // The tilde and the a take two of the 3 columns, so the wide character cannot fit and a filler
  // must make up the width.
  EXPECT_EQ(display_width(fit_columns("a\xE6\x97\xA5\xE6\x9C\xAC", 3, false)), 3u);
}

}  // namespace
