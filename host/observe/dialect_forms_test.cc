// dialect_forms_test.cc: the line forms that logscan misreads, each through
// the dialect and the real logscan as a run takes it, and the rounds of
// live play.
#include "host/observe/dialect_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/observe/live_play.h"
#include "host/observe/log_dialect.h"
#include "tests/test_support.h"

namespace {

using brindle::DialectRule;
using brindle::LogDialect;

const char kPrefix[] = "L 11/03/2025 - 19:30:00: ";

struct Step {
  const char *body;  // after the time prefix
  gint32 code;       // the event's code afterwards
  DialectRule rule;
  const char *t0, *t1, *t2, *t4;  // tokens afterwards; null: not compared
};

// Lines read one after another by one dialect: the map and role rules
// depend on the lines before.
const Step kSteps[] = {
    // Damage without a target: the engine's activity event, the amount kept
    // for the tree.
    {"\"Ann<3><[U:1:1001]><Red>\" triggered \"damage\" (damage \"69\")", EVENT_PLAYER_ACTIVITY,
     DialectRule::kDamageUntargeted, "Ann<3><[U:1:1001]><Red>", nullptr, nullptr, nullptr},
    {"\"Ann<3><[U:1:1001]><Red>\" triggered \"damage\" (damage \"\")", 0, DialectRule::kNone,
     nullptr, nullptr, nullptr, nullptr},
    // Names with double quotes, as the actor and as the victim.
    {"\"A \"fake\" -AA-<7><[U:1:1002]><Blue>\" killed \"Bo<4><[U:1:1003]><Red>\" with "
     "\"scattergun\"",
     EVENT_KILL, DialectRule::kNone, "A \"fake\" -AA-<7><[U:1:1002]><Blue>", "killed ",
     "Bo<4><[U:1:1003]><Red>", "scattergun"},
    {"\"Bo<4><[U:1:1003]><Red>\" killed \"\"Q\" x<8><[U:1:1009]><Blue>\" with \"knife\"",
     EVENT_KILL, DialectRule::kNone, "Bo<4><[U:1:1003]><Red>", nullptr,
     "\"Q\" x<8><[U:1:1009]><Blue>", "knife"},
    // ... with position groups too.
    {"\"Dee \"D\"<2><STEAM_1:0:5><TERRORIST>\" [1 2 3] killed \"Eve<3><STEAM_1:0:6><CT>\" "
     "[4 5 6] with \"ak47\"",
     EVENT_KILL, DialectRule::kNone, "Dee \"D\"<2><STEAM_1:0:5><TERRORIST>", nullptr,
     "Eve<3><STEAM_1:0:6><CT>", "ak47"},
    // A quote in a weapon or another text is no player's.
    {"\"Bo<4><[U:1:1003]><Red>\" triggered \"damage\" against \"Cy<5><[U:1:1004]><Blue>\" "
     "(damage \"7\")",
     EVENT_DAMAGE, DialectRule::kDamageTriggered, "Bo<4><[U:1:1003]><Red>", nullptr,
     "Cy<5><[U:1:1004]><Blue>", nullptr},
    // A bracketed tail with a space (and a CR) after it: the capture counts.
    {"Team \"Blue\" triggered \"pointcaptured\" (cp \"2\") (cpname \"#cap_3\") (numcappers \"2\") "
     "(player1 \"Ann<3><[U:1:1001]><Blue>\") (position1 \"1 2 3\") "
     "(player2 \"Cy<5><[U:1:1004]><Blue>\") (position2 \"4 5 6\") \r",
     EVENT_SCORE_B, DialectRule::kPointCaptured, "Ann<3><[U:1:1001]><Blue>", nullptr, nullptr,
     nullptr},
    // A fake death is no event.
    {"\"Spy<6><[U:1:1006]><Blue>\" killed \"Ann<3><[U:1:1001]><Red>\" with \"knife\" "
     "(customkill \"feign_death\") ",
     0, DialectRule::kFeignDeath, nullptr, nullptr, nullptr, nullptr},
    {"\"Spy<6><[U:1:1006]><Blue>\" killed \"Ann<3><[U:1:1001]><Red>\" with \"knife\" "
     "(customkill \"backstab\")",
     EVENT_KILL, DialectRule::kNone, nullptr, nullptr, nullptr, "knife"},
    // An item dropped is no disconnect; a disconnect stays one.
    {"\"Dee<2><STEAM_1:0:5><TERRORIST>\" dropped \"glock\"", 0, DialectRule::kItemDropped,
     nullptr, nullptr, nullptr, nullptr},
    {"\"Dee<2><STEAM_1:0:5><TERRORIST>\" disconnected (reason \"Disconnect\")",
     EVENT_PLAYER_DISCONNECT, DialectRule::kNone, nullptr, nullptr, nullptr, nullptr},
    // A kill of a team mate is a teamkill.
    {"\"Dee<2><STEAM_1:0:5><CT>\" [1 2 3] killed \"Eve<3><STEAM_1:0:6><CT>\" [4 5 6] with "
     "\"m4a1\"",
     EVENT_TEAMKILL, DialectRule::kSameTeamKill, "Dee<2><STEAM_1:0:5><CT>", nullptr,
     "Eve<3><STEAM_1:0:6><CT>", "m4a1"},
    // ... not in the game's old form, and not of oneself.
    {"\"Dee<CT>\" killed \"Eve<CT>\" with \"m4a1\"", EVENT_KILL, DialectRule::kNone, nullptr,
     nullptr, nullptr, nullptr},
    {"\"Dee<2><STEAM_1:0:5><CT>\" killed \"Dee<2><STEAM_1:0:5><CT>\" with \"world\"", EVENT_KILL,
     DialectRule::kNone, nullptr, nullptr, nullptr, nullptr},
    // Killed by the bomb: a death of the victim, no killer.
    {"\"Dee<2><STEAM_1:0:5><CT>\" [1 2 3] was killed by the bomb.", EVENT_PLAYER_ACTIVITY,
     DialectRule::kBombDeath, "Dee<2><STEAM_1:0:5><CT>", nullptr, nullptr, nullptr},
    // Map lines start a map that differs from the current one.
    {"Loading map \"cp_badlands\"", EVENT_MAP_START, DialectRule::kMapLine, nullptr,
     "cp_badlands", nullptr, nullptr},
    {"Started map \"cp_badlands\" (CRC \"123\")", 0, DialectRule::kMapUnchanged, nullptr, nullptr,
     nullptr, nullptr},
    {"Current map \"CP_Badlands\"", 0, DialectRule::kMapUnchanged, nullptr, nullptr, nullptr,
     nullptr},
    {"Current map \"cp_freight_final1\"", EVENT_MAP_START, DialectRule::kMapLine, nullptr,
     "cp_freight_final1", nullptr, nullptr},
    {"World triggered \"Match_Start\" on \"de_cache\"", EVENT_MAP_START, DialectRule::kMapLine,
     nullptr, "de_cache", nullptr, nullptr},
    // The game's own start line of another map, and then of the same map
    // again (a restart), stay the engine's.
    {"Started map \"ctf_2fort\" (CRC \"1\")", EVENT_MAP_START, DialectRule::kNone, nullptr,
     "ctf_2fort", nullptr, nullptr},
    {"Started map \"ctf_2fort\" (CRC \"1\")", EVENT_MAP_START, DialectRule::kNone, nullptr,
     "ctf_2fort", nullptr, nullptr},
    {"World triggered \"Round_Start\"", EVENT_ROUND_MARKER, DialectRule::kNone, nullptr,
     "Round_Start", nullptr, nullptr},
    // Spawning as a role other than the one held changes it, in lower case.
    {"\"Ann<3><[U:1:1001]><Red>\" spawned as \"Soldier\"", EVENT_ROLE_CHANGE,
     DialectRule::kSpawnedAs, nullptr, nullptr, "soldier", nullptr},
    {"\"Ann<3><[U:1:1001]><Red>\" spawned as \"Soldier\"", 0, DialectRule::kNone, nullptr,
     nullptr, nullptr, nullptr},
    // Reconnected with another user number: the same account, the same role.
    {"\"Ann<9><[U:1:1001]><Red>\" spawned as \"soldier\"", 0, DialectRule::kNone, nullptr,
     nullptr, nullptr, nullptr},
    {"\"Ann<9><[U:1:1001]><Red>\" changed role to \"medic\"", EVENT_ROLE_CHANGE,
     DialectRule::kNone, nullptr, nullptr, "medic", nullptr},
    {"\"Ann<9><[U:1:1001]><Red>\" spawned as \"Medic\"", 0, DialectRule::kNone, nullptr, nullptr,
     nullptr, nullptr},
    {"\"Ann<9><[U:1:1001]><Red>\" spawned as \"Scout\"", EVENT_ROLE_CHANGE,
     DialectRule::kSpawnedAs, nullptr, nullptr, "scout", nullptr},
    // Bots are told apart by name.
    {"\"Orin<8><BOT><Red>\" spawned as \"Scout\"", EVENT_ROLE_CHANGE, DialectRule::kSpawnedAs,
     nullptr, nullptr, "scout", nullptr},
};

brindle::DialectOptions source_on() {
  brindle::DialectOptions options;
  options.source = true;
  return options;
}

struct Read {
  int result;
  std::string as;  // the line logscan read
};

Read through(testing_support::PluginSet *plugins, LogDialect *dialect,
             testing_support::EventRecord *record, const std::string &line) {
  std::string as;
  int result = dialect->read_line(line.c_str(), &record->event,
                                  [&](const gchar *read, ParsedEvent *event) {
                                    as = read;
                                    return plugins->parse_line(read, event, &plugins->config);
                                  });
  return {result, as};
}

TEST(DialectForms, EachLineFormAsTheGameMeansIt) {
  testing_support::PluginSet plugins;
  ASSERT_TRUE(plugins.ok()) << plugins.error();
  LogDialect dialect(source_on());
  testing_support::EventRecord record;
  for (const Step &step : kSteps) {
    std::string line = std::string(kPrefix) + step.body + "\n";
    Read read = through(&plugins, &dialect, &record, line);
    ASSERT_EQ(read.result, 1) << step.body;
    EXPECT_EQ(record.event.code, step.code) << step.body;
    EXPECT_EQ(dialect.last_rule(), step.rule) << step.body;
    const char *expected[] = {step.t0, step.t1, step.t2, nullptr, step.t4};
    for (int i : {0, 1, 2, 4}) {
      if (expected[i] != nullptr) {
        EXPECT_EQ(record.token(i), expected[i]) << "token " << i << " of " << step.body;
      }
    }
  }
  const auto &counts = dialect.rule_counts();
  EXPECT_EQ(counts[static_cast<size_t>(DialectRule::kMapLine)], 3u);
  EXPECT_EQ(counts[static_cast<size_t>(DialectRule::kMapUnchanged)], 2u);
  EXPECT_EQ(counts[static_cast<size_t>(DialectRule::kSpawnedAs)], 3u);
}

TEST(DialectForms, WithTheDialectOffEveryLineIsLogscansOwn) {
  testing_support::PluginSet plugins;
  LogDialect off;
  testing_support::EventRecord record, plain;
  for (const Step &step : kSteps) {
    std::string line = std::string(kPrefix) + step.body + "\n";
    Read read = through(&plugins, &off, &record, line);
    EXPECT_EQ(read.as, line);
    int result = plugins.parse_line(line.c_str(), &plain.event, &plugins.config);
    EXPECT_EQ(read.result, result);
    EXPECT_EQ(record.event.code, plain.event.code) << step.body;
    EXPECT_EQ(off.last_rule(), DialectRule::kNone);
  }
}

TEST(DialectForms, QuotedNamesAndTailsRewriteOnlyWhatTheyMust) {
  struct Case {
    const char *body;
    const char *as;  // null: unchanged
  };
  const Case cases[] = {
      {"\"A \"x\" B<7><[U:1:2]><Blue>\" killed \"C<4><[U:1:3]><Red>\" with \"w\"",
       "\"A \\1\"x\\1\" B<7><[U:1:2]><Blue>\" killed \"C<4><[U:1:3]><Red>\" with \"w\"\n"},
      // No player shape at the `>"`: left as logscan reads it.
      {"\"A \"x\" B<Blue>\" killed \"C<Red>\" with \"w\"", nullptr},
      {"\"A \"x\" B<q><[U:1:2]><Blue>\" killed \"C<Red>\" with \"w\"", nullptr},
      // Quotes in a chat text or a weapon are nobody's name.
      {"\"A<7><[U:1:2]><Blue>\" say \"I said \"hi\" <3><4><5>\"", nullptr},
      {"\"A<7><[U:1:2]><Blue>\" triggered \"x\"y\" against \"C<4><[U:1:3]><Red>\"", nullptr},
      {"\"A<7><[U:1:2]><Blue>\" killed \"C<4><[U:1:3]><Red>\" with \"w\" (x \"1\")  ",
       "\"A<7><[U:1:2]><Blue>\" killed \"C<4><[U:1:3]><Red>\" with \"w\" (x \"1\")\n"},
      {"\"A<7><[U:1:2]><Blue>\" killed \"C<4><[U:1:3]><Red>\" with \"w\" (x \"1\")\r", nullptr},
      {"\"A<7><[U:1:2]><Blue>\" say \"bye\"  ", nullptr},
      {"\"A \"", nullptr},
      {"\"", nullptr},
      {"", nullptr},
  };
  for (const Case &c : cases) {
    std::string line = std::string(kPrefix) + c.body + "\n";
    std::string out = "untouched";
    bool changed = brindle::adapt_quotes_and_tail(line.c_str(), &out);
    EXPECT_EQ(changed, c.as != nullptr) << c.body;
    if (c.as != nullptr) {
      EXPECT_EQ(out, std::string(kPrefix) + c.as) << c.body;
    }
  }
}

TEST(DialectForms, CommentLinesBeforeAPartialLogsFirstTimedLine) {
  testing_support::PluginSet plugins;
  plugins.config.max_log_age_months = 11;
  brindle::DialectOptions options;
  options.partial_logs = true;
  LogDialect dialect(options);
  std::string timed = testing_support::prefix(std::time(nullptr)) + "World triggered \"x\"\n";
  std::string old = "L 01/01/1999 - 10:00:00: World triggered \"x\"\n";
  // Two files begin with the same comment: each is judged by its own
  // first timed line, in the order the run reads them.
  dialect.note_comment_head("#Log from 10.0.0.1\n", timed);
  dialect.note_comment_head("#Log from 10.0.0.1\n", old);
  plugins.config.max_log_age_months = 0;
  EXPECT_EQ(plugins.is_valid_log(dialect.first_line_for("#Log from 10.0.0.1\n"), &plugins.config),
            1);
  testing_support::EventRecord record;
  EXPECT_EQ(through(&plugins, &dialect, &record, "#Log from 10.0.0.1\n").result, 0);
  EXPECT_EQ(through(&plugins, &dialect, &record, "# second comment\n").result, 0);
  EXPECT_EQ(through(&plugins, &dialect, &record, timed).result, 1);
  EXPECT_EQ(record.event.code, EVENT_ROUND_MARKER);
  // After the first timed line a '#' line is read as it stands.
  EXPECT_EQ(through(&plugins, &dialect, &record, "#" + timed.substr(1)).as, "#" + timed.substr(1));
  // The second file's timed line is older than max_log_age_months allows
  // (unless it falls in this month of another year: then it is accepted).
  std::tm now{};
  std::time_t t = std::time(nullptr);
  localtime_r(&t, &now);
  EXPECT_EQ(plugins.is_valid_log(dialect.first_line_for("#Log from 10.0.0.1\n"), &plugins.config),
            now.tm_mon == 0 ? 1 : 0);
  // Without a noted timed line, or with the option off, a comment is no
  // log's first line.
  EXPECT_EQ(plugins.is_valid_log(dialect.first_line_for("#Log from 10.0.0.2\n"), &plugins.config),
            0);
  LogDialect off;
  off.note_comment_head("#Log from 10.0.0.3\n", timed);
  EXPECT_EQ(plugins.is_valid_log(off.first_line_for("#Log from 10.0.0.3\n"), &plugins.config), 0);
}

// The rounds of one file, and the events of play outside them.
TEST(LivePlay, OnlyRoundsCountAndGameOverEndsOne) {
  testing_support::PluginSet plugins;
  brindle::DialectOptions options = source_on();
  options.live_play = true;
  LogDialect dialect(options);
  testing_support::EventRecord record;
  const char kKill[] = "\"A<2><[U:1:11]><Red>\" killed \"B<3><[U:1:12]><Blue>\" with \"x\"";
  struct Line {
    const char *time;
    const char *body;
    gint32 code;
    bool in_round;
  } lines[] = {
      {"19:30:00", kKill, EVENT_PAIR, false},  // warm-up
      {"19:30:01", "\"A<2><[U:1:11]><Red>\" committed suicide with \"world\"", 0, false},
      {"19:30:02", "\"A<2><[U:1:11]><Red>\" changed role to \"medic\"", EVENT_ROLE_CHANGE, false},
      {"19:30:10", "World triggered \"Round_Start\"", EVENT_ROUND_MARKER, true},
      {"19:30:11", kKill, EVENT_KILL, true},
      {"19:30:12", "\"A<2><[U:1:11]><Red>\" triggered \"damage\" against \"B<3><[U:1:12]><Blue>\" "
                   "(damage \"5\")",
       EVENT_DAMAGE, true},
      {"19:31:10", "World triggered \"Round_Win\" (winner \"Red\")", EVENT_ROUND_MARKER, false},
      {"19:31:11", kKill, EVENT_PAIR, false},  // humiliation
      {"19:31:12", "\"A<2><[U:1:11]><Red>\" triggered \"Planted_The_Bomb\"",
       EVENT_PLAYER_ACTIVITY, false},
      {"19:31:20", "World triggered \"Round_Start\"", EVENT_ROUND_MARKER, true},
      {"19:31:30", "World triggered \"Game_Over\" reason \"x\"", EVENT_ROUND_MARKER, false},
      {"19:31:31", kKill, EVENT_PAIR, false},
  };
  options.actions.score_a = {"Planted_The_Bomb"};
  dialect.set_options(options);
  dialect.first_line_for("L 11/03/2025 - 19:30:00: Log file started\n");
  for (const Line &l : lines) {
    std::string line = std::string("L 11/03/2025 - ") + l.time + ": " + l.body + "\n";
    through(&plugins, &dialect, &record, line);
    EXPECT_EQ(record.event.code, l.code) << l.body;
    EXPECT_EQ(dialect.live_play().in_round(), l.in_round) << l.body;
    EXPECT_EQ(dialect.live_play().counts(), l.in_round) << l.body;
  }
  const brindle::LivePlay &live = dialect.live_play();
  EXPECT_EQ(live.rounds_started(), 2u);
  EXPECT_EQ(live.rounds_ended(), 2u);
  EXPECT_EQ(live.live_seconds(), 60 + 10);
  EXPECT_EQ(dialect.rule_counts()[static_cast<size_t>(DialectRule::kOutsidePlay)], 5u);
}

TEST(LivePlay, ARoundCutOffByItsFileEndsAtItsLastLine) {
  brindle::LivePlay live;
  live.reset(true);
  testing_support::EventRecord record;
  testing_support::PluginSet plugins;
  auto feed = [&](const std::string &line) {
    plugins.parse_line(line.c_str(), &record.event, &plugins.config);
    live.feed(line.c_str(), &record.event);
  };
  live.begin_file();
  feed("L 11/03/2025 - 19:30:10: World triggered \"Round_Start\"\n");
  EXPECT_EQ(live.last_change(), brindle::LivePlay::Change::kRoundStarted);
  feed("L 11/03/2025 - 19:30:40: \"A<Red>\" killed \"B<Blue>\" with \"x\"\n");
  EXPECT_TRUE(live.counts());
  live.begin_file();
  EXPECT_FALSE(live.in_round());
  EXPECT_FALSE(live.counts());
  EXPECT_EQ(live.live_seconds(), 30);
  // Off, every line counts, and the rounds are followed all the same.
  live.reset(false);
  EXPECT_TRUE(live.counts());
  feed("L 11/03/2025 - 19:30:10: World triggered \"Round_Start\"\n");
  EXPECT_TRUE(live.in_round());
  EXPECT_EQ(live.rounds_started(), 1u);
}

}  // namespace
