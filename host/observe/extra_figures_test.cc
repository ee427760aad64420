// extra_figures_test.cc: the scoreboard's extra figures counted from the
// lines of a run through the real logscan, the engine and the dialect:
// each member's line forms, the time of rounds, a two-team match counted
// by hand with live play off and on, and the kill matrix of the match.
#include "host/observe/extra_figures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/matches/match.h"
#include "host/observe/log_dialect.h"
#include "host/observe/observers.h"
#include "host/observe/platform_ids.h"
#include "tests/test_support.h"

namespace {

using brindle::ExtraFigures;
using brindle::Extras;
using testing_support::Plugins;
using testing_support::TempDir;

// The figures do not depend on which actions the statistics count.
brindle::DialectOptions source_on(bool live_play) {
  brindle::DialectOptions options;
  options.source = true;
  // Live play is the one setting the callers vary; source stays on for each run here.
  options.live_play = live_play;
  return options;
}

// A run over one file of `bodies` (a line a second after the start line),
// players keyed by the bare name as platform_ids splits it.
struct FileRun {
  // Declared before figures, whose key lookup uses plugins, platform_ids and token: members are
  // built in this order and destroyed in reverse, so figures never outlives what it calls.
  Plugins plugins;
  TempDir dir;
  brindle::PlatformIds platform_ids;
  brindle::LogDialect dialect;
  // Scratch string that the key lookup refills on each call; the run owns it and frees it in the
  // destructor.
  GString *token = g_string_new(nullptr);
  ExtraFigures figures;
  // The statistics tree, owned by the run. It stays null until go() has generated it, also when an
  // assertion leaves go() early.
  GameStats *stats = nullptr;

  // The lookup handed to figures captures this, and the run owns raw pointers, so a FileRun must
  // stay where it was built: a copy's lookup would still use the first object, and token would be
  // freed twice.
  explicit FileRun(bool live_play = false)
      : dialect(source_on(live_play)),
        figures(
            [this](std::string_view text, std::string *key) {
              // A string_view need not end in a zero byte, which g_string_assign relies on, so the
              // text goes through a std::string first.
              g_string_assign(token, std::string(text).c_str());
              PlayerRef ref{};
              int result = plugins.parse_player(token, &ref, &plugins.config);
              // platform_ids sees the parser's result and may replace it along with ref, so the
              // test for 1 has to come after this call. With any other result the token gives no
              // key and key is left untouched.
              result = platform_ids.after_parse_player(token, &ref, result);
              if (result != 1) return false;
              key->assign(ref.name);
              return true;
            },
            dialect) {}
  ~FileRun() {
    // Runs while plugins is still alive, since members are destroyed after the destructor's body.
    // The null test covers a run whose go() stopped before the tree was made.
    if (stats != nullptr) plugins.free(stats);
    g_string_free(token, TRUE);
  }

  // Lines given as bodies after a start line, or whole (the start line
  // first).
  void go(const std::vector<std::string> &bodies, bool whole_lines = false) {
    // With whole_lines false, bodies[i] is stamped i + 1 seconds after the start line, so the
    // position in the list doubles as the time: the eighth body happens at second 8. With
    // whole_lines true, the caller stamps the lines and must leave off the newline, which is added
    // here.
    std::time_t t = testing_support::base_time();
    std::string text = whole_lines ? std::string() : testing_support::log_start(t);
    for (size_t i = 0; i < bodies.size(); i++) {
      text += whole_lines ? bodies[i] + "\n"
                          : testing_support::line(t + static_cast<std::time_t>(i) + 1, bodies[i]);
    }
    dir.write("L0101000.log", text);
    brindle::Observers observers;
    // platform_ids is put at the front so that it stands ahead of figures among the observers,
    // whatever is subscribed later with subscribe().
    observers.subscribe_front(&platform_ids);
    observers.subscribe(&figures);
    observers.set_dialect(&dialect);
    std::string error;
    // ASSERT_TRUE returns from go() alone, not from the test that called it, so the test's own
    // expectations still run afterwards.
    ASSERT_TRUE(observers.install(BRINDLE_PLUGIN_DIR, &plugins.config, &error)) << error;
    // The whole log is read inside this call, while the local observers object is still alive; the
    // tree it returns belongs to the run from here on.
    stats = plugins.generate(dir.path);
    ASSERT_NE(stats, nullptr);
    // Called once the last line has been read and before any test asks for a figure; the values
    // compared through of() are those after finish().
    figures.finish();
  }
  guint64 of(const std::string &key, size_t member) const { return figures.of(key)[member]; }
};

// The tokens keep both of their quotes, so they can be joined straight into a line as actor,
// target or capper. The expectations use the bare name in front of the first '<'.
const char kAnn[] = "\"Ann<3><[U:1:1001]><Red>\"";
const char kBo[] = "\"Bo<4><[U:1:1003]><Blue>\"";
const char kMia[] = "\"Mia<5><[U:1:1005]><Red>\"";
// The same names as above with another id form and other teams. As the key is the bare name,
// figures from these tokens are still looked up under "Ann" and "Bo".
const char kAnnCt[] = "\"Ann<3><STEAM_1:0:1><CT>\"";
const char kBoT[] = "\"Bo<4><STEAM_1:0:2><TERRORIST>\"";

// Two char arrays cannot be joined with +, so the first part is made a std::string here.
std::string s(const char *a, const std::string &rest) { return std::string(a) + rest; }

struct MemberCase {
  // Shown when an expectation fails, to tell which row of the table it came from.
  const char *what;
  std::string body;
  // Every figure the line gives, as (key, member, value); all others are 0.
  std::vector<std::tuple<const char *, size_t, guint64>> expected;
};

// Each row is a log of one line, read from the file through to the figures. Checking the unlisted
// members for 0 matters as much as the listed ones: it shows that a line credits neither the wrong
// player nor a second figure.
TEST(ExtraFigures, EachMemberFromItsLineForms) {
  using namespace brindle;
  // Some rows rest on details of the reader. An empty amount fails whole_number, so the line has
  // no kind. A medic_death credits its target, not its actor. A quote inside a name does not end
  // the token, because the closing quote must follow '>'. In read_player_line the verb must come
  // right after the actor, so rows with [1 2 3] groups need those groups gone before the line gets
  // there.
  const std::vector<MemberCase> cases = {
      {"kill assist", s(kAnn, " triggered \"kill assist\" against " + std::string(kBo) +
                                  " (assister_position \"1 2 3\") (attacker_position \"4 5 6\")"),
       {{"Ann", kAssists, 1}}},
      {"assisted killing", s(kAnnCt, " assisted killing " + std::string(kBoT)),
       {{"Ann", kAssists, 1}}},
      {"damage against", s(kAnn, " triggered \"damage\" against " + std::string(kBo) +
                                     " (damage \"69\") (realdamage \"40\") (weapon \"scattergun\")"),
       {{"Ann", kDamage, 69}, {"Bo", kDamageTaken, 69}}},
      {"damage without a target", s(kAnn, " triggered \"damage\" (damage \"69\")"),
       {{"Ann", kDamage, 69}}},
      {"damage to oneself", s(kAnn, " triggered \"damage\" against " + std::string(kAnn) +
                                        " (damage \"50\")"),
       {}},
      {"damage without an amount", s(kAnn, " triggered \"damage\" against " + std::string(kBo) +
                                               " (damage \"\")"),
       {}},
      {"attacked with groups",
       s(kAnnCt, " [1 2 3] attacked " + std::string(kBoT) +
                     " [4 5 6] with \"ak47\" (damage \"27\") (damage_armor \"3\") (health \"73\")"),
       {{"Ann", kDamage, 27}, {"Bo", kDamageTaken, 27}}},
      {"healed", s(kMia, " triggered \"healed\" against " + std::string(kAnn) + " (healing \"87\")"),
       {{"Mia", kHealing, 87}, {"Ann", kHealingReceived, 87}}},
      {"an item's healing", s(kAnn, " picked up item \"medkit_small\" (healing \"20\")"), {}},
      {"chargedeployed", s(kMia, " triggered \"chargedeployed\" (medigun \"medigun\")"),
       {{"Mia", kUbercharges, 1}}},
      {"medic death with an uber",
       s(kBo, " triggered \"medic_death\" against " + std::string(kMia) +
                  " (healing \"300\") (ubercharge \"1\")"),
       {{"Mia", kMedicDeaths, 1}, {"Mia", kUberDrops, 1}}},
      {"medic death without", s(kBo, " triggered \"medic_death\" against " + std::string(kMia) +
                                         " (healing \"10\") (ubercharge \"0\")"),
       {{"Mia", kMedicDeaths, 1}}},
      {"headshot", s(kAnn, " killed " + std::string(kBo) +
                               " with \"sniperrifle\" (customkill \"headshot\") (attacker_position \"1 2 3\")"),
       {{"Ann", kHeadshots, 1}}},
      {"headshot, bomb game", s(kAnnCt, " [1 2 3] killed " + std::string(kBoT) +
                                            " [4 5 6] with \"ak47\" (headshot)"),
       {{"Ann", kHeadshots, 1}}},
      {"headshot through a wall", s(kAnnCt, " killed " + std::string(kBoT) +
                                                " with \"ak47\" (headshot penetrated)"),
       {{"Ann", kHeadshots, 1}}},
      {"backstab", s(kBo, " killed " + std::string(kAnn) + " with \"knife\" (customkill \"backstab\")"),
       {{"Bo", kBackstabs, 1}}},
      {"a feigned death", s(kBo, " killed " + std::string(kAnn) +
                                     " with \"knife\" (customkill \"feign_death\")"),
       {}},
      {"plain kill", s(kAnn, " killed " + std::string(kBo) + " with \"scattergun\""), {}},
      {"point captured, every capper, trailing space",
       "Team \"Red\" triggered \"pointcaptured\" (cp \"2\") (cpname \"#cap_3\") (numcappers \"2\") "
       "(player1 " + std::string(kAnn) + ") (position1 \"1 2 3\") (player2 " + std::string(kMia) +
           ") (position2 \"4 5 6\") ",
       {{"Ann", kCaptures, 1}, {"Mia", kCaptures, 1}}},
      {"flag captured", s(kAnn, " triggered \"flagevent\" (event \"captured\") (position \"1 2 3\")"),
       {{"Ann", kCaptures, 1}}},
      {"bomb planted", s(kBoT, " triggered \"Planted_The_Bomb\""), {{"Bo", kCaptures, 1}}},
      {"capture blocked", s(kBo, " triggered \"captureblocked\" (cp \"1\") (cpname \"#b\")"),
       {{"Bo", kCaptureBlocks, 1}}},
      {"flag defended", s(kBo, " triggered \"flagevent\" (event \"defended\")"),
       {{"Bo", kCaptureBlocks, 1}}},
      {"bomb defused", s(kAnnCt, " triggered \"Defused_The_Bomb\""), {{"Ann", kCaptureBlocks, 1}}},
      {"flag picked up", s(kAnn, " triggered \"flagevent\" (event \"picked up\")"), {}},
      {"domination", s(kAnn, " triggered \"domination\" against " + std::string(kBo)),
       {{"Ann", kDominations, 1}}},
      {"revenge", s(kBo, " triggered \"revenge\" against " + std::string(kAnn)),
       {{"Bo", kRevenges, 1}}},
      {"a name with quotes inside",
       "\"A \"fake\" -AA-<7><[U:1:1002]><Blue>\" triggered \"kill assist\" against " +
           std::string(kAnn),
       {{"A \"fake\" -AA-", kAssists, 1}}},
      {"a say line that looks like one", s(kAnn, " say \"triggered \"damage\" (damage \"9\")\""),
       {}},
  };
  for (const MemberCase &c : cases) {
    // A fresh run for each row, so that no count carries over from the row before.
    FileRun run;
    run.go({c.body});
    std::map<std::pair<std::string, size_t>, guint64> want;
    for (const auto &e : c.expected) want[{std::get<0>(e), std::get<1>(e)}] = std::get<2>(e);
    // These are the four names the table's lines use, so a figure booked to the other side of a
    // line is caught too.
    for (const char *key : {"Ann", "Bo", "Mia", "A \"fake\" -AA-"}) {
      // Stops short of kLiveSeconds, which is a matter of time rather than of one line and has its
      // own test. A member numbered after it would not be compared here.
      for (size_t m = 0; m < kLiveSeconds; m++) {
        auto found = want.find({key, m});
        EXPECT_EQ(run.of(key, m), found == want.end() ? 0u : found->second)
            << c.what << ": " << key << " " << extra_member_name(m);
      }
    }
  }
}

// Players whose tokens have the same length and the same first and last
// bytes, each named again after the others: every figure goes to its own.
TEST(ExtraFigures, TokensAlikeAtBothEndsKeepTheirOwnFigures) {
  using namespace brindle;
  // The names run from Twinname_10 to Twinname_49: equal length, equal beginning, and the same id
  // and team at the end. Only the two digits in the middle differ, so a lookup that compared just
  // the length and the ends would mix the players up.
  FileRun run;
  std::vector<std::string> bodies;
  const int kPlayers = 40;
  // Starting at 10 keeps the number at two digits, and with it the tokens at one length.
  auto name = [](int i) { return "Twinname_" + std::to_string(10 + i); };
  // In the second pass each name returns after 39 others, so a remembered token has to be matched
  // correctly and not merely stored.
  for (int round = 0; round < 2; round++) {
    for (int i = 0; i < kPlayers; i++) {
      // The amount is i + 1, different for each player, so figures that were swapped would show:
      // player 0 ends with 2 and player 39 with 80.
      bodies.push_back("\"" + name(i) + "<3><[U:1:1001]><Red>\" triggered \"damage\" against " +
                       std::string(kBo) + " (damage \"" + std::to_string(i + 1) + "\")");
    }
  }
  run.go(bodies);
  guint64 total = 0;
  for (int i = 0; i < kPlayers; i++) {
    EXPECT_EQ(run.of(name(i), kDamage), 2u * static_cast<guint64>(i + 1)) << name(i);
    total += 2u * static_cast<guint64>(i + 1);
  }
  // Bo is the target of all 80 lines, so its sum is 2 * (1 + ... + 40) = 1640.
  EXPECT_EQ(run.of("Bo", kDamageTaken), total);
}

// Every form cut at every byte is read without a byte past its end (the
// sanitizer build sees each cut in a buffer of exactly its size), its
// texts inside the line, an amount only once its property is closed.
TEST(ExtraFigures, EveryFormCutShortIsReadWithinItsBytes) {
  const std::string a = kAnn, b = kBo;
  const std::vector<std::string> bodies = {
      a + " triggered \"kill assist\" against " + b,
      a + " triggered \"damage\" against " + b + " (damage \"69\")",
      a + " triggered \"healed\" against " + b + " (healing \"87\")",
      b + " triggered \"medic_death\" against " + a + " (healing \"1\") (ubercharge \"1\")",
      a + " killed " + b + " with \"knife\" (customkill \"backstab\")",
      a + " killed " + b + " with \"ak47\" (headshot)",
      a + " attacked " + b + " with \"ak47\" (damage \"27\")",
      a + " assisted killing " + b,
      a + " triggered \"flagevent\" (event \"captured\")",
      "Team \"Red\" triggered \"pointcaptured\" (player1 " + a + ") (player2 " + b + ")",
      "Team \"Red\" final score \"3\" with \"6\" players",
      "Team \"CT\" scored \"16\" with \"5\" players",
      "Team \"CT\" triggered \"SFUI_Notice_CTs_Win\"",
      "World triggered \"Round_Win\" (winner \"Blue\")",
  };
  // The reader skips a fixed 25 bytes before the body. Cuts inside this prefix are tried as well,
  // and there it must give up without looking at a body.
  std::string prefix = testing_support::prefix(testing_support::base_time());
  for (const std::string &body : bodies) {
    std::string whole = prefix + body;
    // The bound is inclusive: cut 0 is the empty line and the last cut is the whole one.
    for (size_t cut = 0; cut <= whole.size(); cut++) {
      std::vector<char> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      // The overload called below finds the length with strlen, so the copy needs its own
      // terminator. It lies at end, outside the range a view may cover.
      bytes.push_back('\0');
      brindle::ExtraLine line;
      brindle::read_extra_line(bytes.data(), &line);
      const char *begin = bytes.data(), *end = begin + cut;
      for (std::string_view view : {line.actor, line.target, line.team}) {
        // An unset view has a null data pointer, which would fail the range check although nothing
        // was read.
        if (view.empty()) continue;
        EXPECT_TRUE(view.data() >= begin && view.data() + view.size() <= end) << whole << " " << cut;
      }
      // An amount is read only with its closing `")`.
      if (line.kind == brindle::ExtraKind::kDamage || line.kind == brindle::ExtraKind::kHealed) {
        // The search starts at the property itself, so a `")` elsewhere in the line cannot stand
        // in for its own. Cut after `(damage "6`, the line must not count as damage of 6; if the
        // cut falls before the property, find gives npos and an amount read there fails as well.
        EXPECT_EQ(std::string(begin, end).find("\")", whole.find("(damage") != std::string::npos
                                                         ? whole.find("(damage")
                                                         : whole.find("(healing")) == std::string::npos,
                  false) << cut;
      }
    }
  }
}

// live_seconds: the seconds of rounds between the player's first line and
// its disconnect or the file's last line; an open round ends there too.
TEST(ExtraFigures, LiveSecondsAreTheRoundsOfEachStay) {
  std::time_t t = testing_support::base_time();
  auto at = [t](int seconds, const std::string &body) {
    // Drops the newline that ends the line, because go() adds one to each whole line.
    std::string line = testing_support::line(t + seconds, body);
    return line.substr(0, line.size() - 1);
  };
  // The pauses from 100 to 120 and from 180 to 190 lie between rounds and count for nobody.
  // Game_Over closes the second round just as a win would, and the third is still open when the
  // file ends.
  FileRun run;
  run.go({testing_support::log_start(t).substr(0, testing_support::log_start(t).size() - 1),
          at(5, s(kBo, " joined team \"Blue\"")), at(10, "World triggered \"Round_Start\""),
          at(20, s(kAnn, " joined team \"Red\"")),
          at(100, "World triggered \"Round_Win\" (winner \"Red\")"),
          at(120, "World triggered \"Round_Start\""),
          at(150, s(kAnn, " disconnected (reason \"Disconnect\")")),
          at(170, s(kAnn, " connected, address \"192.0.2.1:27005\"")),
          at(180, "World triggered \"Game_Over\" reason \"Reached Time Limit\""),
          at(190, "World triggered \"Round_Start\""), at(200, s(kBo, " say \"gg\""))},
         true);
  // Ann: 20..100 and 120..150, then back from 170: 170..180, 190..200.
  // Bo: 10..100, 120..180, 190..200.
  EXPECT_EQ(run.of("Ann", brindle::kLiveSeconds), 80u + 30u + 10u + 10u);
  // Bo joins at 5, but its time starts with the round at 10. It never leaves, so it has 160
  // seconds against Ann's 130.
  EXPECT_EQ(run.of("Bo", brindle::kLiveSeconds), 90u + 60u + 10u);
}

// A match of two teams of two, every figure counted by hand from its lines.
// Before the first round: a warm-up kill, damage and healing; after the
// first round's win: a kill and an assist in the humiliation.
std::vector<std::string> two_team_match() {
  // Cy plays in this match alone, so its token is kept here with the others.
  const std::string ann = kAnn, bo = kBo, mia = kMia, cy = "\"Cy<6><[U:1:1006]><Blue>\"";
  // The order is part of the test: go() turns positions into seconds, and the expected round times
  // and line numbers in TwoTeamMatchCountedByHand are counted from this list. A line added or
  // removed in the middle shifts them.
  return {
      ann + " joined team \"Red\"", mia + " joined team \"Red\"", bo + " joined team \"Blue\"",
      cy + " joined team \"Blue\"",
      // warm-up
      ann + " killed " + bo + " with \"scattergun\"",
      ann + " triggered \"damage\" against " + bo + " (damage \"100\")",
      mia + " triggered \"healed\" against " + ann + " (healing \"50\")",
      "World triggered \"Round_Start\"",
      ann + " triggered \"damage\" against " + bo + " (damage \"60\")",
      ann + " killed " + bo + " with \"sniperrifle\" (customkill \"headshot\")",
      mia + " triggered \"kill assist\" against " + bo,
      mia + " triggered \"healed\" against " + ann + " (healing \"40\")",
      mia + " triggered \"chargedeployed\"",
      bo + " triggered \"damage\" (damage \"30\")",
      cy + " killed " + mia + " with \"knife\" (customkill \"backstab\")",
      cy + " triggered \"medic_death\" against " + mia + " (healing \"90\") (ubercharge \"1\")",
      "Team \"Red\" triggered \"pointcaptured\" (cp \"0\") (numcappers \"2\") (player1 " + ann +
          ") (position1 \"1 2 3\") (player2 " + mia + ") (position2 \"1 2 3\")",
      "World triggered \"Round_Win\" (winner \"Red\")",
      "Team \"Red\" current score \"1\" with \"2\" players",
      "Team \"Blue\" current score \"0\" with \"2\" players",
      // humiliation
      ann + " killed " + cy + " with \"scattergun\"",
      mia + " triggered \"kill assist\" against " + cy,
      "World triggered \"Round_Start\"",
      bo + " triggered \"flagevent\" (event \"captured\")",
      cy + " triggered \"captureblocked\" (cp \"1\")",
      bo + " killed " + ann + " with \"rocketlauncher\"",
      cy + " triggered \"domination\" against " + ann,
      "World triggered \"Round_Win\" (winner \"Blue\")",
      "Team \"Red\" current score \"1\" with \"2\" players",
      "Team \"Blue\" current score \"1\" with \"2\" players",
      "World triggered \"Round_Start\"",
      bo + " triggered \"damage\" against " + ann + " (damage \"25\")",
      "World triggered \"Round_Win\" (winner \"Blue\")",
      "Team \"Red\" final score \"1\" with \"2\" players",
      "Team \"Blue\" final score \"2\" with \"2\" players",
      "World triggered \"Game_Over\" reason \"Reached Win Limit\"",
  };
}

// Compares the members below kLiveSeconds for all four players. A player or member left out of
// want is expected to be 0, so callers list just what is not zero.
void expect_figures(const FileRun &run, const std::map<std::string, std::map<size_t, guint64>> &want,
                    const char *what) {
  for (const char *key : {"Ann", "Bo", "Mia", "Cy"}) {
    auto player = want.find(key);
    for (size_t m = 0; m < brindle::kLiveSeconds; m++) {
      guint64 expected = 0;
      // want is const, so at() is used after the count() test; operator[] could insert and does
      // not compile here.
      if (player != want.end() && player->second.count(m) != 0) expected = player->second.at(m);
      EXPECT_EQ(run.of(key, m), expected) << what << ": " << key << " " << brindle::extra_member_name(m);
    }
  }
}

TEST(ExtraFigures, TwoTeamMatchCountedByHand) {
  using namespace brindle;
  // The same log is read in both modes, so any difference in the figures comes from live play
  // alone.
  for (bool live_play : {false, true}) {
    FileRun run(live_play);
    run.go(two_team_match());
    const char *what = live_play ? "live play" : "every line";
    // Lines 5 to 7 (warm-up) and 21, 22 (humiliation) count only without
    // live play.
    guint64 warm = live_play ? 0 : 1;
    // With warm as 1, Ann's damage is 60 + 100 = 160 and Mia has 2 assists, the second from the
    // humiliation; with live play they are 60 and 1. Bo's 30 damage names no target, so it appears
    // in nobody's damage taken.
    expect_figures(run,
                   {{"Ann",
                     {{kDamage, 60 + 100 * warm}, {kHealingReceived, 40 + 50 * warm},
                      {kHeadshots, 1}, {kCaptures, 1}, {kDamageTaken, 25}}},
                    {"Bo", {{kDamage, 30 + 25}, {kDamageTaken, 60 + 100 * warm}, {kCaptures, 1}}},
                    {"Mia",
                     {{kAssists, 1 + warm}, {kHealing, 40 + 50 * warm}, {kUbercharges, 1},
                      {kMedicDeaths, 1}, {kUberDrops, 1}, {kCaptures, 1}}},
                    {"Cy", {{kBackstabs, 1}, {kCaptureBlocks, 1}, {kDominations, 1}}}},
                   what);
    // Rounds 8..18, 23..28 and 31..33 (seconds after the start line); every
    // player's first line comes before the first round.
    for (const char *key : {"Ann", "Bo", "Mia", "Cy"}) {
      // 17 seconds in both modes, since this figure covers time within rounds whichever lines are
      // counted.
      EXPECT_EQ(run.of(key, kLiveSeconds), 10u + 5u + 2u) << what << " " << key;
    }
    // The teams whatever live play says: the final scores over the current.
    const std::vector<TeamResult> &teams = run.figures.teams();
    // An ASSERT rather than an EXPECT, because the lines below index both entries.
    ASSERT_EQ(teams.size(), 2u) << what;
    // Red is expected first in the list although Blue wins; putting the winner first is left to
    // match_result.
    EXPECT_EQ(teams[0].name, "Red");
    EXPECT_TRUE(teams[0].has_score);
    EXPECT_EQ(teams[0].score, 1);
    EXPECT_EQ(teams[0].rounds_won, 1u);
    EXPECT_EQ(teams[1].name, "Blue");
    // Blue's last current score is 1 and its final score 2, so this is the check that tells the
    // two apart; Red has 1 in both.
    EXPECT_EQ(teams[1].score, 2);
    EXPECT_EQ(teams[1].rounds_won, 2u);
    // The result is an index into teams, so 1 means Blue.
    EXPECT_EQ(winning_team(teams), 1) << what;

    // The match: the kill matrix is the tree's, whose kills with live play
    // are those within rounds; the result winner first.
    MatchSight sight;
    // The match takes its kills from this run's tree and its extras from this run's figures, so
    // both sides describe the same log.
    Match match = match_of_tree("L0101000.log", run.stats, &run.plugins.config, sight, false,
                                &run.figures);
    EXPECT_EQ(match_result(match), "Blue 2 : 1 Red");
    std::map<std::string, std::map<std::string, guint32>> matrix;
    for (const MatchPlayer &p : match.players) {
      // A row is created only when there is a victim to put in it. Mia kills nobody and so has no
      // row, which is why want has none for her either.
      for (const auto &victim : p.victims) matrix[p.key][victim.first] = victim.second;
      // Holds only if the match's player key and the key used by the figures are the same text.
      EXPECT_EQ(p.extras[kAssists], run.of(p.key, kAssists)) << p.key;
    }
    // Ann killed Bo in the warm-up and in the first round, Cy in the
    // humiliation after it.
    std::map<std::string, std::map<std::string, guint32>> want = {
        {"Ann", {{"Bo", 1 + warm}}}, {"Cy", {{"Mia", 1}}}, {"Bo", {{"Ann", 1}}}};
    // Added in this mode alone instead of being set to 0 in the other: maps compare their keys
    // too, so a zero entry would not equal a missing one.
    if (!live_play) want["Ann"]["Cy"] = 1;
    EXPECT_EQ(matrix, want) << what;
  }
}

TEST(ExtraFigures, TheWinnerNeedsTheHigherScore) {
  using brindle::TeamResult;
  // No teams, equal scores and teams without a score all give -1. In the third case Red has won 4
  // rounds to 1, yet rounds won do not stand in for a score.
  EXPECT_EQ(brindle::winning_team({}), -1);
  EXPECT_EQ(brindle::winning_team({{"Red", true, 3, 0}, {"Blue", true, 3, 0}}), -1);
  EXPECT_EQ(brindle::winning_team({{"Red", false, 0, 4}, {"Blue", false, 0, 1}}), -1);
  EXPECT_EQ(brindle::winning_team({{"Red", true, 2, 0}, {"Blue", true, 5, 0}}), 1);
  // Built by hand with just the fields the title needs, then changed step by step; each
  // expectation depends on the changes before it.
  brindle::Match draw;
  draw.teams = {{"Red", true, 3, 2}, {"Blue", true, 3, 2}};
  draw.maps = {"cp_badlands"};
  // The three escaped bytes are an em dash in UTF-8. The space after \x94 also ends the escape,
  // which would otherwise take in any hex digit that followed. With a draw the teams keep their
  // stored order.
  EXPECT_EQ(brindle::match_title(draw), "cp_badlands \xE2\x80\x94 Red 3 : 3 Blue");
  // Without a map the title falls back to the file's name.
  draw.maps.clear();
  draw.file = "L0101000.log";
  // Blue now leads 5 to 3, so it moves in front although it is stored second.
  draw.teams[1].score = 5;
  EXPECT_EQ(brindle::match_title(draw), "L0101000.log \xE2\x80\x94 Blue 5 : 3 Red");
  // Without teams there is no result, and the dash goes with it.
  draw.teams.clear();
  EXPECT_EQ(brindle::match_title(draw), "L0101000.log");
}

}  // namespace
