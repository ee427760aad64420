// scan_test.cc: parse_line's scan against the rules read a byte at a time
// (plain_cut), on tricky lines and on random ones, each line in a buffer of
// its exact size and every line through one reused record, so that a read
// past the NUL or text left from an earlier line shows. Built twice: with
// the block scan of this platform and with the byte-at-a-time scan.
#include <random>
#include <string>

#include "parser/parser_test_util.h"
#include "parser/plain_cut.h"
#include "parser/tokenizer.h"

namespace logscan_test {
namespace {

using namespace std::string_literals;
using testing_support::EventRecord;

std::string quoted_string(const std::string &bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char code[8];
      g_snprintf(code, sizeof code, "\\x%02x", c);
      shown += code;
    }
  }
  return shown;
}

// Cuts `line` with parse_line into `record` and compares everything it
// leaves with the model's cut of the same bytes.
void expect_as_plain(EventRecord &record, const std::string &line) {
  ExactLine exact(line);
  record.event.token_count = 0xdeadu;
  int result = logscan::parse_line(exact.c_str(), &record.event);
  logscan::PlainCut expected = logscan::plain_cut(exact.c_str());
  logscan::PlainCut actual = logscan::cut_of(result, record.event);
  ASSERT_EQ(actual.result, expected.result) << quoted_string(line);
  EXPECT_EQ(actual.code, expected.code) << quoted_string(line);
  EXPECT_EQ(actual.token_count, expected.token_count) << quoted_string(line);
  EXPECT_EQ(actual.tokens, expected.tokens) << quoted_string(line);
  // A rejected line leaves the count of the last accepted one.
  if (result == 0) {
    EXPECT_EQ(record.event.token_count, 0xdeadu) << quoted_string(line);
  }
  // The recorded lengths are the texts' lengths.
  for (const GString *token : record.event.tokens) {
    EXPECT_EQ(std::strlen(token->str), token->len) << quoted_string(line);
  }
}

// A line of every kind that leaves ten long tokens behind.
const std::string kTenLongTokens =
    kPrefix + "\"" + std::string(40, 'a') + "\" " + std::string(40, 'b') + "\"" +
    std::string(40, 'c') + "\"\"d\"\"e\"\"f\"\"g\"\"h\"\"i\"\"j\" (k)\n";

struct ScanCase {
  const char *what;
  std::string line;
};

void PrintTo(const ScanCase &c, std::ostream *os) { *os << c.what; }

class ScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTest, CutsAsThePlainRulesOnAFreshAndOnAUsedRecord) {
  EventRecord fresh;
  expect_as_plain(fresh, GetParam().line);
  EventRecord used;
  ASSERT_EQ(logscan::parse_line(kTenLongTokens.c_str(), &used.event), 1);
  ASSERT_EQ(used.event.token_count, 10u);
  expect_as_plain(used, GetParam().line);
}

const std::string P = kPrefix;
// Bodies that reach to 511 bytes, the longest piece the engine hands over.
const std::string kLongName(480, 'n');

INSTANTIATE_TEST_SUITE_P(
    Tricky, ScanTest,
    ::testing::Values(
        ScanCase{"kill line", P + "\"Ann<Red>\" killed \"Bob<Blue>\" with \"rocket\"\n"},
        ScanCase{"clan tags and brackets in names",
                 P + "\"[CLAN] Quvy<50>\" killed \"{x} Bo[b]<Blue>\" with \"smg\"\n"},
        ScanCase{"escaped quotes inside a name", P + "\"Ann \\1\"the\\1\" B<Red>\" killed \"C\"\n"},
        ScanCase{"a bare quote ends a name early", P + "\"Ann \"the\" B<Red>\" killed\n"},
        ScanCase{"parentheses inside a name", P + "\"Bob (2)<Blue>\" connected, address \"x\"\n"},
        ScanCase{"parenthesised tail with quotes", P + "Started map \"a\" (CRC \"1\") (x \"2\")\n"},
        ScanCase{"unquoted token against a parenthesis", P + "x(y)\n"},
        ScanCase{"CR LF", P + "\"A<R>\" entered the game\r\n"},
        ScanCase{"CR in the middle ends the line", P + "\"A<R>\" kil\rled \"B\"\n"},
        ScanCase{"LF in a quoted token", P + "\"A\nB\" x\n"},
        ScanCase{"escaped CR and LF stay in the token", P + "\"A\\3\rB\\0\nC\" k \"D\"\n"},
        ScanCase{"NUL in the body", P + "\"A<R>\" killed\0 \"B\"\n"s},
        ScanCase{"NUL in a quoted token", P + "\"A\0B\" k\n"s},
        ScanCase{"no line end", P + "\"A<R>\" killed \"B<B>\" with \"w\""},
        ScanCase{"empty line", ""},
        ScanCase{"LF alone", "\n"},
        ScanCase{"prefix only", P},
        ScanCase{"prefix and LF", P + "\n"},
        ScanCase{"prefix with a CR", "L 06/15/2026 - 12:00:00:\r\"A\" k\n"},
        ScanCase{"space then quote makes a plain line", P + " \"World\" triggered\n"},
        ScanCase{"team line", P + "Team \"Red\" scored \"3\" with \"4\" players\n"},
        ScanCase{"tabs and control bytes are text",
                 P + "\"A\t\x01\x0b\x0c<R>\" k\x0e\x1f \"\x7f\xff\"\n"},
        ScanCase{"backslash in an unquoted token", P + "a\\1b\\\"c\"\n"},
        ScanCase{"backslash before the end of a quote", P + "x \"a\\"},
        ScanCase{"escape before the NUL", P + "x \"a\\2"},
        ScanCase{"escape of the last byte", P + "x \"a\\2\""},
        ScanCase{"escape digits 4 to 9 stay", P + "\"a\\4\\9\\/\" k\n"},
        ScanCase{"parenthesised without its close", P + "x \"y\" (a\n"},
        ScanCase{"parenthesised ending in CR", P + "x (a)\r(b)\n"},
        ScanCase{"empty quoted tokens", P + "\"\"\"\"\"\" \"\"\n"},
        ScanCase{"twelve tokens", P + "a\"1\"\"2\"\"3\"\"4\"\"5\"\"6\"\"7\"\"8\"\"9\"\"10\"\"11\"\n"},
        ScanCase{"tokens of 15, 16, 17, 32 and 33 bytes",
                 P + "\"" + std::string(15, 'a') + "\" " + std::string(16, 'b') + "\"" +
                     std::string(17, 'c') + "\"" + std::string(32, 'd') + "\"" +
                     std::string(33, 'e') + "\"\n"},
        ScanCase{"a token ending at the 64th byte of the body",
                 P + "\"" + std::string(62, 'a') + "\" k\n"},
        ScanCase{"a token ending at the 65th byte of the body",
                 P + "\"" + std::string(63, 'a') + "\" k\n"},
        ScanCase{"no stop in 200 bytes", P + std::string(200, 'x') + "\"y\"\n"},
        ScanCase{"a quoted name of 480 bytes, the piece full",
                 P + "\"" + kLongName + "\" killed\n"},
        ScanCase{"a 511-byte piece cut inside a quoted token",
                 (P + "\"A\" killed \"" + std::string(600, 'b')).substr(0, 511)},
        ScanCase{"the rest of that line, the next piece",
                 std::string(600 - 474, 'b') + "\" with \"w\"\n"},
        ScanCase{"a 511-byte piece cut inside a parenthesised token",
                 (P + "World (" + std::string(600, 'p')).substr(0, 511)},
        ScanCase{"a 511-byte piece cut after an escape's backslash",
                 (P + "x \"" + std::string(480, 'e')).substr(0, 510) + "\\"},
        ScanCase{"spaces to the end", P + "x" + std::string(100, ' ')}));

// Random bodies from bytes that mean something to the cutter, lengths up to
// past the longest piece, through one record, as a run would hand them on.
TEST(ScanRandom, RandomLinesCutAsThePlainRules) {
  const std::string alphabet = "\"\"\"(())\\\\0123 \r\n\t\x01\x0c\x0d\x0e" "abcTkKWLS<>[]_"s + '\0';
  std::mt19937 random(20270104);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 520);
  std::uniform_int_distribution<int> shape(0, 3);
  EventRecord record;
  for (int i = 0; i < 20000; ++i) {
    std::string line = shape(random) == 0 ? "" : kPrefix;
    int n = length(random);
    for (int j = 0; j < n; ++j) line += alphabet[pick(random)];
    // Player and team lines as often as the rest.
    if (line.size() > 25 && i % 3 == 0) line[25] = '"';
    if (line.size() > 25 && i % 7 == 0) line[25] = 'T';
    expect_as_plain(record, line);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace logscan_test
