// driver_test.cc: runs over directories: listing, order, paths, acceptance,
// file figures, messages, and what happens when the directory or a parser
// function is missing.
#include <unistd.h>

#include "engine/engine_test_util.h"
#include "host/platform/host_layer.h"

namespace engine_test {
namespace {

using testing_support::CaptureGlibOutput;
using DriverTest = EngineRun;

// Runs the engine over small log directories, or over faked listings, and checks the resulting
// record and the exact text sent to the error output. Most tests write files, call generate() and
// read the result from `stats`; those that call plugins.generate directly get the record back
// themselves. The engine's messages carry no newline, so several in a row are compared as one
// joined string, which also fixes their order. The line below is a kill that brings in two
// players.
const char *kLine = "\"Ann<Red>\" killed \"Bob<Blue>\" with \"rocket\"";

// A directory that opens but holds no log still yields a complete record with its tables and
// string storage, unlike one that cannot be opened.
TEST_F(DriverTest, EmptyDirectoryGivesEmptyRecord) {
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(stats->players.list, nullptr);
  EXPECT_EQ(g_hash_table_size(stats->players.table), 0u);
  EXPECT_EQ(stats->maps.list, nullptr);
  EXPECT_EQ(stats->current_map, nullptr);
  EXPECT_EQ(stats->file_path, nullptr);
  EXPECT_EQ(stats->total_bytes, 0u);
  EXPECT_GE(stats->elapsed_seconds, 0.0);
  ASSERT_NE(stats->parse_data, nullptr);
  EXPECT_NE(stats->strings, nullptr);
}

// The files are created in the order b, c, a, so creation order alone would not leave "cee" as the
// current map.
TEST_F(DriverTest, FilesAreReadInSortedOrderAndFiguresKept) {
  // Map starts tell the order: the last file read leaves its map current.
  add_log("b.log", {{1, "Started map \"bee\""}});
  add_log("c.log", {{1, "Started map \"cee\""}, {2, "x"}});
  add_log("a.log", {{1, "Started map \"ay\""}});
  dir.write("z.txt", "not a log\n");
  ASSERT_NE(generate(), nullptr);
  EXPECT_STREQ(stats->current_map->name, "cee");
  // Path and size describe the last accepted file. z.txt is read after c.log but fails the
  // first-line check before either figure is set.
  EXPECT_EQ(stats->file_path, dir.path + "/c.log");
  gchar *content = nullptr;
  gsize length = 0;
  ASSERT_TRUE(g_file_get_contents((dir.path + "/c.log").c_str(), &content, &length, nullptr));
  g_free(content);
  EXPECT_EQ(stats->file_size, length);
  gsize total = 0;
  // The expected total is taken from the files on disk, so it holds whatever start line the helper
  // writes.
  for (const char *name : {"a.log", "b.log", "c.log"}) {
    g_file_get_contents((dir.path + "/" + name).c_str(), &content, &length, nullptr);
    g_free(content);
    total += length;
  }
  EXPECT_EQ(stats->total_bytes, total);
  // z.txt is rejected: its line number stays 1 and it adds no bytes.
  EXPECT_EQ(stats->line_number, 1u);
}

TEST_F(DriverTest, LineNumberCountsEveryReadIncludingLongLineHalves) {
  // fgets stops when the buffer is full; the rest of the long line arrives as a second read and is
  // counted as a line of its own.
  add_log("a.log", {{1, std::string(600, 'x')}, {2, "y"}});
  ASSERT_NE(generate(), nullptr);
  // start line, two reads for the long line, one more: 4 lines, now 5.
  EXPECT_EQ(stats->line_number, 5u);
}

// The first line is read once for the acceptance check and again after the rewind; without the
// rewind it would never reach the dispatch.
TEST_F(DriverTest, FirstLineIsDispatchedToo) {
  // A penalty takes the time of the last line whose time was parsed: here
  // the first line's, which only counts if the first line was dispatched.
  dir.write("a.log", testing_support::log_start(t0 + 1234) + "L 00/00/0000 - 00:00:00: \"Ann<Red>\" expired_fish\n");
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(player("Ann")->detail->last_activity, static_cast<gint32>(t0 + 1234));
  // The count starts at 1 and grows after each of the two lines.
  EXPECT_EQ(stats->line_number, 3u);
}

// Only the first character is tested, so "..also" is left out just like ".hidden.log". Unlike
// names that are too long, these give no message.
TEST_F(DriverTest, DotNamesAreSkippedSilently) {
  add_log(".hidden.log", {{1, "Started map \"hidden\""}});
  add_log("..also", {{1, "Started map \"also\""}});
  CaptureGlibOutput capture;
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(stats->maps.list, nullptr);
  EXPECT_EQ(capture.err(), "");
}

TEST_F(DriverTest, NameLengthLimitAndPathJoining) {
  // With a 10-byte directory, 1011 bytes of name fit and 1012 do not.
  std::string fits(1011, 'a'), too_long(1012, 'b');
  // The driver adds 2 for separator and NUL: 10 + 1011 + 2 = 1023 stays below the path buffer's
  // size, while 10 + 1012 + 2 = 1024 reaches it.
  brindle::host_fake_listing({too_long, fits});
  CaptureGlibOutput capture;
  // The directory does not exist, so the name that fits shows itself by failing to open. Its
  // message comes second because the whole listing is filtered before the first file is opened.
  GameStats *result = plugins.generate("/nonexist0");
  EXPECT_EQ(capture.err(), "File name too long,skipping: " + too_long +
                               "Can't open file \"/nonexist0/" + fits + "\"");
  plugins.free(result);
}

TEST_F(DriverTest, TrailingSeparatorIsNotDoubled) {
  brindle::host_fake_listing({"x.log"});
  // Both spellings must give the same path; the driver adds a separator only when the directory
  // does not end in one.
  for (const char *dir_path : {"/nowhere/logs", "/nowhere/logs/"}) {
    CaptureGlibOutput capture;
    GameStats *result = plugins.generate(dir_path);
    EXPECT_EQ(capture.err(), "Can't open file \"/nowhere/logs/x.log\"") << dir_path;
    plugins.free(result);
  }
}

TEST_F(DriverTest, EqualNamesKeepReverseListingOrderAndUnopenableFilesAreSkipped) {
  add_log("good.log", {{1, "Started map \"good\""}});
  // Listed out of order, yet missing-1 must be reported before missing-2. A file that fails to
  // open ends only its own turn, so the map from good.log is still counted.
  brindle::host_fake_listing({"missing-2.log", "good.log", "missing-1.log"});
  CaptureGlibOutput capture;
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(capture.err(), "Can't open file \"" + dir.path + "/missing-1.log\"" +
                               "Can't open file \"" + dir.path + "/missing-2.log\"");
  EXPECT_STREQ(stats->current_map->name, "good");
}

TEST_F(DriverTest, UnopenableDirectoryReturnsPreviousRecord) {
  std::string missing = dir.path + "/absent";
  {
    CaptureGlibOutput capture;
    // No earlier record is passed in, so there is none to hand back and the result is null.
    EXPECT_EQ(plugins.generate(missing), nullptr);
    EXPECT_EQ(capture.err(), "Cannot open log directory: " + missing +
                                 "Please check the path in your config file.");
  }
  add_log("a.log", {{1, kLine}});
  ASSERT_NE(generate(), nullptr);
  GameStats *previous = stats;
  // A timer cannot give a negative value, so finding zero or more afterwards proves that the
  // failed run wrote its own time into the old record.
  previous->elapsed_seconds = -5.0;
  PlayerStats *ann = player("Ann");
  ann->kills = 7;  // finalisation runs again over the old record
  {
    CaptureGlibOutput capture;
    EXPECT_EQ(plugins.generate(missing, previous), previous);
  }
  EXPECT_GE(previous->elapsed_seconds, 0.0);
  // The log gave Ann a single kill; 7.0 can only come from a ratio worked out again after the
  // count was changed.
  EXPECT_EQ(ann->kill_ratio, 7.0);
}

TEST_F(DriverTest, RejectedFirstLineAddsNothing) {
  // The kill on the second line is well formed, so an empty player list shows that the whole file
  // was turned away, not just its first line.
  dir.write("a.log", line(t0, "Log file begun here") + line(t0 + 1, kLine));
  // With an empty file the first read already fails and the parser's check is not called.
  dir.write("b.log", "");
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(stats->players.list, nullptr);
  EXPECT_EQ(stats->file_path, nullptr);
  EXPECT_EQ(stats->total_bytes, 0u);
  EXPECT_EQ(stats->line_number, 1u);
}

// The doubled blank moves "started" one column to the right, which is enough to reject the file
// along with its kill line.
TEST_F(DriverTest, StartedAtTheWrongColumnIsRejected) {
  dir.write("a.log", line(t0, "Log file  started (x)") + line(t0 + 1, kLine));
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(stats->players.list, nullptr);
}

// a.log gains 100 and spends 40, leaving 60. Settling when the file ends keeps b.log from drawing
// on that rest, so its 50 does not raise the total spent to 90.
TEST_F(DriverTest, BalancesAreSettledAtTheEndOfEveryFile) {
  add_log("a.log", {{1, "\"Ann<Red>\" adds money 100"}, {2, "\"Ann<Red>\" subtracts 40"}});
  add_log("b.log", {{3, "\"Ann<Red>\" subtracts 50"}});
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(player("Ann")->detail->total_gained, 100);
  EXPECT_EQ(player("Ann")->detail->total_spent, 40);  // nothing gained in b.log
}

TEST_F(DriverTest, RunStateCarriesOverButRecordsAreIndependent) {
  add_log("a.log", {{1, kLine}});
  ASSERT_NE(generate(), nullptr);
  GameStats *first = stats;
  // Detaches the first record so that the second run leaves it alone; this test frees it at the
  // end.
  stats = nullptr;
  ASSERT_NE(generate(), nullptr);
  EXPECT_NE(first, stats);
  EXPECT_EQ(player("Ann")->sequence, 1);  // the counter restarts each run
  // Read after the second run over the same log: a table shared between the runs would show 2
  // kills here.
  EXPECT_EQ(static_cast<PlayerStats *>(g_hash_table_lookup(first->players.table, "Ann"))->kills, 1u);
  plugins.free(first);
}

// Must match the driver's texts byte for byte, in the order in which bind_parser looks the
// functions up.
constexpr const char *kMissingParserMessages =
    "Cannot find function \"print_parse_event\" in event parser plugin."
    "Cannot find function \"is_valid_log\" in event parser plugin."
    "Cannot find function \"print_timestamp\" in event parser plugin."
    "Cannot find function \"parse_line_event\" in event parser plugin."
    "Cannot find function \"parse_player_event\" in event parser plugin.";

// Without is_valid_log each file is closed after its first line. Nothing is dispatched, so only
// the five binding messages appear.
TEST_F(DriverTest, ParserWithoutExportsIsReportedAndNothingIsRead) {
  GModule *bare = testing_support::open_module(testing_support::plugin_path("bare_module"));
  ASSERT_NE(bare, nullptr);
  plugins.config.parser_module = bare;
  add_log("a.log", {{1, kLine}});
  CaptureGlibOutput capture;
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(capture.err(), kMissingParserMessages);
  EXPECT_EQ(stats->players.list, nullptr);
  EXPECT_EQ(stats->file_path, nullptr);
  g_module_close(bare);
}

TEST_F(DriverTest, SkillModuleWithoutExportsStillCounts) {
  GModule *bare = testing_support::open_module(testing_support::plugin_path("bare_module"));
  ASSERT_NE(bare, nullptr);
  plugins.config.skill_module = bare;
  add_log("a.log", {{1, kLine}, {2, "World triggered \"Round_End\""}, {3, "Team \"A\" wins"}});
  CaptureGlibOutput capture;
  ASSERT_NE(generate(), nullptr);
  // Reported once for each new player, here Ann and Bob, and after the kill line's own event
  // message, since the dispatch checks the entry point before it calls a handler.
  const std::string init = "Cannot find function \"skill_plugin_init\" in skill plugin.";
  const std::string event = "Can't find function \"skill_plugin_event\" in skill plugin.";
  // Log start, kill (two new players), marker, team line: every dispatched
  // line reports the missing event entry point.
  EXPECT_EQ(capture.err(), event + event + init + init + event + event);
  EXPECT_EQ(player("Ann")->kills, 1u);
  // Kills are counted by the engine itself, while the skill value stays at zero with no plug-in
  // function to set it.
  EXPECT_EQ(player("Ann")->skill, 0.0);
  g_module_close(bare);
}

}  // namespace
}  // namespace engine_test
