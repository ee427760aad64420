// cli_test.cc: the brindle program end to end: the real plug-ins over the
// sample logs and small folders, exit statuses, standard error and output.
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <map>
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

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> entries(const std::string &folder) {
  std::vector<std::string> names;
  GDir *dir = g_dir_open(folder.c_str(), 0, nullptr);
  while (const gchar *name = dir ? g_dir_read_name(dir) : nullptr) names.push_back(name);
  if (dir) g_dir_close(dir);
  return names;
}

const char kSamples[] = "samples/brindle.ini";

TEST(Cli, SamplesGiveATextReportOnEightyColumns) {
  Result r = brindle({"--config", kSamples});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("brindle report: samples/logs\n  files read  6 "), std::string::npos)
      << r.out;
  for (const char *title : {"Players by skill (top 20 of ", "Weapons by kills", "Maps", "Roles",
                            "Weapon awards", "Recent teamkills"}) {
    EXPECT_NE(r.out.find(std::string("\n") + title), std::string::npos) << title;
  }
  // Map names arrive lower-cased; the names with accents are aligned.
  EXPECT_NE(r.out.find("de_canyon"), std::string::npos);
  EXPECT_NE(r.out.find("J\xC3\xBCrgen"), std::string::npos);
  for (const std::string &line : lines_of(r.out)) {
    EXPECT_LE(brindle::display_width(line), 80u) << line;
  }
}

TEST(Cli, SamplesGiveJsonWithTheWholeTree) {
  Result r = brindle({"-c", kSamples, "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string f;
  ASSERT_TRUE(json_check::flatten(r.out, &f)) << f;
  EXPECT_TRUE(has_line(f, " {players,weapons,maps,spare,current_map,file_size,line_number,"
                          "file_path,total_bytes,elapsed_seconds,parse_data,weapon_awards}"))
      << f.substr(0, 2000);
  EXPECT_TRUE(has_line(f, "file_path = \"samples/logs/L1108005.log\""));
  EXPECT_TRUE(has_line(f, "weapon_awards [3]"));
  EXPECT_TRUE(has_line(f, "weapon_awards[0].weapon = \"knife\""));
  EXPECT_TRUE(has_line(f, "weapon_awards[1].weapon = \"rocket\""));
  EXPECT_TRUE(has_line(f, "weapon_awards[2].weapon = \"shotgun\""));
  EXPECT_TRUE(has_line(f, "maps [4]"));
  // The report's byte total is the sum of the sample files' sizes.
  guint64 bytes = 0;
  for (const std::string &name : entries(BRINDLE_SOURCE_DIR "/samples/logs")) {
    GStatBuf info;
    ASSERT_EQ(g_stat((BRINDLE_SOURCE_DIR "/samples/logs/" + name).c_str(), &info), 0);
    bytes += static_cast<guint64>(info.st_size);
  }
  EXPECT_TRUE(has_line(f, "total_bytes = " + std::to_string(bytes))) << bytes;
  // The banned player is there but none of its kills counted.
  size_t at = f.find(".name = \"Cheater\"\n");
  ASSERT_NE(at, std::string::npos);
  std::string prefix = f.substr(0, at);
  prefix = prefix.substr(prefix.rfind('\n') + 1);
  EXPECT_TRUE(has_line(f, prefix + ".kills = 0")) << prefix;
}

TEST(Cli, IdentityModeOneFoldsEveryPlayerIntoOne) {
  TempDir dir;
  std::string ini = dir.write("one.ini", "[brindle]\nlog_dir = samples/logs\nidentity_mode = 1\n");
  Result r = brindle({"-c", ini, "-f", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string f;
  ASSERT_TRUE(json_check::flatten(r.out, &f)) << f;
  EXPECT_TRUE(has_line(f, "players [1]"));
  EXPECT_TRUE(has_line(f, "players[0].id = \"40417\""));
}

// Values of `key` (a member of every player) in the order of the players.
std::vector<std::string> player_values(const std::string &flat, const std::string &key) {
  std::vector<std::string> values;
  for (const std::string &line : lines_of(flat)) {
    size_t at = line.find("]." + key + " = ");
    if (line.rfind("players[", 0) == 0 && at != std::string::npos &&
        line.find('.') == at + 1) {
      values.push_back(line.substr(at + key.size() + 5));
    }
  }
  return values;
}

TEST(Cli, SettingsReachThePlugins) {
  TempDir dir;
  std::string unweighted = dir.write("unweighted.ini", "[banned]\nnames = Cheater\n");
  std::string unbanned = dir.write("unbanned.ini", "[brindle]\nlog_dir = samples/logs\n");
  std::string slow = dir.write("slow.ini", "[brindle]\nmin_rate_seconds = 4000000000\n");
  auto report = [](const std::string &ini) {
    std::string flat;
    Result r = brindle({"-c", ini, "-f", "json", "samples/logs"});
    EXPECT_TRUE(json_check::flatten(r.out, &flat)) << r.err << flat;
    return flat;
  };
  std::string samples = report(kSamples);

  // Without the weapon weights only the weighted skill moves differently.
  std::string flat = report(unweighted);
  ASSERT_GE(player_values(samples, "name").size(), 16u);
  EXPECT_EQ(player_values(flat, "name"), player_values(samples, "name"));
  EXPECT_EQ(player_values(flat, "skill"), player_values(samples, "skill"));
  EXPECT_NE(player_values(flat, "weighted_skill"), player_values(samples, "weighted_skill"));

  // Without the ban the banned player's kills count.
  flat = report(unbanned);
  auto names = player_values(flat, "name");
  auto kills = player_values(flat, "kills");
  ASSERT_EQ(names.size(), kills.size());
  size_t found = 0;
  for (size_t i = 0; i < names.size(); i++) {
    if (names[i] != "\"Cheater\"") continue;
    found++;
    EXPECT_NE(kills[i], "0");
  }
  EXPECT_EQ(found, 1u);

  // Nobody reaches the least time for a rate.
  flat = report(slow);
  auto rates = player_values(flat, "kills_per_minute");
  ASSERT_FALSE(rates.empty());
  for (const std::string &rate : rates) EXPECT_EQ(rate, "0.0");
  EXPECT_NE(player_values(samples, "kills_per_minute"), rates);
}

TEST(Cli, LogDirectoryThatCannotBeOpenedIsExitOne) {
  Result r = brindle({"-c", kSamples, "/nonexistent/logs"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // One line, and no advice about a configuration file nobody gave: the
  // folder is checked before the engine would say so.
  EXPECT_EQ(r.err, "brindle: no statistics: cannot read the log directory \"/nonexistent/logs\": "
                   "no such folder\n");
}

TEST(Cli, LogFileGivenAsLogDirectoryAsksForItsFolder) {
  TempDir dir;
  std::string log =
      dir.write("L\x1b.log", testing_support::log_start(testing_support::base_time()));
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {log}, {"-f", "json", log}, {"-c", kSamples, log}, {"check", log},
           {"explain", "Alice", log}}) {
    Result r = brindle(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "brindle: \"" + dir.path + "/L\\x1b.log\" is a file; give the folder that "
                     "holds the log files (brindle reads every log of a folder)\n");
  }
}

TEST(Cli, UnknownConfigurationKeysWarnOrWithStrictConfigFail) {
  TempDir dir;
  std::string ini =
      dir.write("x.ini", "[brindle]\nidentiy_mode = 1\n[bannd]\n[banned]\nnames\x1b = a\n");
  const std::string start = "brindle: configuration " + ini + ": ";
  const std::string warnings =
      start +
      "line 2: unknown key \"identiy_mode\" in [brindle]; did you mean \"identity_mode\"?\n" +
      start + "line 3: unknown group [bannd]; did you mean [banned]?\n" +
      start + "line 5: unknown key \"names\\x1b\" in [banned]; did you mean \"names\"?\n";
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{}, 0, warnings},
      {{"--quiet"}, 0, ""},
      {{"--strict-config"}, 2, warnings},
      {{"--strict-config", "-q"}, 2, warnings},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-c", ini, "samples/logs"});
    Result r = brindle(args);
    EXPECT_EQ(r.status, c.status) << args[0];
    EXPECT_EQ(r.err, c.err) << args[0];
    EXPECT_EQ(r.out.empty(), c.status != 0) << args[0];
  }
  // The misspelt key had no effect: players are still told apart by name.
  std::string flat;
  ASSERT_TRUE(json_check::flatten(brindle({"-q", "-f", "json", "-c", ini, "samples/logs"}).out,
                                  &flat));
  EXPECT_EQ(player_values(flat, "name").size(), 25u);
}

TEST(Cli, ReportThatCannotBeWrittenIsExitOneAndLeavesNoFile) {
  TempDir dir;
  // A folder where the report should go: the rename fails after writing.
  ASSERT_EQ(g_mkdir((dir.path + "/report.json").c_str(), 0700), 0);
  Result r = brindle({"-c", kSamples, "-f", "json", "-o", dir.path + "/report.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("brindle: cannot write the report: "), std::string::npos) << r.err;
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{"report.json"});
  EXPECT_TRUE(g_file_test((dir.path + "/report.json").c_str(), G_FILE_TEST_IS_DIR));

  // A folder that does not exist.
  r = brindle({"-c", kSamples, "-o", dir.path + "/missing/report.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("brindle: cannot write the report: "), std::string::npos) << r.err;
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{"report.json"});
}

TEST(Cli, ReportToAFileReplacesItWhole) {
  TempDir dir;
  std::string path = dir.write("report.json", "old contents");
  Result r = brindle({"-c", kSamples, "-f", "json", "-o", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  gchar *contents = nullptr;
  ASSERT_TRUE(g_file_get_contents(path.c_str(), &contents, nullptr, nullptr));
  std::string f;
  EXPECT_TRUE(json_check::flatten(contents, &f)) << f;
  g_free(contents);
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{"report.json"});
}

// The JSON report goes to its file while it is written: a write that fails
// part way (here at a file-size limit of 8 KiB, the report being 75 KB) is
// exit 1, and the old report stands with no temporary file beside it.
TEST(Cli, ReportThatFailsPartWayLeavesTheOldOne) {
  TempDir dir;
  std::string path = dir.write("report.json", "old contents");
  // Ignored, SIGXFSZ leaves the write failing with EFBIG, which is what a
  // full disk looks like to brindle.
  Result r = brindle({"-c", kSamples, "-f", "json", "-o", path}, "", "trap '' XFSZ; ulimit -f 16; ");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("brindle: cannot write the report: "), std::string::npos) << r.err;
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{"report.json"});
  gchar *contents = nullptr;
  ASSERT_TRUE(g_file_get_contents(path.c_str(), &contents, nullptr, nullptr));
  EXPECT_STREQ(contents, "old contents");
  g_free(contents);
}

TEST(Cli, ConfigurationErrorsAreExitTwoAndNameTheLine) {
  TempDir dir;
  std::string ini = dir.write("bad.ini", "[brindle]\n# a comment\nidentity_mode = by-name\n");
  Result r = brindle({"-c", ini});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("brindle: configuration " + ini + ": line 3: [brindle] identity_mode: ", 0),
            0u)
      << r.err;

  ini = dir.write("syntax.ini", "[brindle]\nlog_dir samples/logs\n");
  r = brindle({"-c", ini});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(": line 2: "), std::string::npos) << r.err;

  r = brindle({"-c", dir.path + "/absent.ini"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("absent.ini"), std::string::npos) << r.err;
}

// A copy of the build's brindle with no plug-ins near it once fell back to
// the build tree's plug-in folder: it must look beside itself only.
TEST(Cli, ProgramWithoutPluginsSaysWhereItLookedAndNeverUsesTheBuildTree) {
  TempDir dir;
  gchar *bytes = nullptr;
  gsize length = 0;
  ASSERT_TRUE(g_file_get_contents(BRINDLE_PLUGIN_DIR "/brindle", &bytes, &length, nullptr));
  ASSERT_EQ(g_mkdir(std::string(dir.path + "/bin").c_str(), 0700), 0);
  std::string copy = dir.path + "/bin/brindle";
  ASSERT_TRUE(g_file_set_contents(copy.c_str(), bytes, static_cast<gssize>(length), nullptr));
  g_free(bytes);
  ASSERT_EQ(g_chmod(copy.c_str(), 0700), 0);
  Result r = cli_run::run_program(copy, {"-c", kSamples});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  gchar *installed = g_canonicalize_filename(BRINDLE_PLUGIN_RELDIR, (dir.path + "/bin").c_str());
  EXPECT_EQ(r.err, "brindle: cannot find the plug-ins liblogscan.so, libtallier.so and "
                   "libranker.so: looked in " + dir.path + "/bin and " + installed +
                   " (name their folder with --plugin-dir)\n");
  g_free(installed);
}

TEST(Cli, PluginsThatCannotBeLoadedAreExitTwo) {
  TempDir dir;
  Result r = brindle({"-c", kSamples, "--plugin-dir", dir.path});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("brindle: cannot load a plug-in: " + dir.path + "/liblogscan.so: ", 0), 0u)
      << r.err;

  // A module without the engine's entry points.
  for (const char *name : {"logscan", "ranker"}) {
    std::string target = testing_support::plugin_path(name);
    ASSERT_EQ(symlink(target.c_str(), (dir.path + "/lib" + name + ".so").c_str()), 0);
  }
  std::string empty = testing_support::plugin_path("brindle_empty_plugin");
  ASSERT_EQ(symlink(empty.c_str(), (dir.path + "/libtallier.so").c_str()), 0);
  r = brindle({"-c", kSamples, "--plugin-dir", dir.path});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("brindle: the stats engine lacks an export: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("generate_stats"), std::string::npos) << r.err;
}

TEST(Cli, UsageErrorsAreExitTwo) {
  for (const std::vector<std::string> &args :
       std::vector<std::vector<std::string>>{{"--format", "xml"}, {"--since", "later"}, {"--nope"},
                                             {"--top", "-3"}}) {
    Result r = brindle(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("brindle: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("(see brindle --help)\n"), std::string::npos) << r.err;
  }
}

TEST(Cli, HelpVersionAndTop) {
  Result r = brindle({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage:\n  brindle [OPTION\u2026] [COMMAND] [ARGUMENTS]\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("--plugin-dir"), std::string::npos) << r.out;
  r = brindle({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("brindle ", 0), 0u) << r.out;
  r = brindle({"-c", kSamples, "--top", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Players by skill (top 3 of "), std::string::npos) << r.out;
}

TEST(Cli, EmptyDirectoryStillGivesAReport) {
  TempDir dir;
  Result r = brindle({"-f", "json", dir.path});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string f;
  ASSERT_TRUE(json_check::flatten(r.out, &f)) << f;
  EXPECT_TRUE(has_line(f, "players [0]"));
  EXPECT_TRUE(has_line(f, "file_path = null"));
}

TEST(Cli, ParseReadsArgumentsOrStandardInput) {
  std::time_t t = testing_support::base_time();
  std::string kill = testing_support::prefix(t) + "\"Alice<Red>\" killed \"Bob<Blue>\" with \"rocket\"";
  Result r = brindle({"parse", kill, "garbage"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("  code    19 EVENT_KILL\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("line 2: garbage\n  result  0 (rejected)\n"), std::string::npos) << r.out;

  r = brindle({"parse"}, kill + "\n" + testing_support::log_start(t));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("line 1: " + kill + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  code    4 EVENT_LOG_START\n"), std::string::npos) << r.out;
}

// The value of `field` of the player whose `key_field` is `key_value`, from
// the flattened JSON report; empty when there is no such player.
std::string player_field(const std::string &flat, const std::string &key_field,
                         const std::string &key_value, const std::string &field) {
  for (const std::string &line : lines_of(flat)) {
    std::string suffix = "]." + key_field + " = " + key_value;
    if (line.rfind("players[", 0) != 0 || line.size() < suffix.size() ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    std::string prefix = line.substr(0, line.size() - suffix.size() + 2) + field + " = ";
    for (const std::string &other : lines_of(flat)) {
      if (other.rfind(prefix, 0) == 0) return other.substr(prefix.size());
    }
  }
  return "";
}

TEST(Cli, PlatformIdsFoldReconnectsAndRenamesIntoOnePlayer) {
  TempDir dir;
  ASSERT_EQ(g_mkdir((dir.path + "/logs").c_str(), 0700), 0);
  std::time_t t = testing_support::base_time();
  auto at = [&](int s, const std::string &body) { return testing_support::line(t + s, body); };
  const std::string ann3 = "\"Ann<3><STEAM_0:1:1><Red>\"", ann7 = "\"Ann<7><STEAM_0:1:1><Red>\"";
  const std::string anna = "\"Anna<7><STEAM_0:1:1><Red>\"", bob = "\"Bob<4><STEAM_0:0:2><Blue>\"";
  const std::string bot = "\"Bot<9><BOT><Blue>\"";
  dir.write("logs/a.log",
            testing_support::log_start(t) + at(1, ann3 + " connected, address \"1.2.3.4:5\"") +
                at(2, bob + " connected, address \"1.2.3.5:5\"") +
                at(3, ann3 + " killed " + bob + " with \"rocket\"") + at(4, ann3 + " disconnected") +
                at(5, ann7 + " connected, address \"1.2.3.4:6\"") +
                at(6, ann7 + " changed name to " + anna) +
                at(7, anna + " killed " + bob + " with \"rocket\"") +
                at(8, bob + " assisted " + anna + " killing " + bot) +
                at(9, bot + " killed " + anna + " with \"knife\""));
  std::string logs = dir.path + "/logs";
  struct Mode {
    const char *settings;
    size_t players;
    const char *key_field, *ann_key, *ann_kills, *bob_skill;
  };
  // By hand: Bob loses 10 then 9 to the two kills; the assist gains him the
  // whole part of 5 x 1000/981 = 5 where the third player has a key
  // (identity mode 0), and nothing where it has none (mode 1).
  const Mode modes[] = {
      {"[brindle]\nplatform_ids = true\n", 4, "name", "\"Ann\"", "1", "986.0"},
      {"[brindle]\nplatform_ids = true\nidentity_mode = 1\n", 3, "id", "\"STEAM_0:1:1\"", "2",
       "981.0"},
  };
  for (const Mode &mode : modes) {
    std::string config = dir.write("brindle.ini", mode.settings);
    Result r = brindle({"-c", config, "-f", "json", logs});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string flat;
    ASSERT_TRUE(json_check::flatten(r.out, &flat)) << flat;
    EXPECT_TRUE(has_line(flat, "players [" + std::to_string(mode.players) + "]")) << flat;
    EXPECT_EQ(player_field(flat, mode.key_field, mode.ann_key, "kills"), mode.ann_kills) << flat;
    EXPECT_EQ(player_field(flat, "name", "\"Bob\"", "deaths"), "2") << flat;
    EXPECT_EQ(player_field(flat, "name", "\"Bob\"", "skill"), mode.bob_skill) << flat;
    EXPECT_EQ(player_field(flat, "name", "\"Bob\"", "detail.trio_a_count"), "1") << flat;
    EXPECT_EQ(player_field(flat, "name", "\"Bot\"", "id"), "\"Bot\"") << flat;
  }
  // In mode 1 the account keeps one record, shown by the name used most.
  std::string config = dir.write("brindle.ini", modes[1].settings);
  Result text = brindle({"-c", config, logs});
  EXPECT_NE(text.out.find("\nAnn "), std::string::npos) << text.out;
  // Without the setting the user numbers split the player.
  Result plain = brindle({"-f", "json", logs});
  std::string flat;
  ASSERT_TRUE(json_check::flatten(plain.out, &flat)) << flat;
  EXPECT_TRUE(has_line(flat, "players [5]")) << flat;
  EXPECT_EQ(player_field(flat, "name", "\"Ann<3><STEAM_0:1:1>\"", "kills"), "1") << flat;
}

TEST(Cli, RealFormSamplesGiveOnePlayerPerAccount) {
  // samples/real-logs: 17 accounts, a LAN guest known by two names and two
  // bots, each known by its name.
  Result r = brindle({"-c", "samples/real.ini", "-f", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string flat;
  ASSERT_TRUE(json_check::flatten(r.out, &flat)) << flat;
  EXPECT_TRUE(has_line(flat, "players [21]"));
  EXPECT_EQ(player_field(flat, "name", "\"Guest_\"", "id"), "\"Guest_\"");
  EXPECT_EQ(player_field(flat, "name", "\"Bot_Alpha\"", "id"), "\"Bot_Alpha\"");
}

TEST(Cli, ParseShowsPlatformIdsWhenOn) {
  TempDir dir;
  std::string config = dir.write("brindle.ini", "[brindle]\nplatform_ids = true\n");
  const std::string line =
      "L 11/03/2025 - 19:47:55: \"Gu<es>t<9><STEAM_ID_LAN><Red>\" killed \"Bob<12><[U:1:5]><Blue>\" with \"x\"";
  Result r = brindle({"-c", config, "parse", line});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("player: name \"Gu<es>t\", team \"Red\", user \"9\", id \"Gu<es>t\" (no "
                       "account: known by name)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("player: name \"Bob\", team \"Blue\", user \"12\", id \"[U:1:5]\"\n"),
            std::string::npos)
      << r.out;
  Result off = brindle({"parse", line});
  EXPECT_NE(off.out.find("player: name \"Bob<12><[U:1:5]>\", team \"Blue\"\n"), std::string::npos)
      << off.out;
}

TEST(Cli, CheckOnTheSamplesInBothFormats) {
  Result r = brindle({"-c", kSamples, "check"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("brindle check: samples/logs\n  files read  6, skipped 0; lines ", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("\nL1103000.log yes "), std::string::npos) << r.out;
  r = brindle({"-c", kSamples, "-f", "json", "check", "--strict"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string f;
  ASSERT_TRUE(json_check::flatten(r.out, &f)) << f;
  EXPECT_TRUE(has_line(f, "files [6]")) << f.substr(0, 2000);
  EXPECT_TRUE(has_line(f, "files[5].file = \"L1108005.log\""));
  EXPECT_TRUE(has_line(f, "totals.files_skipped = 0"));
}

// A skipped file: the report's header counts it and points to check, which
// tells why; --strict turns it into exit status 3.
TEST(Cli, SkippedFileInTheReportHeaderAndCheckStrict) {
  TempDir dir;
  std::time_t t = std::time(nullptr);
  dir.write("a.log", testing_support::log_start(t));
  dir.write("b.log", "\xEF\xBB\xBF" + testing_support::log_start(t));
  Result r = brindle({dir.path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n  files read  1          bytes read  "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n  skipped     1 (brindle check tells why)\n"), std::string::npos)
      << r.out;

  r = brindle({"check", dir.path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n  b.log: bad-time: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n    hint: the file begins with a UTF-8 byte-order mark (EF BB BF); "
                       "accept_partial_logs = true reads logs that start mid-match\n"),
            std::string::npos)
      << r.out;
  r = brindle({"check", "--strict", dir.path});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.out.find("b.log"), std::string::npos) << r.out;

  // Without the skipped file the header says so, and --strict is content.
  g_unlink((dir.path + "/b.log").c_str());
  r = brindle({dir.path});
  EXPECT_NE(r.out.find("\n  skipped     0\n"), std::string::npos) << r.out;
  r = brindle({"--strict", "check", dir.path});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Cli, CheckExitStatuses) {
  Result r = brindle({"check", "/nonexistent/logs"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "brindle: no statistics: cannot read the log directory "
                   "\"/nonexistent/logs\": no such folder\n");
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {"check", "--until", "1"}, {"check", "--top", "3"}, {"--strict", "samples/logs"},
           {"check", "-f", "sqlite"}}) {
    r = brindle(args);
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_EQ(r.out, "");
  }
  TempDir dir;
  std::string ini = dir.write("bad.ini", "[brindle]\nmax_log_age_months = many\n");
  r = brindle({"-c", ini, "check"});
  EXPECT_EQ(r.status, 2) << r.err;

  // The observer module missing from the plug-in folder.
  for (const char *name : {"logscan", "tallier", "ranker"}) {
    std::string target = testing_support::plugin_path(name);
    ASSERT_EQ(symlink(target.c_str(), (dir.path + "/lib" + name + ".so").c_str()), 0);
  }
  r = brindle({"-c", kSamples, "--plugin-dir", dir.path, "check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("brindle: cannot load an observer module: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("libparse_observer.so"), std::string::npos) << r.err;
}

// --- brindle explain ---

// The scalars of a flattened document: path -> VALUE of each `path = VALUE`.
std::map<std::string, std::string> flat_values(const std::string &flat) {
  std::map<std::string, std::string> values;
  for (const std::string &line : lines_of(flat)) {
    size_t at = line.find(" = ");
    if (at != std::string::npos) values.emplace(line.substr(0, at), line.substr(at + 3));
  }
  return values;
}

// A JSON string literal as flatten prints it, back to its bytes (the
// sample names need no more than \uXXXX of the first plane).
std::string unquote(const std::string &literal) {
  std::string out;
  for (size_t i = 1; i + 1 < literal.size(); i++) {
    if (literal[i] != '\\') {
      out += literal[i];
    } else if (literal[++i] == 'u') {
      char utf8[8];
      gunichar c = static_cast<gunichar>(std::stoul(literal.substr(i + 1, 4), nullptr, 16));
      out.append(utf8, static_cast<size_t>(g_unichar_to_utf8(c, utf8)));
      i += 4;
    } else {
      out += literal[i];
    }
  }
  return out;
}

// For every player of the samples, by name and (with platform ids) by
// account id: the start, each change's values and the next one's, and the
// final values chain bit for bit (flatten prints each double in its
// shortest round-trip form), ending at the report's values.
TEST(Cli, ExplainChainsEveryPlayerToTheReportsValues) {
  const struct {
    const char *ini;
    const char *key;
  } runs[] = {{kSamples, "name"}, {"samples/real.ini", "id"}};
  for (const auto &run : runs) {
    std::string report;
    Result r = brindle({"-c", run.ini, "-f", "json"});
    ASSERT_TRUE(json_check::flatten(r.out, &report)) << r.err << report;
    std::vector<std::string> keys = player_values(report, run.key);
    std::vector<std::string> skills = player_values(report, "skill");
    std::vector<std::string> weighted = player_values(report, "weighted_skill");
    ASSERT_GE(keys.size(), 16u) << run.ini;
    ASSERT_EQ(skills.size(), keys.size());
    // One document of every player's explanation, read in one go.
    std::string all = "[";
    for (size_t p = 0; p < keys.size(); p++) {
      r = brindle({"-c", run.ini, "-f", "json", "explain", unquote(keys[p])});
      ASSERT_EQ(r.status, 0) << keys[p] << r.err;
      all += (p ? "," : "") + r.out;
    }
    std::string f;
    ASSERT_TRUE(json_check::flatten(all + "]", &f)) << f;
    std::map<std::string, std::string> v = flat_values(f);
    size_t total_changes = 0;
    for (size_t p = 0; p < keys.size(); p++) {
      const std::string &key = keys[p];
      std::string doc = "[" + std::to_string(p) + "].";
      EXPECT_EQ(v[doc + "player"], key);
      size_t n = std::stoul(f.substr(f.find("\n" + doc + "changes [") + doc.size() + 10));
      total_changes += n;
      std::string skill = v[doc + "start.skill"];
      std::string wskill = v[doc + "start.weighted_skill"];
      EXPECT_EQ(skill, "1000.0") << key;
      for (size_t i = 0; i < n; i++) {
        std::string at = doc + "changes[" + std::to_string(i) + "].";
        EXPECT_EQ(v[at + "skill[0]"], skill) << key << " " << i;
        EXPECT_EQ(v[at + "weighted_skill[0]"], wskill) << key << " " << i;
        skill = v[at + "skill[1]"];
        wskill = v[at + "weighted_skill[1]"];
      }
      EXPECT_EQ(v[doc + "final.skill"], skill) << key;
      EXPECT_EQ(v[doc + "final.weighted_skill"], wskill) << key;
      EXPECT_EQ(skill, skills[p]) << key;
      EXPECT_EQ(wskill, weighted[p]) << key;
    }
    EXPECT_GT(total_changes, 500u) << run.ini;
  }
}

TEST(Cli, ExplainTextShowsTheLastChangesAndASummary) {
  Result r = brindle({"-c", kSamples, "--top", "3", "explain", "Alice"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("brindle explain: Alice\n  display name  Alice\n"
                        "  start         skill 1000.00  weighted skill 1000.00\n  final  ",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find(" (the last 3 below)\n\nChanges, oldest first\nTime "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nTotal change by event\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nEVENT_KILL      killer "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nEvents that named the player and changed nothing: "),
            std::string::npos);
  EXPECT_NE(r.out.find("\n  banned "), std::string::npos) << r.out;
  size_t rows = 0;
  for (const std::string &line : lines_of(r.out)) rows += line.rfind("2025-11-", 0) == 0;
  EXPECT_EQ(rows, 3u);
}

TEST(Cli, ExplainUnknownPlayerIsExitOneWithSuggestions) {
  const struct {
    std::string player;
    std::string err;
  } cases[] = {
      {"alice", "brindle: no player \"alice\" in samples/logs; did you mean \"Alice\"?\n"},
      {"Chiar", "brindle: no player \"Chiar\" in samples/logs; did you mean \"Chiara\" or "
                "\"Chiara_\"?\n"},
      // Keys that hold it, ignoring case; five at most.
      {"a", "brindle: no player \"a\" in samples/logs; did you mean \"Alice\", "
            "\"Bot_Alpha\", \"Bot_Bravo\", \"Cheater\" or \"Chiara\"?\n"},
      {"\x1b]0;Z\x07", "brindle: no player \"\\x1b]0;Z\\x07\" in samples/logs\n"},
  };
  for (const auto &c : cases) {
    Result r = brindle({"-c", kSamples, "explain", c.player});
    EXPECT_EQ(r.status, 1) << c.player;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // Keyed by account id, a player is offered for its name.
  Result r = brindle({"-c", "samples/real.ini", "explain", "kenji"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "brindle: no player \"kenji\" in samples/real-logs; did you mean "
                   "\"STEAM_0:1:4935743\" (Kenji)?\n");
  r = brindle({"-c", "samples/real.ini", "--top", "1", "explain", "STEAM_0:1:4935743"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("brindle explain: STEAM_0:1:4935743\n  display name  Kenji\n", 0), 0u)
      << r.out;

  r = brindle({"-c", kSamples, "explain", "Alice", "/nonexistent/logs"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("brindle: no statistics: "), std::string::npos) << r.err;
}

// A player whose name holds a control byte and a byte that is no UTF-8.
TEST(Cli, ExplainHostileNameIsSafeTextAndExactJson) {
  TempDir dir;
  std::time_t t = testing_support::base_time();
  const std::string name = "Ann\x01\xff";
  std::string kill = "\"" + name + "<Red>\" killed \"Bob<Blue>\" with \"knife\"";
  dir.write("L0615000.log", testing_support::log_start(t) + testing_support::line(t + 1, kill));
  Result r = brindle({"explain", name, dir.path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("brindle explain: Ann\\x01\\xff\n  display name  Ann\\x01\\xff\n", 0), 0u)
      << r.out;
  EXPECT_EQ(r.out.find('\x01'), std::string::npos);
  EXPECT_EQ(r.out.find('\xff'), std::string::npos);
  r = brindle({"-f", "json", "explain", name, dir.path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\"player\":\"Ann\\u0001\\u00ff\","
                        "\"display_name\":\"Ann\\u0001\\u00ff\"",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("\"others\":[\"Bob\"],\"other_names\":[\"Bob\"],\"weapon\":\"knife\",\"weight\":1.0,"
                       "\"skill\":[1000.0,1010.0],\"weighted_skill\":[1000.0,1010.0]}"),
            std::string::npos)
      << r.out;
}

}  // namespace

namespace {

// What a new user meets on the command line, one row per case: the words,
// the exit status, and a text that standard error (or, for help, standard
// output) holds.
TEST(Cli, FirstContactTable) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // in standard output
    std::string err;  // in standard error
  };
  const Case cases[] = {
      // A command's own help, both ways; the general help lists the commands.
      {{"site", "--help"}, 0, "Usage:\n  brindle [OPTION\u2026] site OUT_DIR [LOG_DIR...]\n", ""},
      {{"help", "site"}, 0, "  --allow-empty", ""},
      {{"help", "site"}, 0, "\nExample:\n  brindle -c /etc/brindle.ini site /var/www/stats\n", ""},
      {{"explain", "-h"}, 0, "  -f, --format=text|json|sqlite", ""},
      {{"help", "report"}, 0, "  --ledger", ""},
      {{"--help"}, 0, "  help COMMAND ", ""},
      {{"help"}, 0, "  site OUT_DIR [LOG_DIR...] ", ""},
      {{"help", "sit"}, 2, "", "brindle: help: \"sit\" is not a command; did you mean \"site\"?"},
      // A near miss of a command word is not read as a LOG_DIR.
      {{"sit", "out"}, 2, "",
       "brindle: \"sit\" is neither a folder nor a command; did you mean \"site\"? (see brindle "
       "--help)\n"},
      {{"exlpain", "Oskar"}, 2, "", "did you mean \"explain\"?"},
      {{"chek"}, 2, "", "did you mean \"check\"?"},
      {{"report", "logs"}, 2, "",
       "brindle: the report is the command without a word: brindle [OPTION\u2026] [LOG_DIR]"},
      // Options that the command does not take name the ones that do.
      {{"-c", kSamples, "--ledger", "site", "out"}, 2, "",
       "brindle: --ledger does not apply to site; report takes it (see brindle --help)\n"},
      {{"-c", kSamples, "--top", "5", "-f", "json"}, 2, "",
       "brindle: --top goes with the text report, not --format json"},
      {{"-f", "json", "parse", "x"}, 2, "",
       "brindle: --format does not apply to parse; report, explain, check and matches take it"},
      {{"--theme", "t"}, 2, "", "brindle: --theme does not apply to report; site and serve take it"},
      {{"--allow-empty", "check"}, 2, "", "--allow-empty does not apply to check; site takes it"},
      {{"--strict", "site", "out"}, 2, "", "--strict does not apply to site; check takes it"},
      {{"--bind", "x", "check"}, 2, "", "--bind does not apply to check; listen and serve take it"},
      {{"--progress", "listen", "out"}, 2, "",
       "--progress does not apply to listen; report, explain, check, site and matches take it"},
      // No configuration and no LOG_DIR: how to give one, not a folder of
      // the current directory.
      {{}, 2, "",
       "brindle: no log folder given: name it as LOG_DIR on the command line (see brindle "
       "--help), or as log_dir in a configuration file given with -c FILE\n"},
      {{"check"}, 2, "", "(see brindle help check)"},
      // A missing LOG_DIR says so in one line; from the configuration it
      // names the file.
      {{"/nonexistent/logs"}, 1, "",
       "brindle: no statistics: cannot read the log directory \"/nonexistent/logs\": no such "
       "folder\n"},
  };
  for (const Case &c : cases) {
    Result r = brindle(c.args);
    std::string words;
    for (const std::string &arg : c.args) words += arg + " ";
    EXPECT_EQ(r.status, c.status) << words << r.err;
    if (!c.out.empty()) {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << words << r.out;
    }
    if (!c.err.empty()) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << words << r.err;
    }
    if (c.status != 0) {
      EXPECT_EQ(r.out, "") << words;
    }
    if (c.err.size() > 1 && c.err.back() == '\n') {
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << words << "one line: " << r.err;
    }
  }
  TempDir dir;
  std::string ini = dir.write("gone.ini", "[brindle]\nlog_dir = /nonexistent/logs\n");
  Result r = brindle({"-c", ini});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "brindle: no statistics: cannot read the log directory \"/nonexistent/logs\" "
                   "(log_dir of " + ini + "): no such folder\n");
}

}  // namespace

namespace {

// The header named the last file the engine opened, a skipped one after
// the last log, with the line counter that file had reset: "(0 lines".
TEST(Cli, HeaderNamesTheLastFileReadWithItsLines) {
  TempDir dir;
  for (const std::string &name : entries(BRINDLE_SOURCE_DIR "/samples/logs")) {
    gchar *text = nullptr;
    gsize length = 0;
    ASSERT_TRUE(g_file_get_contents((BRINDLE_SOURCE_DIR "/samples/logs/" + name).c_str(), &text,
                                    &length, nullptr));
    dir.write(name, std::string(text, length));
    g_free(text);
  }
  dir.write("notes.txt", "not a log\nsecond line\n");
  Result r = brindle({"-c", kSamples, dir.path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  skipped     1 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  last file   " + dir.path + "/L1108005.log (935 lines, 56942 bytes)\n"),
            std::string::npos)
      << r.out;
}

}  // namespace

namespace {

// Keyed by id, the player STEAM_0:1:4777363 of samples/real.ini last
// called itself "Nadia_" but mostly "Nadia". Every output shows the name
// the reports show (its display name), never the current name or the id.
TEST(Cli, OneDisplayNameInEveryOutput) {
  const std::string ini = "samples/real.ini";
  Result text = brindle({"-c", ini, "--top", "0"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\nNadia "), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("Nadia_"), std::string::npos) << text.out;

  // explain accepts the name that identifies one player, and either of
  // its names; its others are names too.
  for (const char *name : {"Nadia", "Nadia_"}) {
    Result r = brindle({"-c", ini, "explain", name});
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out.rfind("brindle explain: STEAM_0:1:4777363\n  display name  Nadia\n", 0), 0u)
        << r.out;
  }
  Result by_id = brindle({"-c", ini, "explain", "STEAM_0:1:4777363", "-f", "json"});
  ASSERT_EQ(by_id.status, 0) << by_id.err;
  std::string flat;
  ASSERT_TRUE(json_check::flatten(by_id.out, &flat));
  // Someone Nadia's rating met: that player's explanation names her.
  size_t at = flat.find("].others[0] = \"");
  ASSERT_NE(at, std::string::npos) << flat.substr(0, 2000);
  size_t begin = at + 15, end = flat.find('"', begin);
  std::string other = flat.substr(begin, end - begin);
  Result theirs = brindle({"-c", ini, "explain", other, "--top", "0"});
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  EXPECT_NE(theirs.out.find(" Nadia "), std::string::npos) << theirs.out;
  EXPECT_EQ(theirs.out.find("STEAM_0:1:4777363"), std::string::npos) << theirs.out;
  EXPECT_EQ(brindle({"-c", ini, "explain", "nadia"}).status, 1);

  // A name that two players used names neither: the message lists their ids.
  TempDir dir;
  dir.write("L1103000.log",
            "L 11/03/2025 - 19:30:00: Log file started (file \"logs/L1103000.log\") (game "
            "\"brindle\") (version \"1.4.2\")\n"
            "L 11/03/2025 - 19:31:29: \"Sam<1><STEAM_0:0:1><Red>\" killed "
            "\"Sam<2><STEAM_0:0:2><Blue>\" with \"rifle\"\n");
  std::string twins = dir.write("twins.ini", "[brindle]\nidentity_mode = 1\nplatform_ids = true\n");
  Result r = brindle({"-c", twins, "explain", "Sam", dir.path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "brindle: \"Sam\" is a name of 2 players; give one's identifier: "
                   "\"STEAM_0:0:1\" or \"STEAM_0:0:2\"\n");
  r = brindle({"-c", twins, "explain", "STEAM_0:0:2", dir.path});
  EXPECT_EQ(r.status, 0) << r.err;
}

// damage_rating_scale, worked by hand: players at 1000.0 on both values;
// the rating gives the dealer amount x (V/A) / 15. A dialect damage line of
// 30 is handed to the rating as 30 x scale, a native one as it stands.
TEST(Cli, DamageRatingScaleByHand) {
  TempDir dir;
  std::time_t t = testing_support::base_time();
  std::string log = testing_support::log_start(t) +
                    testing_support::line(t, "\"Ann<2><STEAM_1:0:1><CT>\" [1 2 3] attacked "
                                             "\"Bo<3><STEAM_1:0:2><TERRORIST>\" [4 5 6] with "
                                             "\"ak47\" (damage \"30\") (hitgroup \"head\")") +
                    testing_support::line(t, "\"Cy<4><STEAM_1:0:3><CT>\" hurt "
                                             "\"Di<5><STEAM_1:0:4><TERRORIST>\" for 30");
  TempDir logs;
  logs.write("L0001.log", log);
  struct Case {
    const char *scale;
    const char *ann;  // the dealer of the dialect's line
  } cases[] = {
      {"0", "1000.0"},      // the rating floors and moves nothing
      {"0.05", "1000.1"},   // 1.5 x 1 / 15 = 0.1
      {"1", "1002.0"},      // the full amount: 30 / 15
  };
  for (const Case &c : cases) {
    std::string ini = dir.write("d.ini", std::string("[brindle]\nmax_log_age_months = 11\n"
                                                     "identity_mode = 1\nplatform_ids = true\n"
                                                     "log_dialect = source\n"
                                                     "damage_rating_scale = ") +
                                             c.scale + "\n");
    Result r = brindle({"-q", "-c", ini, "-f", "json", logs.path});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string f;
    ASSERT_TRUE(json_check::flatten(r.out, &f)) << f;
    // players are listed newest first: Di, Cy, Bo, Ann.
    EXPECT_TRUE(has_line(f, "players[3].name = \"Ann\"")) << f;
    EXPECT_TRUE(has_line(f, std::string("players[3].skill = ") + c.ann)) << c.scale << "\n" << f;
    EXPECT_TRUE(has_line(f, "players[3].weighted_skill = 1000.0")) << f;
    EXPECT_TRUE(has_line(f, "players[2].skill = 1000.0")) << f;
    // Damage itself is counted in full, whatever the scale.
    EXPECT_TRUE(has_line(f, "players[3].detail.damage_given = 30.0")) << f;
    EXPECT_TRUE(has_line(f, "players[2].detail.damage_taken = 30.0")) << f;
    // The game's own damage line is rated as it stands.
    EXPECT_TRUE(has_line(f, "players[1].name = \"Cy\"")) << f;
    EXPECT_TRUE(has_line(f, "players[1].skill = 1002.0")) << f;
  }
}

}  // namespace
