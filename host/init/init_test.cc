// init_test.cc: brindle init over the sample folders and small folders,
// field by field, and the configuration it writes read back strictly.
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "host/init/init_config.h"
#include "tests/cli_run.h"
#include "tests/test_support.h"

namespace {

using cli_run::brindle;
using cli_run::Result;
using testing_support::TempDir;

// The keys a configuration sets, as "group/key" = the value as written.
std::map<std::string, std::string> keys_of(const std::string &text) {
  // GKeyFile passes over lines that begin with '#', so the map holds the active keys alone.
  // Comparing whole maps therefore catches a key that should have been commented out as well as
  // one that is missing. Group and key are joined by a slash, so log_dir in the group brindle
  // becomes "brindle/log_dir".
  std::map<std::string, std::string> keys;
  GKeyFile *file = g_key_file_new();
  // A text that does not parse fails the test here but does not stop it, and the text is printed
  // with the failure.
  EXPECT_TRUE(g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr))
      << text;
  gchar **groups = g_key_file_get_groups(file, nullptr);
  for (gchar **group = groups; *group != nullptr; group++) {
    gchar **names = g_key_file_get_keys(file, *group, nullptr, nullptr);
    // g_key_file_get_keys returns null on failure, hence the check on the array itself as well as
    // on its terminator.
    for (gchar **key = names; key != nullptr && *key != nullptr; key++) {
      // The raw value is taken, without unescaping or splitting into a list, so the expected maps
      // hold the text just as it stands after the equals sign.
      gchar *value = g_key_file_get_value(file, *group, *key, nullptr);
      keys[std::string(*group) + "/" + *key] = value;
      g_free(value);
    }
    g_strfreev(names);
  }
  g_strfreev(groups);
  g_key_file_free(file);
  return keys;
}

// std::getline gives no extra empty entry for a final newline, so the size of the result is the
// number of messages printed.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The two folders differ in their account ids: 6831 of 7324 tokens is 93.3 %, above the half that
// turns platform_ids and identity_mode on, while 0 of 7595 leaves both out of the expected keys.
// Paths are relative, so the test has to run from the directory that holds samples.
TEST(Init, SampleFoldersGiveTheKeysTheirLogsNeed) {
  struct Case {
    const char *folder;
    std::map<std::string, std::string> keys;
    // In the order they are printed, without the "brindle: init: " that the loop below puts before
    // each.
    std::vector<std::string> reasons;
  };
  const Case cases[] = {
      {"samples/real-logs",
       {{"brindle/log_dir", "samples/real-logs"},
        {"brindle/platform_ids", "true"},
        {"brindle/identity_mode", "1"},
        {"brindle/file_order", "time"},
        {"dialect/live_play", "true"},
        {"report/bot_names", "Bot_*"}},
       {"read 6 files of \"samples/real-logs\" (6 logs, 5786 lines)",
        "platform_ids = true, identity_mode = 1: 6831 of 7324 player tokens (93.3 %) carry an "
        "account id, so players are counted by account",
        "log_dialect left at none: 0 of 5786 lines (0.0 %) are in the standard server log "
        "format (triggered, attacked, position groups) (1 % would turn it on)",
        "accept_partial_logs left off: no file would be skipped only for its first line",
        "max_log_age_months left at its default 11: the logs' first lines lie up to 1 month back",
        "file_order = time: the files' names follow their times today; time order keeps the "
        "matches and the rating in order when files come under other names",
        "live_play = true: 6 of 6 logs carry round markers (World triggered \"Round_Start\"), "
        "so only play within rounds counts, not the warm-up, the time between rounds or after "
        "the game",
        "skip_duplicate_logs left off: no two files hold the same bytes",
        "bot_names = Bot_*: 2 bots seen (Bot_Alpha, Bot_Bravo), listed apart and not ranked"}},
      {"samples/logs",
       {{"brindle/log_dir", "samples/logs"},
        {"brindle/file_order", "time"},
        {"dialect/live_play", "true"},
        {"report/bot_names", "Bot_*"}},
       {"read 6 files of \"samples/logs\" (6 logs, 5938 lines)",
        "platform_ids and identity_mode left off: 0 of 7595 player tokens (0.0 %) carry an "
        "account id (at least half would turn them on)",
        "log_dialect left at none: 0 of 5938 lines (0.0 %) are in the standard server log "
        "format (triggered, attacked, position groups) (1 % would turn it on)",
        "accept_partial_logs left off: no file would be skipped only for its first line",
        "max_log_age_months left at its default 11: the logs' first lines lie up to 1 month back",
        "file_order = time: the files' names follow their times today; time order keeps the "
        "matches and the rating in order when files come under other names",
        "live_play = true: 6 of 6 logs carry round markers (World triggered \"Round_Start\"), "
        "so only play within rounds counts, not the warm-up, the time between rounds or after "
        "the game",
        "skip_duplicate_logs left off: no two files hold the same bytes",
        "bot_names = Bot_*: 2 bots seen (Bot_Alpha, Bot_Bravo), listed apart and not ranked"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.folder);
    // A new folder for each case, since init refuses to write over an existing file without
    // --force.
    TempDir dir;
    std::string written = dir.path + "/brindle.ini";
    Result r = brindle({"init", c.folder, "-o", written});
    ASSERT_EQ(r.status, 0) << r.err;
    // With -o the configuration goes to the file and the reasons to standard error, so nothing is
    // left for standard output.
    EXPECT_EQ(r.out, "");
    std::vector<std::string> said = lines_of(r.err);
    // This has to stop the test on a mismatch, because the loop indexes both vectors with the same
    // i.
    ASSERT_EQ(said.size(), c.reasons.size()) << r.err;
    for (size_t i = 0; i < said.size(); i++) {
      // The month count depends on today: compare up to it.
      const std::string &want = c.reasons[i];
      // Without "up to " find returns npos and substr keeps the whole reason. For the month line
      // the prefix ends after "first lines lie ", so the figure that changes with the date is
      // never compared.
      std::string prefix = want.substr(0, want.find("up to "));
      EXPECT_EQ(said[i].substr(0, std::string("brindle: init: ").size() + prefix.size()),
                "brindle: init: " + prefix);
      // The comparison above covers the beginning only; this one also catches extra text at the
      // end of the reasons that have no month count.
      if (want.find("up to ") == std::string::npos) {
        EXPECT_EQ(said[i], "brindle: init: " + want);
      }
    }
    gchar *text = nullptr;
    ASSERT_TRUE(g_file_get_contents(written.c_str(), &text, nullptr, nullptr));
    std::string config = text;
    g_free(text);
    EXPECT_EQ(keys_of(config), c.keys) << config;
    // Every other key of the example stands there, commented out.
    for (const char *line : {"# min_rate_seconds = 60", "# log_dialect = none",
                             "# accept_partial_logs = false", "# rank_min_kills = 0",
                             "#   Anna = anna;Anna (2)", "# score_b = Defused_The_Bomb"}) {
      // The newlines on both sides make this a match of a whole line, so a key that is active,
      // indented otherwise or given another value is not found.
      EXPECT_NE(config.find(std::string("\n") + line + "\n"), std::string::npos) << line;
    }
    // Read back strictly: no warning, and a report.
    Result back = brindle({"--strict-config", "-c", written, "-f", "json"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.err, "");
    // Standard output gets the same file.
    Result out = brindle({"-q", "init", c.folder});
    EXPECT_EQ(out.status, 0);
    // Without -o the configuration is printed instead. It must equal the file byte for byte, so
    // nothing in it may depend on where it is written or on -q.
    EXPECT_EQ(out.out, config);
    EXPECT_EQ(out.err, "");
  }
}

// Each figure expected below can be counted from the few lines written here. Seven of the eight
// player tokens carry an account id and one is a bot, which is well over the half that
// platform_ids and identity_mode need.
TEST(Init, PartialFilesAndTheStandardFormatTurnTheirKeysOn) {
  TempDir dir;
  // The logs get a folder of their own so that b.ini, written next to it, is not among the files
  // surveyed.
  ASSERT_EQ(g_mkdir((dir.path + "/logs").c_str(), 0700), 0);
  std::time_t t = testing_support::base_time();
  // Gives a log line s seconds after the base time; the offsets decide which file begins first.
  auto at = [&](int s, const std::string &body) { return testing_support::line(t + s, body); };
  const std::string a = "\"A<2><STEAM_1:1:1><CT>\"", b = "\"B<3><STEAM_1:0:2><TERRORIST>\"";
  const std::string bot = "\"Zed<4><BOT><CT>\"";
  // A whole log, one that starts mid-match, one with a byte-order mark and
  // a file that is no log at all.
  dir.write("logs/1.log", testing_support::log_start(t) +
                              at(1, a + " [-206 316 1613] killed " + b + " [939 214 1678] with \"ak47\"") +
                              at(2, a + " attacked " + b + " with \"ak47\" (damage \"27\")") +
                              at(3, bot + " killed " + a + " with \"knife\""));
  // The first line is an ordinary event with no log start before it, which makes this a mid-match
  // file. It begins at t + 10.
  dir.write("logs/2.log", at(10, a + " triggered \"Planted_The_Bomb\""));
  // The byte-order mark stands before the first line, and that line has the time t, ten seconds
  // before 2.log begins although the name sorts after it.
  dir.write("logs/3.log", "\xEF\xBB\xBF" + testing_support::log_start(t) + at(20, a + " disconnected"));
  // This file counts among the 4 files read, but adds nothing to the 7 lines or to the 3 logs that
  // the later figures are taken from.
  dir.write("logs/notes.txt", "not a log\n");
  std::string config_path = dir.path + "/b.ini";
  Result r = brindle({"init", dir.path + "/logs", "-o", config_path});
  ASSERT_EQ(r.status, 0) << r.err;
  gchar *text = nullptr;
  ASSERT_TRUE(g_file_get_contents(config_path.c_str(), &text, nullptr, nullptr));
  std::map<std::string, std::string> keys = keys_of(text);
  g_free(text);
  // live_play and skip_duplicate_logs are absent because no log here has round markers and no two
  // files are equal. A single bot name has nothing to share a prefix with, so it stands whole.
  const std::map<std::string, std::string> want = {
      {"brindle/log_dir", dir.path + "/logs"}, {"brindle/platform_ids", "true"},
      {"brindle/identity_mode", "1"},          {"brindle/log_dialect", "source"},
      {"brindle/accept_partial_logs", "true"}, {"brindle/file_order", "time"},
      {"report/bot_names", "Zed"}};
  EXPECT_EQ(keys, want) << r.err;
  std::vector<std::string> said = lines_of(r.err);
  // Nine messages on the folder and the choices, then one for notes.txt. The indexes up to 9 below
  // rely on this check.
  ASSERT_EQ(said.size(), 10u) << r.err;
  // Only 1.log is accepted by its first line, yet the lines of the two partial files count too: 4
  // + 1 + 2 = 7.
  EXPECT_EQ(said[0], "brindle: init: read 4 files of \"" + dir.path + "/logs\" (1 logs, 7 lines)");
  // The three are the kill with position groups, the attack and the planted bomb; 3 / 7 is 42.9 %.
  // The bot's kill has no position group and does not count.
  EXPECT_EQ(said[2], "brindle: init: log_dialect = source: 3 of 7 lines (42.9 %) are in the "
                     "standard server log format (triggered, attacked, position groups)");
  EXPECT_EQ(said[3], "brindle: init: accept_partial_logs = true: 2 of 4 files would be skipped "
                     "only because they start mid-match or with a byte-order mark");
  // 3.log begins at the time of 1.log, before 2.log.
  EXPECT_EQ(said[5], "brindle: init: file_order = time: 1 of 3 files begin before a file named "
                     "before them, so name order would read them out of time order");
  EXPECT_EQ(said[6], "brindle: init: live_play left off: 0 of 3 logs carry round markers (World "
                     "triggered \"Round_Start\") (half would turn it on)");
  EXPECT_EQ(said[7], "brindle: init: skip_duplicate_logs left off: no two files hold the same "
                     "bytes");
  EXPECT_EQ(said[8], "brindle: init: bot_names = Zed: 1 bot seen (Zed), listed apart and not "
                     "ranked");
  EXPECT_EQ(said[9], "brindle: init: notes.txt will be skipped: its first line is not a log line "
                     "(it has no time prefix such as \"L 12/24/2026 - 07:30:00: \")");

  // An existing file stays without --force.
  Result again = brindle({"init", dir.path + "/logs", "-o", config_path});
  // Status 1 stands for a run that failed, where a wrong command line gives 2.
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "brindle: init: \"" + config_path +
                           "\" exists already; give --force to replace it\n");
  // Known contents take the place of the configuration, so that a refused run can be seen to leave
  // the file untouched.
  dir.write("b.ini", "kept\n");
  again = brindle({"-q", "init", dir.path + "/logs", "-o", config_path});
  gchar *kept = nullptr;
  ASSERT_TRUE(g_file_get_contents(config_path.c_str(), &kept, nullptr, nullptr));
  EXPECT_STREQ(kept, "kept\n");
  g_free(kept);
  // The same command with --force must replace the "kept" text by a configuration with the same
  // keys as the first run.
  Result forced = brindle({"-q", "init", "--force", dir.path + "/logs", "-o", config_path});
  EXPECT_EQ(forced.status, 0) << forced.err;
  ASSERT_TRUE(g_file_get_contents(config_path.c_str(), &kept, nullptr, nullptr));
  EXPECT_EQ(keys_of(kept), want);
  g_free(kept);
}

// A folder that cannot be read ends with status 1, misuse of the command line with 2. The text
// after the folder's name in the first case comes from GLib and the system, so it is expected in
// English.
TEST(Init, UsageAndFolderErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char *err;
  };
  const Case cases[] = {
      {{"init", "/nonexistent/brindle"}, 1,
       "brindle: init: cannot read the log folder \"/nonexistent/brindle\": Error opening "
       "directory \u201c/nonexistent/brindle\u201d: No such file or directory\n"},
      {{"init", "a", "b"}, 2, "brindle: init: unexpected argument \"b\" (see brindle --help)\n"},
      {{"--force", "samples/logs"}, 2,
       "brindle: --force does not apply to report; init takes it (see brindle --help)\n"},
      {{"init", "-f", "json", "samples/logs"}, 2,
       "brindle: --format does not apply to init; report, explain, check and matches take it (see brindle --help)\n"},
  };
  for (const Case &c : cases) {
    Result r = brindle(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_EQ(r.err, c.err);
    // Errors leave standard output empty, so a redirected configuration never holds an error
    // message.
    EXPECT_EQ(r.out, "");
  }
}

// Calls bot_patterns directly, without running the program.
TEST(Init, BotPatterns) {
  struct Case {
    std::set<std::string> bots;
    std::vector<std::string> patterns;
  };
  // "[BOT] " is a shared prefix of six bytes and becomes one pattern, while "B_" has two and does
  // not. In the last case the name that is not UTF-8 is dropped first, which leaves a single name
  // and so no pattern with '*'.
  const Case cases[] = {
      {{}, {}},
      {{"Zed"}, {"Zed"}},
      {{"Bot_Alpha", "Bot_Bravo"}, {"Bot_*"}},
      {{"[BOT] Ann", "[BOT] Bea", "[BOT] Cid"}, {"[BOT] *"}},
      // Names that only begin alike are no tag.
      {{"Alfred", "Alice"}, {"Alfred", "Alice"}},
      {{"B_1", "B_2"}, {"B_1", "B_2"}},  // a prefix of three bytes at least
      {{"Bot_A", "Other"}, {"Bot_A", "Other"}},
      // A key file holds UTF-8 only.
      {{"Bot_\xff", "Bot_B"}, {"Bot_B"}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(brindle::bot_patterns(c.bots), c.patterns) << c.bots.size();
  }
}

}  // namespace
