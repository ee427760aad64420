// classifier_test.cc: every row of the three decision tables, through
// whole lines cut by the parse_line export.
#include "parser/classifier.h"

#include "parser/parser_test_util.h"

namespace logscan_test {
namespace {

using testing_support::EventRecord;

// A line whose deciding token is known, with the tokens it cuts into.
struct Shaped {
  std::string line;
  // What the cut should give, in order and without padding; its size is also the expected
  // token_count.
  std::vector<std::string> tokens;
};

// A token of `length` bytes: `start`, then dots, with the given bytes set.
std::string word(const std::string &start, std::size_t length,
                 std::initializer_list<std::pair<std::size_t, char>> bytes = {}) {
  std::string text = start;
  // The filler dot is a byte that no table tests for, so only `start` and the listed bytes can
  // decide the code.
  text.resize(length, '.');
  // These writes are unchecked, so an index has to be below `length`. For example, word("as", 22,
  // {{21, 'V'}}) gives "as", 19 dots and a V as the last byte.
  for (const auto &[index, byte] : bytes) text[index] = byte;
  return text;
}

// Quotes an empty token, which could not stand unquoted.
std::string written(const std::string &token) { return token.empty() ? "\"\"" : token; }

// The quoted player takes token 0, which puts `verb` at token 1, the one classify_player_line
// decides on.
Shaped player(const std::string &verb) {
  return {kPrefix + "\"Ann<Red>\" " + written(verb) + "\n", {"Ann<Red>", verb}};
}
// The deciding word comes third here. "Team " is expected with its trailing space, because token
// texts are compared byte for byte.
Shaped team(const std::string &token) {
  return {kPrefix + "Team \"Red\" " + written(token) + "\n", {"Team ", "Red", token}};
}
Shaped plain(const std::string &token) {
  // An empty token is written as an extra space and a pair of quotes, and is still expected to
  // come back as one empty token.
  return {kPrefix + (token.empty() ? " \"\"" : token) + "\n", {token}};
}

struct ClassCase {
  Shaped shaped;
  gint32 code;
};

// GoogleTest finds this overload by argument type and uses it to describe a row. PrintToString
// quotes the line and escapes the newline and bytes such as \xff, which keeps the output readable.
void PrintTo(const ClassCase &c, std::ostream *os) {
  *os << "line " << ::testing::PrintToString(c.shaped.line) << " -> " << c.code;
}

class ClassifyTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ClassifyTest, GivesCode) {
  const ClassCase &c = GetParam();
  EventRecord record;
  // This has to stop the row: a rejected line also leaves code 0, so an EVENT_NONE row could
  // otherwise pass without its line ever being cut.
  ASSERT_EQ(cut(record, c.shaped.line), 1);
  EXPECT_EQ(record.event.code, c.code);
  EXPECT_EQ(record.event.token_count, c.shaped.tokens.size());
  // Comparing all ten tokens, not just the counted ones, also catches text left in a token the
  // line does not use.
  EXPECT_EQ(all_tokens(record.event), ten(c.shaped.tokens));
}

// After "as", an i at index 3 is tested before a V at 21 or 15, so the row holding both i and V
// gives EVENT_TRIO_A. A V at 20 or 14 sits one place short and does not count. The "at" row shows
// that V matters only after "as".
INSTANTIATE_TEST_SUITE_P(
    PlayerA, ClassifyTest,
    ::testing::Values(ClassCase{player("ad"), EVENT_BALANCE_GAIN},
                      ClassCase{player("assist"), EVENT_TRIO_A},
                      ClassCase{player(word("as", 22, {{3, 'i'}, {15, 'V'}})), EVENT_TRIO_A},
                      ClassCase{player(word("as", 16, {{15, 'V'}})), EVENT_PENALTY_C},
                      ClassCase{player(word("as", 22, {{21, 'V'}})), EVENT_PENALTY_C},
                      ClassCase{player(word("as", 21, {{20, 'V'}})), EVENT_NONE},
                      ClassCase{player(word("as", 15, {{14, 'V'}})), EVENT_NONE},
                      ClassCase{player("as"), EVENT_NONE},
                      ClassCase{player(word("at", 16, {{15, 'V'}})), EVENT_OTHER_20},
                      ClassCase{player("a"), EVENT_NONE},
                      ClassCase{player("ax"), EVENT_NONE}));

// The first test that holds wins: n at index 2 beats r at 8, and m at 3 beats n at 8. "changed
// name to " and "changed role to " differ first at index 8. Eight bytes end at index 7, so the
// last two tests fail there.
INSTANTIATE_TEST_SUITE_P(
    PlayerC, ClassifyTest,
    ::testing::Values(ClassCase{player("connected, address "), EVENT_PLAYER_CONNECT},
                      ClassCase{player(word("c.n", 9, {{8, 'r'}})), EVENT_PLAYER_CONNECT},
                      ClassCase{player("committed suicide with "), EVENT_SUICIDE},
                      ClassCase{player(word("c..m", 9, {{8, 'n'}})), EVENT_SUICIDE},
                      ClassCase{player("capped "), EVENT_SCORE_B},
                      ClassCase{player("changed name to "), EVENT_NAME_CHANGE},
                      ClassCase{player("changed role to "), EVENT_ROLE_CHANGE},
                      ClassCase{player(word("c", 8)), EVENT_NONE},
                      ClassCase{player("c"), EVENT_NONE}));

// Index 3 is tested first, then 17, then 11, so a word with h at both 11 and 17 gives
// EVENT_PENALTY_B. Cut to 17 bytes, it has no index 17 and falls to EVENT_PENALTY_A; at 11 bytes
// neither index exists.
INSTANTIATE_TEST_SUITE_P(
    PlayerE, ClassifyTest,
    ::testing::Values(ClassCase{player("entered the game"), EVENT_PLAYER_ENTER},
                      ClassCase{player(word("e..e", 18, {{11, 'h'}, {17, 'h'}})),
                                EVENT_PLAYER_ENTER},
                      ClassCase{player(word("e", 18, {{11, 'h'}, {17, 'h'}})), EVENT_PENALTY_B},
                      ClassCase{player(word("e", 17, {{11, 'h'}})), EVENT_PENALTY_A},
                      ClassCase{player(word("e", 11)), EVENT_NONE},
                      ClassCase{player("e"), EVENT_NONE}));

// Here the last test that holds wins. With i at 6, r at 12 and v at 2 in 23 bytes, the code goes
// from EVENT_TRIO_C to EVENT_SCORE_A and ends as EVENT_PAIR. The r counts only at exactly 23
// bytes, hence the rows of 22 and 24.
INSTANTIATE_TEST_SUITE_P(
    PlayerR, ClassifyTest,
    ::testing::Values(ClassCase{player(word("r", 7, {{6, 'i'}})), EVENT_TRIO_C},
                      ClassCase{player(word("r", 7, {{6, 's'}})), EVENT_TRIO_B},
                      ClassCase{player(word("r", 23, {{12, 'r'}})), EVENT_SCORE_A},
                      ClassCase{player(word("r", 23, {{6, 'i'}, {12, 'r'}})), EVENT_SCORE_A},
                      ClassCase{player(word("r", 23, {{2, 'v'}, {6, 'i'}, {12, 'r'}})),
                                EVENT_PAIR},
                      ClassCase{player(word("r", 22, {{12, 'r'}})), EVENT_NONE},
                      ClassCase{player(word("r", 24, {{6, 's'}, {12, 'r'}})), EVENT_TRIO_B},
                      ClassCase{player(word("r.v", 7, {{6, 's'}})), EVENT_PAIR},
                      ClassCase{player("rev"), EVENT_PAIR},
                      ClassCase{player(word("r", 6)), EVENT_NONE},
                      ClassCase{player("r"), EVENT_NONE}));

// The underscore at index 3 counts only from five bytes up: "sa._" has it but is four long and
// stays EVENT_OTHER_25, while "sa._." gives EVENT_OTHER_26.
INSTANTIATE_TEST_SUITE_P(
    PlayerS, ClassifyTest,
    ::testing::Values(ClassCase{player("sa"), EVENT_OTHER_25},
                      ClassCase{player("sa._"), EVENT_OTHER_25},
                      ClassCase{player("sa._."), EVENT_OTHER_26},
                      ClassCase{player("say_team "), EVENT_OTHER_26},
                      ClassCase{player("say "), EVENT_OTHER_25},
                      ClassCase{player("says "), EVENT_OTHER_25},
                      ClassCase{player("se"), EVENT_BALANCE_SET},
                      ClassCase{player("su"), EVENT_BALANCE_SPEND},
                      ClassCase{player("sx"), EVENT_NONE},
                      ClassCase{player("s"), EVENT_NONE}));

// Index 4 decides: s in "tries", k in "teamkilled ". "tea" ends at index 2, so both tests fail.
INSTANTIATE_TEST_SUITE_P(
    PlayerT, ClassifyTest,
    ::testing::Values(ClassCase{player("tries"), EVENT_OTHER_26},
                      ClassCase{player("teamkilled "), EVENT_TEAMKILL},
                      ClassCase{player("tea"), EVENT_NONE},
                      ClassCase{player("t"), EVENT_NONE}));

// One byte is enough for these verbs, and case matters: "K" is no kill. The \xff row covers a byte
// outside ASCII, and the empty verb the length check made before the first byte is read.
INSTANTIATE_TEST_SUITE_P(
    PlayerSingle, ClassifyTest,
    ::testing::Values(ClassCase{player("disconnected"), EVENT_PLAYER_DISCONNECT},
                      ClassCase{player("d"), EVENT_PLAYER_DISCONNECT},
                      ClassCase{player("h"), EVENT_DAMAGE},
                      ClassCase{player("joined "), EVENT_OTHER_16},
                      ClassCase{player("killed "), EVENT_KILL},
                      ClassCase{player("l"), EVENT_PLAYER_ACTIVITY},
                      ClassCase{player("K"), EVENT_NONE},
                      ClassCase{player("\xff"), EVENT_NONE},
                      ClassCase{player(""), EVENT_NONE}));

// Only the first byte counts, so "l" and a full word work alike; a capital W matches nothing here,
// though it does in the plain table.
INSTANTIATE_TEST_SUITE_P(
    Team, ClassifyTest,
    ::testing::Values(ClassCase{team("formed"), EVENT_TEAM_F}, ClassCase{team("l"), EVENT_TEAM_L},
                      ClassCase{team("r"), EVENT_TEAM_R}, ClassCase{team("s"), EVENT_TEAM_S},
                      ClassCase{team("triggered "), EVENT_TEAM_T},
                      ClassCase{team("wins"), EVENT_TEAM_W}, ClassCase{team("W"), EVENT_NONE},
                      ClassCase{team("x"), EVENT_NONE}, ClassCase{team(""), EVENT_NONE}));

// "Log file closed" and "Log file started " share g at index 2 and part at index 9, c against s.
// "Started " is eight bytes and has no index 8, so it gives EVENT_NONE; a ninth byte picks the
// code.
INSTANTIATE_TEST_SUITE_P(
    Plain, ClassifyTest,
    ::testing::Values(ClassCase{plain("Banned "), EVENT_OTHER_9},
                      ClassCase{plain("Loading map "), EVENT_OTHER_6},
                      ClassCase{plain("Log file closed"), EVENT_LOG_END},
                      ClassCase{plain("Log file started "), EVENT_LOG_START},
                      ClassCase{plain(word("L.g", 10, {{9, 'x'}})), EVENT_NONE},
                      ClassCase{plain("L.g"), EVENT_NONE},
                      ClassCase{plain("L"), EVENT_NONE},
                      ClassCase{plain("Rcon: "), EVENT_OTHER_8},
                      ClassCase{plain("Started "), EVENT_NONE},
                      ClassCase{plain("Started m"), EVENT_MAP_START},
                      ClassCase{plain("Started n"), EVENT_OTHER_10},
                      ClassCase{plain("Started s"), EVENT_OTHER_11},
                      ClassCase{plain("Started v"), EVENT_OTHER_2},
                      ClassCase{plain("Started x"), EVENT_NONE},
                      ClassCase{plain("World triggered "), EVENT_ROUND_MARKER},
                      ClassCase{plain("b"), EVENT_NONE}, ClassCase{plain(""), EVENT_NONE}));

}  // namespace
}  // namespace logscan_test
