// identity_test.cc: one player, one row, through the real plug-ins: the
// [aliases] merge in both identity modes, bots and provisional players in
// the text report, and the hints and warnings about identities.
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "host/report/json_check.h"
#include "host/text/terminal_text.h"
#include "tests/cli_run.h"
#include "tests/test_support.h"

namespace {

using cli_run::brindle;
using cli_run::Result;
using json_check::has_line;
using testing_support::TempDir;

// Runs the brindle command on small generated logs and on the samples, and checks its exit status,
// its reports and its messages. For aliases, match writes a log with the placeholders {C} and {X},
// and replaced fills them in two ways: once with two names for one player, once with a single
// name. The reports of both runs must then agree. players_of and value_of cut the JSON report down
// to what can be compared, while section_names does so for the text report. The sample paths are
// relative, so the counts and names expected from them are tied to those logs.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
  // The search goes on behind the inserted text, so a replacement that itself contains the
  // searched text is not replaced again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The lines of the flattened JSON report that hold the players' records
// and the awards (the run's byte counts differ with the names' lengths).
std::string players_of(const std::string &json) {
  std::string flat, out;
  EXPECT_TRUE(json_check::flatten(json, &flat)) << flat;
  std::istringstream in(flat);
  for (std::string line; std::getline(in, line);) {
    // The prefix "players" takes in the line with the length of the array, "players [3]", as well
    // as the fields of each record, so a differing number of players shows too.
    if (line.rfind("players", 0) == 0 || line.rfind("weapon_awards", 0) == 0) out += line + "\n";
  }
  return out;
}

// The flattened value of `path` (e.g. "players[0].skill"), empty if none.
std::string value_of(const std::string &players, const std::string &key_line,
                     const std::string &field) {
  std::istringstream in(players);
  for (std::string line; std::getline(in, line);) {
    // For the line players[1].name = "Bob" the match begins at the bracket, at = 9. The first dot
    // must be at 10, which rules out fields nested deeper in a record, and the line must end after
    // the key: 9 + 2 + 12 = 23 characters.
    size_t at = line.find("]." + key_line);
    if (at == std::string::npos || line.rfind("players[", 0) != 0 ||
        line.find('.') != at + 1 || line.size() != at + 2 + key_line.size()) {
      continue;
    }
    // Keeps the part up to the dot, "players[1].", and adds the wanted field, giving
    // "players[1].skill = ".
    std::string prefix = line.substr(0, at + 2) + field + " = ";
    // Starts again from the top, as the field may stand before the name in its record.
    std::istringstream again(players);
    for (std::string other; std::getline(again, other);) {
      if (other.rfind(prefix, 0) == 0) return other.substr(prefix.size());
    }
  }
  return "";
}

// A match in which the player written {X} is the player written {C}
// under another name or account: it kills, is killed and is the third
// player of a three-player event (token 4). {C} first wins ten times, so
// that the rating's three-player rule gives more for it than for a player
// who only ever was {X}.
std::string match(const std::string &bob, const std::string &cid) {
  std::time_t t = testing_support::base_time();
  // Turns seconds after the start of the match into a dated log line. The calls below keep the
  // seconds rising, with the ten wins sharing second 4.
  auto at = [&](int s, const std::string &body) { return testing_support::line(t + s, body); };
  std::string wins;
  for (int i = 0; i < 10; i++) wins += at(4, "\"{C}\" killed " + bob + " with \"rocket\"");
  // {C} and {X} get their quotes here, while bob and cid come with theirs. Second 7 names {X} as
  // the third player and second 8 names {C}, so the merge is tested in that position as well as
  // for killer and victim.
  return testing_support::log_start(t) + at(1, "\"{C}\" connected, address \"1.2.3.4:5\"") +
         at(2, bob + " connected, address \"1.2.3.5:5\"") +
         at(3, cid + " connected, address \"1.2.3.6:5\"") + wins +
         at(5, "\"{X}\" killed " + bob + " with \"knife\"") +
         at(6, bob + " killed \"{X}\" with \"rocket\"") +
         at(7, bob + " assisted " + cid + " killing \"{X}\"") +
         at(8, cid + " assisted " + bob + " killing \"{C}\"") +
         at(9, "\"{X}\" killed " + cid + " with \"rocket\"") +
         at(10, "\"{C}\" disconnected");
}

// Each case makes three runs: the log with two names and the aliases, the log with one name and no
// aliases, and the log with two names and no aliases. The first two must match; the third shows
// that the aliases made the difference.
TEST(Aliases, MergedPlayersCountAsIfTheLogsHadAlwaysUsedOneName) {
  const std::string plain_bob = "\"Bob<Blue>\"", plain_cid = "\"Cid<Blue>\"";
  const std::string id_bob = "\"Bob<4><STEAM_0:0:2><Blue>\"";
  const std::string id_cid = "\"Cid<5><STEAM_0:0:3><Blue>\"";
  struct Case {
    const char *what;
    const char *settings;  // [aliases] and the rest
    std::string canonical, other;  // the player tokens, brackets and all
    bool plain;                    // the tokens without account ids
    // False for the cases by account, where Bob's skill is not compared with the unmerged run.
    bool trio_moves;  // the rating's three-player rule finds the third player
  };
  // Canonical names both longer and shorter than the alias are tried, since the merge changes the
  // length of a name in the log's events. In the third case the list "x;A\;b" holds x, which the
  // log never uses, and "A;b". In the last one the bot's id is the shared word BOT, so the alias
  // is its name instead.
  const Case cases[] = {
      {"by name, the canonical name longer", "[aliases]\nAnn = A\n", "Ann<Red>", "A<Red>", true,
       true},
      {"by name, the canonical name shorter", "[aliases]\nA = Annabelle (2)\n", "A<Red>",
       "Annabelle (2)<Red>", true, true},
      {"by name, a semicolon in the alias", "[aliases]\nAnn = x;A\\;b\n", "Ann<Red>", "A;b<Red>",
       true, true},
      {"by name after the platform split", "[brindle]\nplatform_ids = true\n[aliases]\nAnn = Annie\n",
       "Ann<3><STEAM_0:1:1><Red>", "Annie<3><STEAM_0:1:1><Red>", false, true},
      {"by account", "[brindle]\nplatform_ids = true\nidentity_mode = 1\n"
                     "[aliases]\nSTEAM_0:1:1 = STEAM_0:1:9\n",
       "Ann<3><STEAM_0:1:1><Red>", "Ann<3><STEAM_0:1:9><Red>", false, false},
      {"by account, a bot's name standing for its id",
       "[brindle]\nplatform_ids = true\nidentity_mode = 1\n[aliases]\nSTEAM_0:1:1 = Ann\n",
       "Ann<3><STEAM_0:1:1><Red>", "Ann<3><BOT><Red>", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(g_mkdir((dir.path + "/aliased").c_str(), 0700), 0);
    ASSERT_EQ(g_mkdir((dir.path + "/one").c_str(), 0700), 0);
    std::string log = match(c.plain ? plain_bob : id_bob, c.plain ? plain_cid : id_cid);
    // {C} is filled in first for both logs, so that they differ only in what stands for {X}.
    log = replaced(log, "{C}", c.canonical);
    dir.write("aliased/a.log", replaced(log, "{X}", c.other));
    dir.write("one/a.log", replaced(log, "{X}", c.canonical));
    std::string with = dir.write("with.ini", c.settings);
    // The same settings without the [aliases] group.
    std::string settings = c.settings;
    // Cuts the settings at [aliases], which works because that group comes last in each case.
    // Where it is also the first, the file written is empty, and that is a valid configuration.
    std::string without = dir.write("without.ini", settings.substr(0, settings.find("[aliases]")));

    Result merged = brindle({"-q", "-c", with, "-f", "json", dir.path + "/aliased"});
    Result one = brindle({"-q", "-c", without, "-f", "json", dir.path + "/one"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    ASSERT_EQ(one.status, 0) << one.err;
    std::string merged_players = players_of(merged.out), one_players = players_of(one.out);
    // Names, skills, counts and awards must all be equal, in the same order, not merely the number
    // of players.
    EXPECT_EQ(merged_players, one_players);
    // The three are the merged player, Bob and Cid. This also catches two reports that agree only
    // because both are empty.
    EXPECT_TRUE(has_line(merged_players, "players [3]")) << merged_players;

    // Bob's assist names the alias as its third player: without the merge
    // the rating does not find it by the canonical name.
    Result apart = brindle({"-q", "-c", without, "-f", "json", dir.path + "/aliased"});
    ASSERT_EQ(apart.status, 0) << apart.err;
    std::string apart_players = players_of(apart.out);
    // Without the aliases the same log has four players, which proves that the log really holds
    // two identities.
    EXPECT_TRUE(has_line(apart_players, "players [4]")) << apart_players;
    std::string bob_skill = value_of(one_players, "name = \"Bob\"", "skill");
    // value_of returns an empty string when it finds nothing, and the comparison below would then
    // pass for the wrong reason.
    ASSERT_NE(bob_skill, "");
    if (c.trio_moves) {
      EXPECT_NE(value_of(apart_players, "name = \"Bob\"", "skill"), bob_skill) << apart_players;
    }
  }
}

// An alias may lead to one player only, and a name that others are merged into can't be an alias
// itself, so there are no chains to follow, such as B to A to Ann. The line named is that of the
// entry that breaks the rule, not of the earlier one it collides with.
TEST(Aliases, ConfigurationErrorsNameTheKeyAndWhatIsAllowed) {
  struct Case {
    const char *text;
    const char *error;
  };
  const Case cases[] = {
      {"[aliases]\nAnn = A;B\nBea = B\n",
       "brindle: configuration CONFIG: line 3: [aliases] Bea: \u201cB\u201d is already an alias "
       "of \u201cAnn\u201d; each name or id may be merged into one player only.\n"},
      {"[aliases]\nAnn = A;A\n",
       "brindle: configuration CONFIG: line 2: [aliases] Ann: \u201cA\u201d is already an alias "
       "of \u201cAnn\u201d; each name or id may be merged into one player only.\n"},
      {"[aliases]\nAnn = A\nA = B\n",
       "brindle: configuration CONFIG: line 3: [aliases] A: \u201cA\u201d is the name players "
       "are merged into, so it cannot also be an alias (of \u201cAnn\u201d).\n"},
      {"[aliases]\nAnn = Ann\n",
       "brindle: configuration CONFIG: line 2: [aliases] Ann: \u201cAnn\u201d is the name "
       "players are merged into, so it cannot also be an alias (of \u201cAnn\u201d).\n"},
      {"[brindle]\nidentity_mode = 2\n",
       "brindle: configuration CONFIG: line 2: [brindle] identity_mode: Value \u201c2\u201d is "
       "not allowed: use 0 (players told apart by name) or 1 (by account id).\n"},
      {"[brindle]\nidentity_mode = one\n",
       "brindle: configuration CONFIG: line 2: [brindle] identity_mode: Value \u201cone\u201d "
       "is not allowed: use 0 (players told apart by name) or 1 (by account id).\n"},
      {"[brindle]\nmax_log_age_months = -1\n",
       "brindle: configuration CONFIG: line 2: [brindle] max_log_age_months: Value \u201c-1\u201d "
       "is not a whole number from 0 to 4294967295.\n"},
      {"[report]\nrank_min_kills = 2.5\n",
       "brindle: configuration CONFIG: line 2: [report] rank_min_kills: Value \u201c2.5\u201d is "
       "not a whole number from 0 to 4294967295.\n"},
  };
  for (const Case &c : cases) {
    TempDir dir;
    std::string config = dir.write("bad.ini", c.text);
    // The log folder is a good one, so the failure comes from the configuration alone.
    Result r = brindle({"-c", config, "samples/logs"});
    EXPECT_EQ(r.status, 2) << c.text;
    EXPECT_EQ(r.out, "");
    // The whole of stderr is compared after CONFIG is replaced by the path of the temporary file,
    // so no second message may follow.
    EXPECT_EQ(r.err, replaced(c.error, "CONFIG", config)) << c.text;
  }
}

TEST(Identity, ModeOneWithoutPlatformIdsWarnsAndWithStrictConfigFails) {
  TempDir dir;
  std::string config = dir.write("one.ini", "[brindle]\nlog_dir = samples/logs\nidentity_mode = 1\n");
  const std::string message = "configuration " + config +
                              ": line 3: identity_mode = 1: every player has the same id without "
                              "platform_ids: all players count as one\n";
  // No log folder is given on the command line, so the run depends on log_dir from the file and
  // shows that the rest of the configuration is still used after the warning.
  Result warned = brindle({"-c", config, "-f", "json"});
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.err, "brindle: " + message);
  // With --strict-config the warning becomes an error: status 2 and no report at all.
  Result strict = brindle({"--strict-config", "-c", config, "-f", "json"});
  EXPECT_EQ(strict.status, 2);
  EXPECT_EQ(strict.out, "");
  EXPECT_EQ(strict.err, "brindle: " + message);
  // Mode 1 is sound once platform_ids is on, so even the strict run has to stay silent.
  std::string fine = dir.write("two.ini", "[brindle]\nidentity_mode = 1\nplatform_ids = true\n");
  Result quiet = brindle({"--strict-config", "-c", fine, "-f", "json", "samples/real-logs"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST(Identity, AccountIdsWithoutPlatformIdsGiveAHintInTheReportAndCheck) {
  // The share is 6663 / 7145 = 0.9325, shown as 93 %. Adding to or changing samples/real-logs
  // alters these numbers.
  const std::string hint =
      "6663 of 7145 player tokens (93 %) carry an account id (NAME<uid><ID>) but platform_ids is "
      "off, so every reconnect counts as another player: set platform_ids = true and "
      "identity_mode = 1, or let brindle init write a configuration for these logs";
  Result report = brindle({"samples/real-logs"});
  ASSERT_EQ(report.status, 0) << report.err;
  // The header wraps the hint at its words within 80 columns.
  size_t at = report.out.find("\n  hint        ");
  ASSERT_NE(at, std::string::npos) << report.out;
  std::istringstream header(report.out.substr(at + 1));
  std::string joined, line;
  // The first line carries the label and is taken as it is; after that a line belongs to the hint
  // only if its first 14 characters are spaces, so the next header entry ends the loop.
  while (std::getline(header, line) && line.size() > 14 &&
         (joined.empty() || line.compare(0, 14, std::string(14, ' ')) == 0)) {
    EXPECT_LE(brindle::display_width(line), 80u) << line;
    // A space is put back for each line break, which restores the sentence only if the header
    // wraps between words.
    joined += (joined.empty() ? "" : " ") + line.substr(14);
  }
  EXPECT_EQ(joined, hint) << report.out;
  Result check = brindle({"check", "samples/real-logs"});
  ASSERT_EQ(check.status, 0) << check.err;
  // The check command prints the hint unwrapped on a single line, so it can be searched for
  // directly.
  EXPECT_NE(check.out.find("\nhint: " + hint + "\n"), std::string::npos) << check.out;
  // Not with the setting on, and not for logs without account ids.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"-c", "samples/real.ini"},
        std::vector<std::string>{"-c", "samples/real.ini", "check"},
        std::vector<std::string>{"samples/logs"}, std::vector<std::string>{"check", "samples/logs"}}) {
    Result r = brindle(args);
    EXPECT_EQ(r.out.find("hint"), std::string::npos) << args.back() << r.out;
  }
}

// The rows of a section of the text report: the names in its first column.
std::vector<std::string> section_names(const std::string &report, const std::string &title) {
  std::vector<std::string> names;
  size_t at = report.find("\n" + title + "\n");
  // A missing section gives an empty list, the same as a section without rows, so a test for
  // absence has to search the report for the title itself.
  if (at == std::string::npos) return names;
  // Skips the title and the newlines on both sides of it, hence the + 2. The rows then run up to
  // the next blank line, and a name is cut at its first space.
  std::istringstream in(report.substr(at + title.size() + 2));
  std::string line;
  std::getline(in, line);  // the heading
  std::getline(in, line);  // the rule
  while (std::getline(in, line) && !line.empty()) names.push_back(line.substr(0, line.find(' ')));
  return names;
}

// A player is listed in one section only. Being banned comes first, and a bot is not shown as
// provisional however few kills it has.
TEST(Ranking, BotsAndProvisionalPlayersAreListedApart) {
  TempDir dir;
  struct Case {
    const char *what;
    const char *settings;
    std::vector<std::string> bots, provisional;
    // Null when no provisional section may appear. The title contains the limit, so it has to
    // change along with rank_min_kills.
    const char *provisional_title;
  };
  // In the second case the patterns add to the bots known by their id and do not replace them:
  // Gu?st* brings in Guest_ and Guest, while Nobody matches no one. The lists are compared in the
  // order of the report.
  const Case cases[] = {
      // The bots' id is BOT; Guest_ has 8 kills; Cheater (14) is banned,
      // which comes first.
      {"platform ids", "[report]\nrank_min_kills = 20\n", {"Bot_Bravo", "Bot_Alpha"}, {"Guest_"},
       "Provisional (fewer than 20 kills, not ranked)"},
      {"patterns", "[report]\nbot_names = Gu?st*;Nobody\nrank_min_kills = 1\n",
       {"Guest_", "Guest", "Bot_Bravo", "Bot_Alpha"}, {}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string config = dir.write("ranks.ini", std::string("[brindle]\nlog_dir = samples/real-logs\n"
                                                            "platform_ids = true\nidentity_mode = 1\n"
                                                            "[banned]\nnames = Cheater\n") +
                                                    c.settings);
    // The sum at the end of the loop needs the complete sections, which is why --top 0 is given.
    Result r = brindle({"--strict-config", "-c", config, "--top", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(section_names(r.out, "Bots (not ranked)"), c.bots) << r.out;
    EXPECT_EQ(section_names(r.out, "Banned players (not ranked)"),
              std::vector<std::string>{"Cheater"});
    if (c.provisional_title != nullptr) {
      EXPECT_EQ(section_names(r.out, c.provisional_title), c.provisional) << r.out;
    } else {
      EXPECT_EQ(r.out.find("Provisional"), std::string::npos) << r.out;
    }
    size_t ranked = section_names(r.out, "Players by skill").size();
    // The 1 is the banned player. The first case has 2 bots and 1 provisional player, which leaves
    // 17 ranked; the second has 4 bots and leaves 16. A total other than 21 means that someone was
    // lost or listed twice.
    EXPECT_EQ(ranked + c.bots.size() + c.provisional.size() + 1, 21u) << r.out;
  }
  // Without platform_ids the id BOT is not known, and nobody is provisional.
  Result plain = brindle({"--top", "0", "samples/logs"});
  EXPECT_EQ(plain.out.find("Bots (not ranked)"), std::string::npos) << plain.out;
}

}  // namespace
