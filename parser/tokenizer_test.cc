// tokenizer_test.cc: line shapes, token kinds, escapes and the failures of
// parse_line, through the export of liblogscan.so.
#include "parser/tokenizer.h"

#include "parser/parser_test_util.h"

namespace logscan_test {
namespace {

using namespace std::string_literals;
using testing_support::EventRecord;

// token_count as EventRecord leaves it before any parse.
constexpr guint32 kUntouchedCount = 0xdeadu;

// One line and what parse_line should leave in the event for it. EVENT_NONE has two causes, told
// apart by the result: the line was rejected (0), or its deciding token matched nothing (1).
struct CutCase {
  const char *what;
  std::string line;
  int result;
  gint32 code;
  guint32 token_count;  // kUntouchedCount when the line is rejected
  // Tokens finished before a failure stay in the event and the failing one is emptied, so a
  // rejected line can still expect {"Ann"}.
  std::vector<std::string> tokens;
};

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// CutCase. A failure then names the case.
void PrintTo(const CutCase &c, std::ostream *os) { *os << c.what; }

class CutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTest, CutsLine) {
  const CutCase &c = GetParam();
  // Fresh for each case: kUntouchedCount can only survive to the check below if parse_line did not
  // write token_count.
  EventRecord record;
  EXPECT_EQ(cut(record, c.line), c.result);
  EXPECT_EQ(record.event.code, c.code);
  EXPECT_EQ(record.event.token_count, c.token_count);
  EXPECT_EQ(all_tokens(record.event), ten(c.tokens));
}

const std::string P = kPrefix;

// The byte at column 25 decides which token is classified: a quote means token 1, 'T' token 2,
// anything else token 0. In the kill line that is "killed " with its trailing space, because an
// unquoted run goes on up to the quote. The twelve-token line stops at the loop limit, so 10 and
// 11 are never read. The NUL case needs the s suffix, or its literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CutTest,
    ::testing::Values(
        CutCase{"player line of six tokens",
                P + "\"P1<1>\" w1 \"P2<2>\" w2 \"W\" (x)\n", 1, EVENT_NONE, 6,
                {"P1<1>", "w1 ", "P2<2>", "w2 ", "W", "(x)"}},
        CutCase{"kill line, CR LF", P + "\"Ann<Red>\" killed \"Bob<Blue>\" with \"rocket\"\r\n",
                1, EVENT_KILL, 5, {"Ann<Red>", "killed ", "Bob<Blue>", "with ", "rocket"}},
        CutCase{"team line", P + "Team \"Red\" wins (score \"3\")\n", 1, EVENT_TEAM_W, 4,
                {"Team ", "Red", "wins ", "(score \"3\")"}},
        CutCase{"plain line", P + "Started map \"de_dust\" (CRC \"1\")\n", 1, EVENT_MAP_START,
                3, {"Started map ", "de_dust", "(CRC \"1\")"}},
        CutCase{"no line end", P + "World", 1, EVENT_ROUND_MARKER, 1, {"World"}},
        CutCase{"space at column 25 makes a plain line of a quoted token",
                P + " \"World\" triggered\n", 1, EVENT_ROUND_MARKER, 2, {"World", "triggered"}},
        CutCase{"T after spaces is no team line", P + "  Team \"x\" wins\n", 1, EVENT_NONE, 3,
                {"Team ", "x", "wins"}},
        CutCase{"twelve tokens give ten", P + "a\"1\"\"2\"\"3\"\"4\"\"5\"\"6\"\"7\"\"8\"\"9\"\"10\"\"11\"",
                1, EVENT_NONE, 10, {"a", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        CutCase{"only spaces are skipped, tabs stay", P + "x \t\"q\"\t y\n", 1, EVENT_NONE, 3,
                {"x \t", "q", "\t y"}},
        CutCase{"empty quoted token counts", P + "\"\" \"\"", 1, EVENT_NONE, 2, {"", ""}},
        CutCase{"bytes pass unchanged", P + "\xff\xfe \x80\"\xc3\x28\"\n", 1, EVENT_NONE, 2,
                {"\xff\xfe \x80", "\xc3\x28"}},
        CutCase{"a NUL ends the line", P + "Word\0 \"more\"\n"s, 1, EVENT_ROUND_MARKER, 1,
                {"Word"}},
        CutCase{"a CR ends the line", P + "Word\r\"more\"\n", 1, EVENT_ROUND_MARKER, 1,
                {"Word"}}));

// A parenthesised token takes in quotes and further parentheses up to the line end, and only its
// last byte is tested: (a "b" (c) passes, (a) b fails. Here token 0 has already classified the
// line by then, so the result stays 1 and the count covers the finished tokens.
INSTANTIATE_TEST_SUITE_P(
    TokenKinds, CutTest,
    ::testing::Values(
        CutCase{"unquoted stops before a quote", P + "ab c\"d\"", 1, EVENT_NONE, 2,
                {"ab c", "d"}},
        CutCase{"unquoted stops before a parenthesis", P + "Word(rest x)\n", 1,
                EVENT_ROUND_MARKER, 2,
                {"Word", "(rest x)"}},
        CutCase{"a closing parenthesis does not stop unquoted", P + "a)b c\n", 1, EVENT_NONE,
                1, {"a)b c"}},
        CutCase{"parenthesised runs to the line end", P + "x (a \"b\" (c)\r\n", 1, EVENT_NONE,
                2, {"x ", "(a \"b\" (c)"}},
        CutCase{"parenthesised without its ')' is dropped", P + "x \"y\" (a) b\n", 1,
                EVENT_NONE, 2, {"x ", "y"}},
        CutCase{"parenthesised of one byte is dropped", P + "x (", 1, EVENT_NONE, 1, {"x "}},
        CutCase{"parenthesised ')' alone", P + "x ()", 1, EVENT_NONE, 2, {"x ", "()"}},
        CutCase{"spaces before the line end read no token", P + "x \"y\"   \n", 1, EVENT_NONE,
                2, {"x ", "y"}}));

INSTANTIATE_TEST_SUITE_P(
    Escapes, CutTest,
    ::testing::Values(
        CutCase{"backslash 1 keeps a quote", P + "\"a\\1\"b\" k\n", 1, EVENT_KILL, 2,
                {"a\"b", "k"}},
        CutCase{"backslash 0, 2, 3 append the next byte",
                P + "\"\\0\\\\2x\\3\n\" k", 1, EVENT_KILL, 2, {"\\x\n", "k"}},
        CutCase{"backslash 3 keeps a CR", P + "\"a\\3\rb\" k", 1, EVENT_KILL, 2,
                {"a\rb", "k"}},
        CutCase{"backslash 4 stays as two bytes", P + "\"a\\4b\" k", 1, EVENT_KILL, 2,
                {"a\\4b", "k"}},
        CutCase{"backslash then quote ends the token", P + "\"a\\\" k", 1, EVENT_KILL, 2,
                {"a\\", "k"}},
        CutCase{"backslash 9 does not escape", P + "\"a\\9\" k", 1, EVENT_KILL, 2,
                {"a\\9", "k"}},
        CutCase{"escape into a NUL is unterminated, late token", P + "x \"a\\2", 1, EVENT_NONE,
                1, {"x "}},
        CutCase{"backslash digit before a NUL is unterminated, late token", P + "x \"a\\1", 1,
                EVENT_NONE, 1, {"x "}}));

// Two stages reject. is_clean_prefix refuses a line end in columns 0 to 24 before any token is
// read; the 20-byte line fails there, its NUL being at column 20. cut_body refuses a line whose
// tokens run out or fail before the needed count is reached.
INSTANTIATE_TEST_SUITE_P(
    Rejected, CutTest,
    ::testing::Values(
        CutCase{"20-byte line", "L 06/15/2026 - 12:00", 0, EVENT_NONE, kUntouchedCount, {}},
        CutCase{"empty line", "", 0, EVENT_NONE, kUntouchedCount, {}},
        CutCase{"prefix and LF only", P + "\n", 0, EVENT_NONE, kUntouchedCount, {}},
        CutCase{"prefix only", P, 0, EVENT_NONE, kUntouchedCount, {}},
        CutCase{"prefix and spaces", P + "    \r\n", 0, EVENT_NONE, kUntouchedCount, {}},
        CutCase{"LF inside the prefix", "L 06/15/2026\n- 12:00:00: World\n", 0, EVENT_NONE,
                kUntouchedCount, {}},
        CutCase{"CR at column 24", "L 06/15/2026 - 12:00:00:\rWorld\n", 0, EVENT_NONE,
                kUntouchedCount, {}},
        CutCase{"NUL inside the prefix", "L 06/15/2026 - 12\0:00:00: World\n"s, 0, EVENT_NONE,
                kUntouchedCount, {}},
        CutCase{"player line without a verb", P + "\"Ann<Red>\"\n", 0, EVENT_NONE,
                kUntouchedCount, {"Ann<Red>"}},
        CutCase{"player line with an unterminated player", P + "\"Ann<Red> killed\n", 0,
                EVENT_NONE, kUntouchedCount, {}},
        CutCase{"player line whose token 0 ends in an escaped NUL", P + "\"Ann\\2", 0,
                EVENT_NONE, kUntouchedCount, {}},
        CutCase{"player line whose verb is unterminated", P + "\"Ann\" \"killed\n", 0,
                EVENT_NONE, kUntouchedCount, {"Ann"}},
        CutCase{"player line whose verb is unclosed parenthesised", P + "\"Ann\" (killed\n", 0,
                EVENT_NONE, kUntouchedCount, {"Ann"}},
        CutCase{"team line with two tokens", P + "Team \"Red\"\n", 0, EVENT_NONE,
                kUntouchedCount, {"Team ", "Red"}},
        CutCase{"team line whose third token is unterminated", P + "Team \"Red\" \"wins", 0,
                EVENT_NONE, kUntouchedCount, {"Team ", "Red"}},
        CutCase{"plain line of an unclosed parenthesised token", P + "(World\n", 0,
                EVENT_NONE, kUntouchedCount, {}}));

// The second line has two of the three tokens a team line needs, so cut_body returns before it
// stores token_count, while parse_line has already reset the code. The count therefore describes
// the line only after a result of 1.
TEST(ParseLine, RejectedLineKeepsEarlierCountAndClearsCode) {
  EventRecord record;
  ASSERT_EQ(cut(record, kPrefix + "Team \"Red\" wins \"a\" \"b\"\n"), 1);
  ASSERT_EQ(record.event.code, EVENT_TEAM_W);
  ASSERT_EQ(record.event.token_count, 5u);
  EXPECT_EQ(cut(record, kPrefix + "Team \"Blue\"\n"), 0);
  EXPECT_EQ(record.event.code, EVENT_NONE);
  EXPECT_EQ(record.event.token_count, 5u);
  EXPECT_EQ(all_tokens(record.event), ten({"Team ", "Blue"}));
}

// Stale text could show in two places: behind a shorter token, as nn<Red> after A, and in tokens 3
// and 4, which the second line does not reach.
TEST(ParseLine, LongerEarlierLineNeverShowsThrough) {
  EventRecord record;
  ASSERT_EQ(cut(record, kPrefix + "\"Ann<Red>\" killed \"Bob<Blue>\" with \"rocket\"\n"), 1);
  ASSERT_EQ(cut(record, kPrefix + "\"A\" k \"B\"\n"), 1);
  EXPECT_EQ(record.event.token_count, 3u);
  EXPECT_EQ(all_tokens(record.event), ten({"A", "k ", "B"}));
}

TEST(ParseLine, TokensOf64KiBInEveryKind) {
  const std::string big(64 * 1024, 'x');
  EventRecord record;
  // '(' stops the unquoted token without a space before it, and the third token keeps both
  // parentheses: 65536 + 2 = 65538 bytes.
  ASSERT_EQ(cut(record, kPrefix + "\"" + big + "\" " + big + "(" + big + ")\n"), 1);
  EXPECT_EQ(record.event.token_count, 3u);
  EXPECT_EQ(all_tokens(record.event), ten({big, big, "(" + big + ")"}));
  // The grown strings are reused, emptied, for the next line.
  ASSERT_EQ(cut(record, kPrefix + "World\n"), 1);
  EXPECT_EQ(all_tokens(record.event), ten({"World"}));
}

TEST(ParseLine, AnyBytesWithoutOverRead) {
  // Every byte at every column of a short body, each line in a buffer of
  // its exact size; the sanitizer build catches a read past the NUL.
  EventRecord record;
  // Starts at 1 because a NUL would only end the line sooner. 255 values, 8 lengths and 5 openings
  // make 10200 lines through one record.
  for (int byte = 1; byte < 256; ++byte) {
    for (std::size_t length = 0; length < 8; ++length) {
      std::string body(length, static_cast<char>(byte));
      // With length 0 the last opening ends right after \1, so the escape itself meets the NUL.
      for (const std::string &line : {kPrefix + body, kPrefix + "\"" + body, kPrefix + "\"a\" " + body,
                                      kPrefix + "x (" + body, kPrefix + "\"\\1" + body}) {
        int result = cut(record, line);
        if (result == 1) {
          EXPECT_LE(record.event.token_count, 10u);
        } else {
          EXPECT_EQ(result, 0);
          // Once a line is classified cut_body can no longer return 0, so a rejected line still
          // has the code parse_line reset it to.
          EXPECT_EQ(record.event.code, EVENT_NONE);
        }
      }
    }
  }
}

}  // namespace
}  // namespace logscan_test
