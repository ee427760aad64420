// player_token_test.cc: parse_player's split of "name<team>" tokens and its
// in-place cut, through the export of liblogscan.so.
#include "parser/player_token.h"

#include <optional>

#include "parser/parser_test_util.h"

namespace logscan_test {
namespace {

using namespace std::string_literals;

// Runs parse_player over a table of tokens and checks the return value, the reference it fills and
// the bytes it leaves behind. One parameterised body serves successful and failing rows, choosing
// its checks by the expected result. A separate test cuts a token inside a parsed event, to show
// that the event's readers see the cut and that the same token cannot be parsed twice.
struct PlayerCase {
  const char *what;
  std::string token;
  int result;
  std::string name;                 // on success
  std::optional<std::string> team;  // on success; nullopt: null
  std::string bytes_after;          // the token's recorded bytes after the call
};

void PrintTo(const PlayerCase &c, std::ostream *os) { *os << c.what; }

class ParsePlayerTest : public ::testing::TestWithParam<PlayerCase> {};

// Put in all four fields before the call. After a failed call the checks compare pointers, not
// text, so they show that no field was assigned.
const gchar kUntouched[] = "untouched";

TEST_P(ParsePlayerTest, Splits) {
  const PlayerCase &c = GetParam();
  GString *token = g_string_new_len(c.token.data(), static_cast<gssize>(c.token.size()));
  PlayerRef ref{kUntouched, kUntouched, kUntouched, kUntouched};
  EXPECT_EQ(::parse_player(token, &ref, nullptr), c.result);
  EXPECT_EQ(token->len, c.token.size()) << "the recorded length never changes";
  // Built with the recorded length, because a plain C string would stop at the first NUL and hide
  // the bytes behind it.
  EXPECT_EQ(std::string(token->str, token->len), c.bytes_after);
  if (c.result == 1) {
    EXPECT_EQ(ref.name, token->str);
    EXPECT_EQ(std::string(ref.name), c.name);
    if (c.team) {
      ASSERT_NE(ref.team, nullptr);
      EXPECT_GT(ref.team, token->str);
      EXPECT_LT(ref.team, token->str + token->len);
      EXPECT_EQ(std::string(ref.team), *c.team);
    } else {
      EXPECT_EQ(ref.team, nullptr);
    }
    EXPECT_STREQ(ref.aux_id, "417");
    EXPECT_STREQ(ref.id, "40417");
  } else {
    EXPECT_EQ(ref.name, kUntouched);
    EXPECT_EQ(ref.team, kUntouched);
    EXPECT_EQ(ref.aux_id, kUntouched);
    EXPECT_EQ(ref.id, kUntouched);
  }
  // TRUE releases the text as well, and name and team point into it, so this has to follow the
  // last check.
  g_string_free(token, TRUE);
}

const std::string kBig(64 * 1024, 'n');

// Expected bytes that contain a NUL need the s suffix, or the string would end at the first one.
// Rows that fail after a final '>' still expect it overwritten: "<>" returns 0 but becomes '<' and
// a NUL.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ParsePlayerTest,
    ::testing::Values(
        PlayerCase{"name and team", "Ann<Red>", 1, "Ann", "Red", "Ann\0Red\0"s},
        PlayerCase{"empty brackets give a null team", "Ann<>", 1, "Ann", std::nullopt,
                   "Ann\0\0"s},
        PlayerCase{"two pairs: the name keeps the first", "Ann<12><Red>", 1, "Ann<12>", "Red",
                   "Ann<12>\0Red\0"s},
        PlayerCase{"the last '<' splits", "A<b<c>", 1, "A<b", "c", "A<b\0c\0"s},
        PlayerCase{"one-byte name, empty team", "A<>", 1, "A", std::nullopt, "A\0\0"s},
        PlayerCase{"a '<' at index 1", "<<>", 1, "<", std::nullopt, "<\0\0"s},
        PlayerCase{"spaces and bytes kept", " \xff a <T eam>", 1, " \xff a ", "T eam",
                   " \xff a \0T eam\0"s},
        PlayerCase{"64 KiB name", kBig + "<Red>", 1, kBig, "Red", kBig + "\0Red\0"s},
        PlayerCase{"index 0 is never examined", "<Red>", 0, "", std::nullopt, "<Red\0"s},
        PlayerCase{"no '<' at all", "Ann>", 0, "", std::nullopt, "Ann\0"s},
        PlayerCase{"a single '>'", ">", 0, "", std::nullopt, "\0"s},
        PlayerCase{"'<' and '>'", "<>", 0, "", std::nullopt, "<\0"s},
        PlayerCase{"no final '>' leaves the token alone", "Ann<Red", 0, "", std::nullopt,
                   "Ann<Red"},
        PlayerCase{"'>' not last", "Ann<Red> ", 0, "", std::nullopt, "Ann<Red> "},
        PlayerCase{"empty token", "", 0, "", std::nullopt, ""}));

TEST(ParsePlayer, CutIsSeenByLaterReadersAndASecondCallFails) {
  testing_support::EventRecord record;
  ASSERT_EQ(cut(record, kPrefix + "\"Ann<Red>\" killed \"Bob<Blue>\" with \"rocket\"\n"), 1);
  PlayerRef ref{};
  ASSERT_EQ(::parse_player(record.event.tokens[2], &ref, nullptr), 1);
  EXPECT_EQ(record.token(2), "Bob");
  EXPECT_EQ(record.event.tokens[2]->len, 9u);
  // The '>' is gone now, so the token no longer reads as a player.
  PlayerRef again{};
  // The recorded length is still 9, so the call looks at byte 8, finds the NUL and returns before
  // it writes to the reference.
  EXPECT_EQ(::parse_player(record.event.tokens[2], &again, nullptr), 0);
  EXPECT_EQ(again.name, nullptr);
}

}  // namespace
}  // namespace logscan_test
