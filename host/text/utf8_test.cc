// utf8_test.cc: which byte sequences count as one UTF-8 character.
#include "host/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8SequenceLength, AcceptsWellFormedAndRejectsTheRest) {
  struct Case {
    std::string bytes;
    size_t length;
    gunichar code_point;
  };
  const Case cases[] = {
      {"A", 1, 'A'},
      {"\xC3\xA9", 2, 0xE9},              // é
      {"\xE2\x82\xAC", 3, 0x20AC},        // €
      {"\xF0\x9F\x98\x80", 4, 0x1F600},   // emoji
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},  // the last code point
      {"\x80", 0, 0},                     // stray continuation byte
      {"\xC3", 0, 0},                     // truncated at the end
      {"\xC3" "A", 0, 0},                 // continuation missing
      {"\xC0\xAF", 0, 0},                 // overlong '/'
      {"\xE0\x80\xAF", 0, 0},             // overlong, three bytes
      {"\xED\xA0\x80", 0, 0},             // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},         // above U+10FFFF
      {"\xFF", 0, 0},
  };
  for (const Case &c : cases) {
    gunichar code_point = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(c.bytes.data());
    EXPECT_EQ(brindle::utf8_sequence_length(bytes, c.bytes.size(), &code_point), c.length)
        << testing::PrintToString(c.bytes);
    if (c.length != 0) {
      EXPECT_EQ(code_point, c.code_point);
    }
  }
}

TEST(Utf8SequenceLength, NeverReadsPastTheGivenLength) {
  // A full sequence in memory, but only two of its bytes are the caller's.
  const unsigned char bytes[] = {0xE2, 0x82, 0xAC};
  gunichar code_point = 0;
  EXPECT_EQ(brindle::utf8_sequence_length(bytes, 2, &code_point), 0u);
  EXPECT_EQ(brindle::utf8_sequence_length(bytes, 0, &code_point), 0u);
}

TEST(ToValidUtf8, KeepsSequencesAndReplacesEachStrayByte) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const std::string replacement = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},
      {"a\xFF" "b", "a" + replacement + "b"},
      {"\xC3", replacement},                            // truncated at the end
      {"\xE2\x82" "x", replacement + replacement + "x"},  // each byte on its own
      {"\xED\xA0\x80", replacement + replacement + replacement},
      {std::string("a\0b", 3), std::string("a\0b", 3)},  // NUL is valid UTF-8
  };
  for (const Case &c : cases) {
    EXPECT_EQ(brindle::to_valid_utf8(c.bytes.data(), c.bytes.size()), c.expected)
        << testing::PrintToString(c.bytes);
  }
  EXPECT_EQ(brindle::to_valid_utf8(nullptr, 4), "");
  // Only `length` bytes are read: the cut sequence is not completed.
  EXPECT_EQ(brindle::to_valid_utf8("\xE2\x82\xAC", 2), replacement + replacement);
}

}  // namespace
