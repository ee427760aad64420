// datagram_test.cc: the forms of a log datagram, and why one is dropped.
#include "host/listen/datagram.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

// Runs read_datagram over a table of datagrams, each with the secret configured for it, and
// secret_matches over a few byte strings. The accepted rows compare the text handed back, the
// dropped rows compare the reason. Both tests build their input in memory, so no socket is
// involved.
constexpr char kLine[] = "L 11/03/2025 - 19:30:00: World triggered \"Round_Start\"\n";

TEST(Datagram, FormsAndDropsWithAndWithoutASecret) {
  const std::string line = kLine;
  // Four bytes that start a well-formed datagram; most rows add a type and text after them.
  const std::string h = "\xFF\xFF\xFF\xFF";
  struct Case {
    // A std::string, because some rows hold a NUL in the middle and the full size has to reach
    // read_datagram.
    std::string datagram;
    std::string secret;
    bool accepted;
    Drop reason;          // when dropped
    std::string text;     // when accepted
  } cases[] = {
      {h + "R" + line + '\0', "", true, Drop::kCount, line},
      {h + "R" + line, "", true, Drop::kCount, line},
      {h + "R" + line + '\0' + "after the NUL", "", true, Drop::kCount, line},
      {h + "log " + line + '\0', "", true, Drop::kCount, line},
      {h + "S" + "4711" + line + '\0', "4711", true, Drop::kCount, line},
      {h + "S" + "L " + line, "L ", true, Drop::kCount, line},
      {h + "R" + line + line, "", true, Drop::kCount, line + line},
      {"", "", false, Drop::kTooShort, ""},
      {h, "", false, Drop::kTooShort, ""},
      {h + "lo", "", false, Drop::kTooShort, ""},
      {"\xFF\xFF\xFF\xFE" "R" + line, "", false, Drop::kWrongHeader, ""},
      {"RL 11/03", "", false, Drop::kWrongHeader, ""},
      {h + "X" + line, "", false, Drop::kUnknownType, ""},
      {h + "r" + line, "", false, Drop::kUnknownType, ""},
      {h + "lx", "", false, Drop::kUnknownType, ""},
      {h + "logs" + line, "", false, Drop::kUnknownType, ""},
      {h + "R", "", false, Drop::kNotLogText, ""},
      {h + "R" + '\0' + line, "", false, Drop::kNotLogText, ""},
      {h + "Rhello\n", "", false, Drop::kNotLogText, ""},
      {h + "RL", "", false, Drop::kNotLogText, ""},
      {h + "log rcon from somewhere\n", "", false, Drop::kNotLogText, ""},
      {h + "S" + "4711" + line, "", false, Drop::kWrongSecret, ""},
      {h + "S" + "4712" + line, "4711", false, Drop::kWrongSecret, ""},
      {h + "S" + "471" + line, "4711", false, Drop::kWrongSecret, ""},
      {h + "S" + "47111" + line, "4711", false, Drop::kWrongSecret, ""},
      {h + "S" + "47", "4711", false, Drop::kWrongSecret, ""},
      {h + "S" + "4711hello\n", "4711", false, Drop::kWrongSecret, ""},
      {h + "R" + line, "4711", false, Drop::kMissingSecret, ""},
      {h + "log " + line, "4711", false, Drop::kMissingSecret, ""},
  };
  // The secret is matched as a prefix, then "L " must follow: with "4711" configured, "47111L ..."
  // passes the prefix but leaves "1L", so it is a wrong secret.
  for (const Case &c : cases) {
    DatagramText got = read_datagram(c.datagram.data(), c.datagram.size(), c.secret);
    // The assertion stops the test here, as text and reason are only meaningful on their own side
    // of the outcome.
    ASSERT_EQ(got.accepted, c.accepted) << c.datagram;
    if (c.accepted) {
      // Built from pointer and length, so a length running past the NUL would show up as a
      // difference.
      EXPECT_EQ(std::string(got.text, got.length), c.text) << c.datagram;
    } else {
      // Compared through drop_key so that a failure prints words instead of enum numbers.
      EXPECT_EQ(drop_key(got.reason), std::string(drop_key(c.reason))) << c.datagram;
    }
  }
}

TEST(Datagram, SecretComparesEveryByteOfTheConfiguredOne) {
  // Bytes after the secret do not count, since the log text follows it directly in a datagram.
  EXPECT_TRUE(secret_matches("abcdef", 6, "abc"));
  EXPECT_TRUE(secret_matches("", 0, ""));
  // Two bytes given for a three-byte secret: too short to match, although both agree.
  EXPECT_FALSE(secret_matches("ab", 2, "abc"));
  EXPECT_FALSE(secret_matches("xbc", 3, "abc"));
  EXPECT_FALSE(secret_matches("abx", 3, "abc"));
  // The difference sits after a NUL, which a C string comparison would never reach.
  EXPECT_FALSE(secret_matches("a\0c", 3, std::string("a\0d", 3)));
}

}  // namespace
}  // namespace brindle
