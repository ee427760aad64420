// log_dialect_test.cc: lines of the standard server log format through the
// real logscan and the dialect, position groups, and the first-line and
// byte-order-mark rules of accept_partial_logs.
#include "host/observe/log_dialect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/test_support.h"

namespace {

using brindle::DialectRule;
using brindle::LogDialect;

// Drives table rows and hand-made lines through a LogDialect in front of the real plugin parser,
// then compares the event code, the rule reported and the tokens with what is expected. The line
// tests share one table and one helper, which returns the parse result and the rule while the
// tokens stay in the caller's record. Other tests call the position-group, first-line and
// number-text functions directly. A dialect keeps counts and buffers between lines, so a pointer
// it returns is used before the next call on it. This prefix is 25 bytes, the offset at which the
// dialect looks for the body.
const char kPrefix[] = "L 11/03/2025 - 19:30:00: ";

// One line and what it must become. The code is compared even when the rule is kNone, so a line
// left alone must still carry logscan's own code. Token 1 has no column and is not compared.
struct Row {
  const char *body;  // after the time prefix
  gint32 code;       // the event's code afterwards
  DialectRule rule;
  const char *t0, *t2, *t3;  // tokens afterwards; null: not compared
};

// Player tokens as they stand after parsing, without the surrounding quotes: name, slot, id and
// team, each of the last three in its own bracket pair. The rows mix two id styles, so both pass
// through the rules.
const char kA[] = "A<2><[U:1:11]><Red>";
const char kB[] = "B<3><[U:1:12]><Blue>";
const char kCt[] = "Ann<2><STEAM_1:1:1><CT>";
const char kT[] = "Bo<3><STEAM_1:0:2><TERRORIST>";

// The rows run in order through one dialect, and the rule counts are checked at the end of the
// test. A new row that expects kTriggerScoreA or kDamageAttacked therefore changes those totals
// too. In a rewritten damage row token 2 is the victim and token 3 reads like "for 56", the shape
// of the engine's own "hurt" line; in a triggered row left alone token 2 is still the action's
// name.
const Row kRows[] = {
    // Each rule.
    {"\"A<2><[U:1:11]><Red>\" triggered \"damage\" against \"B<3><[U:1:12]><Blue>\" "
     "(damage \"56\") (weapon \"scattergun\")",
     EVENT_DAMAGE, DialectRule::kDamageTriggered, kA, kB, "for 56"},
    {"\"Ann<2><STEAM_1:1:1><CT>\" [-206 316 1613] attacked \"Bo<3><STEAM_1:0:2><TERRORIST>\" "
     "[939 214 1678] with \"ak47\" (damage \"27\") (damage_armor \"3\") (health \"73\") "
     "(armor \"97\") (hitgroup \"chest\")",
     EVENT_DAMAGE, DialectRule::kDamageAttacked, kCt, kT, "for 27"},
    // The amount is the one of (damage "..."), wherever it stands.
    {"\"Ann<2><STEAM_1:1:1><CT>\" attacked \"Bo<3><STEAM_1:0:2><TERRORIST>\" with \"ak47\" "
     "(damage_armor \"3\") (damage \"12.5\")",
     EVENT_DAMAGE, DialectRule::kDamageAttacked, kCt, kT, "for 12.5"},
    {"\"A<2><[U:1:11]><Red>\" triggered \"kill assist\" against \"B<3><[U:1:12]><Blue>\" "
     "(assister_position \"1 2 3\") (attacker_position \"4 5 6\")",
     EVENT_PAIR, DialectRule::kAssistTriggered, kA, kB, nullptr},
    {"\"Ann<2><STEAM_1:1:1><CT>\" assisted killing \"Bo<3><STEAM_1:0:2><TERRORIST>\"",
     EVENT_PAIR, DialectRule::kAssistKilling, kCt, kT, nullptr},
    {"\"A<2><[U:1:11]><Red>\" triggered \"flagevent\" (event \"captured\") (position \"1 2 3\")",
     EVENT_SCORE_B, DialectRule::kFlagCaptured, kA, nullptr, nullptr},
    {"\"A<2><[U:1:11]><Red>\" triggered \"flagevent\" (event \"defended\") (position \"1 2 3\")",
     EVENT_SCORE_A, DialectRule::kFlagDefended, kA, nullptr, nullptr},
    {"Team \"Red\" triggered \"pointcaptured\" (cp \"0\") (cpname \"#cap_A\") (numcappers \"2\") "
     "(player1 \"A<2><[U:1:11]><Red>\") (position1 \"1 2 3\") "
     "(player2 \"C<4><[U:1:14]><Red>\") (position2 \"4 5 6\")",
     EVENT_SCORE_B, DialectRule::kPointCaptured, kA, nullptr, nullptr},
    // The capper's name may hold a double quote: it ends at `")`.
    {"Team \"Red\" triggered \"pointcaptured\" (player1 \"Q\"t<5><[U:1:15]><Red>\")",
     EVENT_SCORE_B, DialectRule::kPointCaptured, "Q\"t<5><[U:1:15]><Red>", nullptr, nullptr},
    {"\"Bo<3><STEAM_1:0:2><TERRORIST>\" triggered \"Defused_The_Bomb\"", EVENT_SCORE_B,
     DialectRule::kTriggerScoreB, kT, nullptr, nullptr},
    {"\"Bo<3><STEAM_1:0:2><TERRORIST>\" [1 2 3] triggered \"Planted_The_Bomb\" at bombsite B",
     EVENT_SCORE_A, DialectRule::kTriggerScoreA, kT, nullptr, nullptr},
    {"\"Ann<2><STEAM_1:1:1><CT>\" triggered \"Rescued_A_Hostage\"", EVENT_SCORE_A,
     DialectRule::kTriggerScoreA, kCt, nullptr, nullptr},
    {"\"A<2><[U:1:11]><Red>\" triggered \"captureblocked\" (cp \"1\") (cpname \"#cap_B\")",
     EVENT_SCORE_A, DialectRule::kTriggerScoreA, kA, nullptr, nullptr},
    {"\"Ann<2><STEAM_1:1:1><CT>\" triggered \"Killed_A_Hostage\"", EVENT_PENALTY_A,
     DialectRule::kTriggerPenalty, kCt, nullptr, nullptr},
    // Position groups out, then logscan's own kill.
    {"\"Ann<2><STEAM_1:1:1><CT>\" [-206 316 1613] killed \"Bo<3><STEAM_1:0:2><TERRORIST>\" "
     "[939 214 1678] with \"hkp2000\"",
     EVENT_KILL, DialectRule::kNone, kCt, kT, nullptr},
    {"\"Ann<2><STEAM_1:1:1><CT>\" [-206 316 1613] killed \"Bo<3><STEAM_1:0:2><TERRORIST>\" "
     "[939 214 1678] with \"ak47\" (headshot)",
     EVENT_KILL, DialectRule::kNone, kCt, kT, nullptr},
    // Lines the rules leave alone.
    {"\"A<Red>\" hurt \"B<Blue>\" for 23.5", EVENT_DAMAGE, DialectRule::kNone, "A<Red>",
     "B<Blue>", "for 23.5"},
    {"\"A<Red>\" killed \"B<Blue>\" with \"rocket\"", EVENT_KILL, DialectRule::kNone, "A<Red>",
     "B<Blue>", nullptr},
    {"\"A<2><[U:1:11]><Red>\" triggered \"healed\" against \"B<3><[U:1:12]><Blue>\" "
     "(healing \"50\")",
     0, DialectRule::kNone, kA, "healed", nullptr},
    {"\"A<2><[U:1:11]><Red>\" triggered \"damage\" against \"B<3><[U:1:12]><Blue>\" "
     "(weapon \"scattergun\")",
     0, DialectRule::kNone, kA, "damage", nullptr},
    {"\"A<2><[U:1:11]><Red>\" triggered \"damage\" against \"B<3><[U:1:12]><Blue>\" "
     "(damage \"\")",
     0, DialectRule::kNone, kA, "damage", nullptr},
    {"\"Ann<2><STEAM_1:1:1><CT>\" attacked \"Bo<3><STEAM_1:0:2><TERRORIST>\" with \"ak47\" "
     "(damage_armor \"3\") (health \"73\")",
     20, DialectRule::kNone, kCt, kT, "with "},
    {"\"A<2><[U:1:11]><Red>\" triggered \"flagevent\" (event \"dropped\") (position \"1 2 3\")",
     0, DialectRule::kNone, kA, "flagevent", nullptr},
    {"\"A<2><[U:1:11]><Red>\" triggered \"domination\" against \"B<3><[U:1:12]><Blue>\"", 0,
     DialectRule::kNone, kA, "domination", nullptr},
    {"\"A<2><[U:1:11]><Red>\" say \"triggered damage against me (damage \"9\")\"", 25,
     DialectRule::kNone, kA, nullptr, nullptr},
    {"Team \"Red\" triggered \"pointcaptured\" (cp \"0\") (numcappers \"0\")", EVENT_TEAM_T,
     DialectRule::kNone, "Team ", nullptr, nullptr},
    {"World triggered \"Round_Start\"", EVENT_ROUND_MARKER, DialectRule::kNone, nullptr, nullptr,
     nullptr},
};

// What one line gave besides its event: the parser's return value and the rule the dialect
// reported for it.
struct Parsed {
  int result;
  DialectRule rule;
};

// One line through the dialect and the real logscan as a run takes it.
Parsed through(testing_support::PluginSet *plugins, LogDialect *dialect,
               testing_support::EventRecord *record, const std::string &line) {
  // The callback must parse the text it is handed, not the original line: the dialect may pass a
  // rewritten copy, for example one with the position groups taken out.
  int result = dialect->read_line(line.c_str(), &record->event,
                                  [plugins](const gchar *read, ParsedEvent *event) {
                                    return plugins->parse_line(read, event, &plugins->config);
                                  });
  // The rule is read here because the next line read through the same dialect replaces it.
  return {result, dialect->last_rule()};
}

// Source rules on, with one action list for each kind of score. "flagevent" and "pointcaptured"
// are in no list, yet the table expects score codes for them: they have rules of their own and do
// not depend on this configuration.
brindle::DialectOptions source_on() {
  brindle::DialectOptions options;
  options.source = true;
  options.actions.score_a = {"captureblocked", "Planted_The_Bomb", "Rescued_A_Hostage"};
  options.actions.score_b = {"Defused_The_Bomb"};
  options.actions.penalty = {"Killed_A_Hostage"};
  return options;
}

TEST(LogDialect, EachRuleAndTheLinesItLeavesAlone) {
  testing_support::PluginSet plugins;
  ASSERT_TRUE(plugins.ok()) << plugins.error();
  LogDialect dialect(source_on());
  testing_support::EventRecord record;
  for (const Row &row : kRows) {
    // Log lines reach the dialect with their line feed, so the row's text gets one as well.
    std::string line = std::string(kPrefix) + row.body + "\n";
    Parsed parsed = through(&plugins, &dialect, &record, line);
    // Each row must be accepted, also those whose code stays 0. A refused line ends the test here,
    // as its event would say nothing and the totals below would be off.
    ASSERT_EQ(parsed.result, 1) << row.body;
    EXPECT_EQ(record.event.code, row.code) << row.body;
    EXPECT_EQ(parsed.rule, row.rule) << row.body;
    // The array is indexed by token number, so slot 1 is a null filler and the loop visits 0, 2
    // and 3.
    const char *expected[] = {row.t0, nullptr, row.t2, row.t3};
    for (int i : {0, 2, 3}) {
      if (expected[i] != nullptr) {
        EXPECT_EQ(record.token(i), expected[i]) << "token " << i << " of " << row.body;
      }
    }
    // A rule may give a line a code that needs more tokens than logscan set for it, so the count
    // is checked apart from the code. Damage needs 4 because its amount is token 3, a pair event 3
    // because its second player is token 2.
    if (row.rule != DialectRule::kNone) {
      // The engine acts on the event: enough tokens for its code.
      guint32 least = row.code == EVENT_DAMAGE ? 4 : row.code == EVENT_PAIR ? 3
                      : row.code == EVENT_SCORE_B ? 3 : 2;
      EXPECT_GE(record.event.token_count, least) << row.body;
    }
  }
  // Three rows match the configured score_a list: the planted bomb, the rescued hostage and the
  // blocked capture. The defended flag gives the same code but counts under its own rule.
  EXPECT_EQ(dialect.rule_counts()[static_cast<size_t>(DialectRule::kTriggerScoreA)], 3u);
  // Three rows hold "attacked", but the one with only damage_armor has no amount to take and is
  // left alone, which leaves two.
  EXPECT_EQ(dialect.rule_counts()[static_cast<size_t>(DialectRule::kDamageAttacked)], 2u);
}

// The expected columns of the table are not used here. Each line is also parsed without the
// dialect, and the two readings must agree in result, code and token 2.
TEST(LogDialect, OffLeavesEveryLineAsLogscanReadsIt) {
  testing_support::PluginSet plugins;
  brindle::DialectOptions options = source_on();
  options.source = false;
  options.partial_logs = true;  // on, but it touches neither groups nor codes
  LogDialect dialect(options);
  // Two records, so that the plain parse does not overwrite the event and tokens it is compared
  // with.
  testing_support::EventRecord record, plain;
  for (const Row &row : kRows) {
    std::string line = std::string(kPrefix) + row.body + "\n";
    Parsed parsed = through(&plugins, &dialect, &record, line);
    int result = plugins.parse_line(line.c_str(), &plain.event, &plugins.config);
    EXPECT_EQ(parsed.result, result) << row.body;
    EXPECT_EQ(parsed.rule, DialectRule::kNone);
    EXPECT_EQ(record.event.code, plain.event.code) << row.body;
    EXPECT_EQ(record.token(2), plain.token(2)) << row.body;
  }
}

// Actions count by the configured lists alone: a name in no list keeps code 0, and "flag_hel"
// shows that the beginning of a listed name is not a match.
TEST(LogDialect, ConfiguredActionsCount) {
  testing_support::PluginSet plugins;
  brindle::DialectOptions options;
  options.source = true;
  options.actions.score_b = {"flag_held"};
  options.actions.penalty = {"Killed_A_Teammate"};
  LogDialect dialect(options);
  testing_support::EventRecord record;
  struct Case {
    const char *action;
    gint32 code;
  } cases[] = {{"flag_held", EVENT_SCORE_B},
               {"Killed_A_Teammate", EVENT_PENALTY_A},
               {"Planted_The_Bomb", 0},  // not listed any more
               {"flag_hel", 0}};
  for (const Case &c : cases) {
    std::string line = std::string(kPrefix) + "\"A<2><[U:1:11]><Red>\" triggered \"" + c.action +
                       "\"\n";
    through(&plugins, &dialect, &record, line);
    EXPECT_EQ(record.event.code, c.code) << c.action;
  }
}

// The text in a buffer of exactly its own size, so that a read past its
// end is a fault the sanitizer build reports.
std::unique_ptr<char[]> exact(const std::string &text) {
  // The extra byte holds the terminator. A std::string's own buffer can have spare room after the
  // text, where an overlong read would go unnoticed.
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

TEST(LogDialect, PositionGroupForms) {
  struct Case {
    const char *body;
    const char *cleaned;  // null: left as it is
  };
  // A group is taken out only when it follows a closing quote and one space, holds three integers
  // with single spaces between them, and has a space after it. The group goes together with one of
  // its two spaces: "A" [1 2 3] x becomes "A" x. Signs and leading zeros are allowed, as in +1 -0
  // 00.
  const Case cases[] = {
      {"\"A\" [-206 316 1613] killed \"B\" [939 214 1678] with \"x\"",
       "\"A\" killed \"B\" with \"x\""},
      {"\"A\" [+1 -0 00] x", "\"A\" x"},
      {"\"A\" [1 2 3] \"B\" [4 5 6] x", "\"A\" \"B\" x"},
      // One pass: the group after a group stands, as the text had no
      // quote before it.
      {"\"A\" [1 2 3] [4 5 6] x", "\"A\" [4 5 6] x"},
      {"\"A\" [1 2 3]\n", nullptr},       // no space after it
      {"\"A\" [1 2 3]", nullptr},         // the line ends there
      {"\"A\" [1.5 2 3] x", nullptr},     // not integers
      {"\"A\" [1 2] x", nullptr},         // two numbers
      {"\"A\" [1 2 3 4] x", nullptr},     // four
      {"\"A\" [1  2 3] x", nullptr},      // two spaces
      {"\"A\"  [1 2 3] x", nullptr},      // two spaces before it
      {"\"A\"[1 2 3] x", nullptr},        // none
      {"\"A\" [- 2 3] x", nullptr},       // a sign alone
      {"\"A\" [1 2 3", nullptr},          // cut short
      {"\"A\" [", nullptr},
      {"\"A\" [-", nullptr},
      {"\"A\" [1 2 3] ", "\"A\" "},
  };
  for (const Case &c : cases) {
    std::string line = std::string(kPrefix) + c.body;
    auto copy = exact(line);
    // The marker shows that the output string is not touched when there is nothing to take out, so
    // a caller must go by the return value and not by the string.
    std::string out = "untouched";
    bool changed = brindle::strip_position_groups(copy.get(), &out);
    EXPECT_EQ(changed, c.cleaned != nullptr) << c.body;
    // The test without rewriting must give the same answer as the rewriting for every form, or one
    // of them would see groups the other does not.
    EXPECT_EQ(brindle::has_position_group(copy.get()), c.cleaned != nullptr) << c.body;
    EXPECT_EQ(out, c.cleaned != nullptr ? std::string(kPrefix) + c.cleaned : "untouched")
        << c.body;
  }
  // Within the time prefix nothing is taken out, and a line shorter than
  // the prefix is read no further than its end.
  for (const char *line : {"L 11/03/2025 - 19:3\" [1 2 3] x", "\" [1 2 3] ", "L 1", ""}) {
    // In the first line the quote is byte 19 and the bracket byte 21, both inside the 25-byte
    // prefix, so the well-formed group stays although the line runs on past the prefix.
    auto copy = exact(line);
    std::string out;
    EXPECT_FALSE(brindle::strip_position_groups(copy.get(), &out)) << line;
  }
}

TEST(LogDialect, PartialLogsFirstLinesAndByteOrderMarks) {
  testing_support::PluginSet plugins;
  brindle::DialectOptions options;
  options.partial_logs = true;
  LogDialect dialect(options);
  plugins.config.max_log_age_months = 11;
  // The time is taken once and the lines are built from it, because the validity test depends on a
  // log's age and fixed dates would in time grow too old.
  std::time_t now = std::time(nullptr);
  std::string today = testing_support::prefix(now);
  // Takes the path of a run: the dialect picks the text to judge and the plugin judges it. The
  // text may lie in the dialect's own buffer, so it is used before the next call.
  auto accepted = [&](LogDialect *with, const std::string &line) {
    const gchar *read = with->first_line_for(line.c_str());
    return plugins.is_valid_log(read, &plugins.config);
  };
  // The expected verdicts for the same line, first with the default options, then with partial
  // logs on.
  struct Case {
    std::string line;
    int plain, partial;
  };
  // The partial column accepts a line that has a valid time prefix and no start text, even with an
  // empty body, and ignores a leading UTF-8 mark. A bad time, a short prefix or text of another
  // kind is refused in both columns.
  const Case cases[] = {
      {testing_support::log_start(now), 1, 1},
      {"\xEF\xBB\xBF" + testing_support::log_start(now), 0, 1},
      {today + "\"A<2><[U:1:11]><Red>\" killed \"B<3><[U:1:12]><Blue>\" with \"x\"\n", 0, 1},
      {"\xEF\xBB\xBF" + today + "World triggered \"Round_Start\"\n", 0, 1},
      {today + "\n", 0, 1},
      {"L 01/01/1969 - 10:00:00: Log file started\n", 0, 0},  // no valid time
      {"hello world, this is not a log at all\n", 0, 0},
      {"L 11/03/2025 - 19:30:00\n", 0, 0},  // shorter than the prefix
      // The seconds run on into the body: no start line of another time.
      {today.substr(0, 23) + "00" + "7 World triggered \"x\"\n", 0, 0},
      {"", 0, 0},
  };
  LogDialect off;
  for (const Case &c : cases) {
    EXPECT_EQ(accepted(&off, c.line), c.plain) << c.line;
    EXPECT_EQ(accepted(&dialect, c.line), c.partial) << c.line;
  }
  // The age test still holds: a month back beyond max_log_age_months.
  plugins.config.max_log_age_months = 0;
  // Forty days is longer than any month, so this time falls in an earlier calendar month whatever
  // today's date is.
  std::time_t month_ago = now - 40 * 24 * 3600;
  EXPECT_EQ(accepted(&dialect, testing_support::prefix(month_ago) + "World triggered \"x\"\n"), 0);
  // With the same limit of 0 a line from today still passes, so the refusal above comes from the
  // age and not from the limit itself.
  EXPECT_EQ(accepted(&dialect, today + "World triggered \"x\"\n"), 1);

  // parse_line and parse_timestamp read a line without its mark.
  std::string marked = "\xEF\xBB\xBF" + today + "\"A<Red>\" killed \"B<Blue>\" with \"x\"\n";
  testing_support::EventRecord record;
  const gchar *read = dialect.parse_line_for(marked.c_str());
  EXPECT_EQ(plugins.parse_line(read, &record.event, &plugins.config), 1);
  EXPECT_EQ(record.event.code, EVENT_KILL);
  gint32 seconds = 0;
  read = dialect.timestamp_line_for(marked.c_str());
  EXPECT_EQ(plugins.parse_timestamp(read, &seconds, &plugins.config), 1);
  // This compares the pointers, not the text: with the option off the caller gets its own line
  // back, mark included, and no copy.
  EXPECT_EQ(off.timestamp_line_for(marked.c_str()), marked.c_str());
}

// The text is the shortest that still stands for the same double. 0.1 gives "0.1", where a fixed
// 17 digits would give 0.10000000000000001, while one third needs sixteen digits. Very large
// values take the exponent form, as 1e+21 does.
TEST(LogDialect, ShortestNumberTextReadsBackExactly) {
  struct Case {
    double value;
    const char *text;
  } cases[] = {{0.0, "0"},   {1.5, "1.5"},     {27.0 * 0.05, "1.35"},  {0.1, "0.1"},
               {1e21, "1e+21"}, {-2.25, "-2.25"}, {1.0 / 3.0, "0.3333333333333333"}};
  for (const Case &c : cases) EXPECT_EQ(brindle::shortest_number_text(c.value), c.text);
}

}  // namespace
