// print_event_test.cc: the exact text print_parse_event writes with g_print.
#include "parser/print_event.h"

#include "parser/parser_test_util.h"

namespace logscan_test {
namespace {

// Compares the captured output of print_parse_event with one exact string, first for a freshly cut
// line, then for an event altered after the cut. Both expected strings end in "(0)" entries
// because all ten token slots are printed, filled or not.
TEST(PrintParseEvent, CodeThenEveryTokenWithItsLength) {
  testing_support::EventRecord record;
  ASSERT_EQ(cut(record, kPrefix + "\"Ann<Red>\" killed \"Bob<Blue>\"\n"), 1);
  ASSERT_EQ(record.event.code, EVENT_KILL);
  testing_support::CaptureGlibOutput capture;
  ::print_parse_event(&record.event);
  EXPECT_EQ(capture.out(),
            "Event: 19Ann<Red>(8)killed (7)Bob<Blue>(9)(0)(0)(0)(0)(0)(0)(0)");
  EXPECT_EQ(capture.err(), "");
}

TEST(PrintParseEvent, CutTokenPrintsItsNameWithTheOldLength) {
  testing_support::EventRecord record;
  ASSERT_EQ(cut(record, kPrefix + "\"Ann<Red>\" entered the game\n"), 1);
  PlayerRef ref{};
  ASSERT_EQ(::parse_player(record.event.tokens[0], &ref, nullptr), 1);
  record.event.code = -5;  // printed as it stands, token_count not at all
  record.event.token_count = 7;
  testing_support::CaptureGlibOutput capture;
  ::print_parse_event(&record.event);
  // "Ann" is followed by 8, the length of "Ann<Red>": the text stops at the NUL while the length
  // was never reduced.
  EXPECT_EQ(capture.out(),
            "Event: -5Ann(8)entered the game(16)(0)(0)(0)(0)(0)(0)(0)(0)");
}

}  // namespace
}  // namespace logscan_test
