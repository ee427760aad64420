// parse_command_test.cc: `brindle parse` descriptions of lines read by the
// real log parser.
#include "host/parse/parse_command.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

using testing_support::line;

// GoogleTest makes a new fixture for each test, so a test may change plugins.config without
// affecting the others.
class ParseCommand : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure here keeps the test body from running, so no test calls a null parser
    // function.
    ASSERT_TRUE(brindle::bind_parser_functions(plugins.logscan, &functions, &error)) << error;
  }
  // Makes a new inspector for each call, so no token, rule or option carries over from the line
  // before. Both dialect flags are off unless asked for, and Planted_The_Bomb is the one action
  // configured for score_a.
  std::string describe(const std::string &text, bool source = false, bool partial = false) {
    brindle::LineInspector inspector(functions, &plugins.config);
    brindle::DialectOptions options;
    options.source = source;
    options.partial_logs = partial;
    options.actions.score_a = {"Planted_The_Bomb"};
    inspector.use_dialect(options);
    return inspector.describe(text, 1);
  }
  // Searches for a substring. Parts that start with the indent and end in '\n' pin down the end of
  // the output line as well, so extra text after a value fails the check.
  bool has(const std::string &description, const std::string &part) {
    return description.find(part) != std::string::npos;
  }

  testing_support::Plugins plugins;
  brindle::ParserFunctions functions;
};

TEST_F(ParseCommand, KillLineShowsCodeTokensPlayersAndTime) {
  std::time_t t = testing_support::base_time();
  // Cut into five tokens: the first player, "killed ", the second player, the word before the
  // weapon, and the weapon.
  std::string d = describe(line(t, "\"Alice<Red>\" killed \"J\xC3\xBCrgen<Blue>\" with \"rocket\""));
  EXPECT_TRUE(has(d, "line 1: " + testing_support::prefix(t) + "\"Alice<Red>\" killed")) << d;
  EXPECT_TRUE(has(d, "  result  1 (cut and classified)\n")) << d;
  EXPECT_TRUE(has(d, "  code    19 EVENT_KILL\n")) << d;
  EXPECT_TRUE(has(d, "  tokens  5\n")) << d;
  // The token is shown whole; the player is split from a copy of it.
  EXPECT_TRUE(has(d, "  [0] \"Alice<Red>\" (10 bytes)  player: name \"Alice\", team \"Red\"\n")) << d;
  // The separator keeps its trailing blank, six letters and one space. The line break right after
  // the size shows that no player was read from it.
  EXPECT_TRUE(has(d, "  [1] \"killed \" (7 bytes)\n")) << d;
  // Sizes count bytes, not characters: the u-umlaut takes two, so the name is 7 bytes and "<Blue>"
  // adds 6. The letter also passes the terminal escaping unchanged.
  EXPECT_TRUE(has(d, "  [2] \"J\xC3\xBCrgen<Blue>\" (13 bytes)  player: name \"J\xC3\xBCrgen\", "
                     "team \"Blue\"\n"))
      << d;
  EXPECT_TRUE(has(d, "  [4] \"rocket\" (6 bytes)\n")) << d;
  // An accepted line lists only as many slots as token_count says.
  EXPECT_FALSE(has(d, "  [5]")) << d;
  // The text depends on the process's time zone, which must be one that observes CEST in June.
  EXPECT_TRUE(has(d, "  time    2026-06-15 12:00:00 CEST (" + std::to_string(t) +
                         " calendar seconds)\n"))
      << d;
  EXPECT_TRUE(has(d, "  as a file's first line: rejected: not-log-start: the first line is not "
                     "a log's start line")) << d;
  EXPECT_TRUE(has(d, "\n    hint: the first line is a log line but not a log's start line: " +
                         testing_support::prefix(t) + "\"Alice<Red>\" killed")) << d;
}

TEST_F(ParseCommand, RejectedLinesSayWhy) {
  // Too short for the time prefix: nothing is read.
  std::string d = describe("L 06/15/2026 - 12:00\n");
  EXPECT_TRUE(has(d, "  result  0 (rejected)\n")) << d;
  EXPECT_TRUE(has(d, "  code    0 EVENT_NONE\n")) << d;
  EXPECT_TRUE(has(d, "  tokens  none counted\n")) << d;

  // An unterminated player token: the tokens read before it are shown.
  d = describe(line(testing_support::base_time(), "\"Alice<Red>\" killed \"Bob"));
  // Cut off inside the second player, the line is still accepted. Cut off inside the first, as in
  // the next case, it is rejected.
  EXPECT_TRUE(has(d, "  result  1")) << d;
  d = describe(line(testing_support::base_time(), "\"Alice<Red>"));
  EXPECT_TRUE(has(d, "  result  0 (rejected)\n")) << d;

  // A two-digit year gives no valid time; no "L " means no time at all.
  d = describe("L 06/15/26 - 12:00:00: \"Alice<Red>\" killed \"Bob<Blue>\" with \"x\"\n");
  // The -1 was written by the parser. That is what separates this message from the next case,
  // where the lower-case "l" leaves the value untouched.
  EXPECT_TRUE(has(d, "  time    rejected: the prefix gives no time from 1970 to 2038 (-1)\n")) << d;
  d = describe("l 06/15/2026 - 12:00:00: World triggered \"Round_Start\"\n");
  EXPECT_TRUE(has(d, "  time    none: the line does not begin with \"L \"\n")) << d;
}

TEST_F(ParseCommand, ControlBytesAndFirstLines) {
  std::time_t t = testing_support::base_time();
  std::string d = describe(line(t, "\"Ev\x1bil<Red>\" disconnected"));
  // The escape byte must come out as the four visible characters \x1b.
  EXPECT_TRUE(has(d, "\"Ev\\x1bil<Red>\"")) << d;
  EXPECT_TRUE(has(d, "  code    14 EVENT_PLAYER_DISCONNECT\n")) << d;
  // Looks for the raw byte in the whole description, since the name appears in the echoed line, in
  // the token and in the player.
  EXPECT_FALSE(has(d, "\x1b")) << d;
  d = describe(testing_support::log_start(t));
  EXPECT_TRUE(has(d, "  code    4 EVENT_LOG_START\n")) << d;
  EXPECT_TRUE(has(d, "  as a file's first line: accepted\n")) << d;
}

// The same reasons and hints as brindle check, for a line given as a first line.
TEST_F(ParseCommand, RejectedFirstLinesSayWhichTest) {
  // Age is measured against the current time, so the dates are worked out from now rather than
  // fixed.
  std::time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // May go below zero early in the year; mktime carries it into the year before. February, month
  // 1, becomes -2, which is November.
  local.tm_mon -= 3;
  // A day that every month has. Three months back from 31 May would otherwise be 31 February,
  // which mktime turns into early March, only two months back.
  local.tm_mday = 15;
  // Lets mktime find out whether daylight saving applies on the new date, which may differ from
  // today.
  local.tm_isdst = -1;
  std::time_t three_back = std::mktime(&local);
  // One month less than the age of the old log, so that log is just past the limit.
  plugins.config.max_log_age_months = 2;
  // The old log has two rows because its message holds a date that changes with the day of the
  // run; each row checks the fixed text on one side of it. The first row's byte-order mark stands
  // before "L ", so the time test fails first and the hint names the mark.
  struct Row {
    std::string line;
    std::string says;
  } rows[] = {
      {"\xEF\xBB\xBF" + testing_support::log_start(now),
       "rejected: bad-time: the first line does not begin with \"L \" and a time such as "
       "\"L 12/24/2026 - 07:30:00: \"\n    hint: the file begins with a UTF-8 byte-order mark "
       "(EF BB BF); accept_partial_logs = true reads logs that start mid-match\n"},
      {"L 06/15/26 - 12:00:00: Log file started (x)\n",
       "rejected: bad-time: the time prefix of the first line gives no time from 1970 to 2038\n"},
      {testing_support::log_start(three_back),
       "rejected: too-old: the log is of "},
      {testing_support::log_start(three_back), "3 months back, more than max_log_age_months 2"},
      {testing_support::log_start(now), "  as a file's first line: accepted\n"},
  };
  for (const Row &row : rows) {
    std::string d = describe(row.line);
    EXPECT_TRUE(has(d, row.says)) << d;
  }
}

TEST_F(ParseCommand, StreamDescribesEveryLineInOrder) {
  testing_support::TempDir dir;
  std::time_t t = testing_support::base_time();
  // The third line has no '\n', so it is described only by the step after the read loop.
  std::string path = dir.write("in.log", line(t, "\"A<Red>\" entered the game") +
                                             line(t, "Team \"Red\" wins the round") +
                                             "no line break at the end");
  FILE *input = std::fopen(path.c_str(), "r");
  ASSERT_NE(input, nullptr);
  brindle::LineInspector inspector(functions, &plugins.config);
  std::string d = brindle::describe_stream(&inspector, input);
  std::fclose(input);
  size_t first = d.find("line 1: ");
  size_t second = d.find("line 2: ");
  // The '\n' expected here comes from the description, not from the input.
  size_t third = d.find("line 3: no line break at the end\n");
  ASSERT_NE(first, std::string::npos) << d;
  ASSERT_NE(second, std::string::npos) << d;
  ASSERT_NE(third, std::string::npos) << d;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  // Each line gets its own code although one inspector, and so one event record, reads them all.
  EXPECT_TRUE(has(d, "  code    13 EVENT_PLAYER_ENTER\n")) << d;
  EXPECT_TRUE(has(d, "  code    64 EVENT_TEAM_W\n")) << d;
}

// With log_dialect = source the line logscan reads and the rule are shown;
// with accept_partial_logs a line that starts mid-match opens a file.
TEST_F(ParseCommand, DialectShowsTheCleanedLineAndTheRule) {
  std::time_t t = testing_support::base_time();
  plugins.config.max_log_age_months = 11;
  // Positions stand after both players, and the damage is a quoted property at the end of the
  // line.
  std::string attacked = line(t, "\"A<2><STEAM_1:0:1><CT>\" [-1 2 3] attacked \"B<3><STEAM_1:0:2><TERRORIST>\" "
                                 "[4 5 -6] with \"ak47\" (damage \"57\") (hitgroup \"head\")");
  std::string d = describe(attacked, true);
  // Only the two bracketed positions are gone; the properties after the weapon are still in the
  // line logscan reads.
  EXPECT_TRUE(has(d, "\n  read as " + testing_support::prefix(t) +
                         "\"A<2><STEAM_1:0:1><CT>\" attacked \"B<3><STEAM_1:0:2><TERRORIST>\" with \"ak47\" "
                         "(damage \"57\") (hitgroup \"head\")\n"))
      << d;
  // Both codes are shown: logscan gives 20 for the cleaned line, and the rule then makes it 36.
  EXPECT_TRUE(has(d, "  code    36 EVENT_DAMAGE\n  rule    damage_attacked (log_dialect = source; "
                     "logscan's code 20 EVENT_OTHER_20)\n"))
      << d;
  EXPECT_TRUE(has(d, "  [2] \"B<3><STEAM_1:0:2><TERRORIST>\" (28 bytes)")) << d;
  // The rule changes tokens as well as the code: the property (damage "57") becomes "for 57", the
  // wording of a plain line such as "hurt ... for 30".
  EXPECT_TRUE(has(d, "  [3] \"for 57\" (6 bytes)\n")) << d;
  // Off: as logscan reads it, no rule.
  d = describe(attacked);
  EXPECT_FALSE(has(d, "read as")) << d;
  EXPECT_FALSE(has(d, "rule")) << d;
  EXPECT_TRUE(has(d, "  code    0 EVENT_NONE\n")) << d;  // "[-1 2 3] attacked " decides
  // A configured action, and a line no rule touches.
  d = describe(line(t, "\"A<2><STEAM_1:0:1><TERRORIST>\" triggered \"Planted_The_Bomb\""), true);
  // The rule applies because describe() lists this action under score_a.
  EXPECT_TRUE(has(d, "  code    59 EVENT_SCORE_A\n  rule    trigger_score_a (")) << d;
  d = describe(line(t, "\"A<Red>\" hurt \"B<Blue>\" for 30"), true);
  // The dialect is on, but the line has nothing to remove and no rule classifies it again, so
  // neither extra line is printed.
  EXPECT_FALSE(has(d, "read as")) << d;
  EXPECT_FALSE(has(d, "rule")) << d;

  // Partial logs: a mid-match first line and a byte-order mark.
  std::string mid = line(t, "World triggered \"Round_Start\"");
  // The same line is accepted or rejected by the partial flag alone; the source dialect is off in
  // both calls.
  EXPECT_TRUE(has(describe(mid, false, true), "  as a file's first line: accepted\n"));
  d = describe(mid);
  EXPECT_TRUE(has(d, "rejected: not-log-start")) << d;
  // The leading "; " shows that the advice is joined to the hint about the line itself.
  EXPECT_TRUE(has(d, "; accept_partial_logs = true reads logs that start mid-match\n")) << d;
  d = describe("\xEF\xBB\xBF" + line(t, "\"A<Red>\" killed \"B<Blue>\" with \"x\""), false, true);
  // With the mark still in front, the line would not begin with "L ". The code and the time below
  // show that both readings get past it.
  EXPECT_TRUE(has(d, "  code    19 EVENT_KILL\n")) << d;
  EXPECT_TRUE(has(d, "  time    2026-06-15 12:00:00 CEST (")) << d;
  EXPECT_TRUE(has(d, "  as a file's first line: accepted\n")) << d;
}

}  // namespace
