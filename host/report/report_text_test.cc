// report_text_test.cc: the text report of hand-built trees: alignment by
// characters, escaping, the row limit and the 80-column width.
#include "host/report/report_text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <sstream>
#include <vector>

#include "host/platform/host_layer.h"
#include "host/platform/weapon_awards.h"
#include "host/report/test_tree.h"
#include "host/text/terminal_text.h"

namespace {

using namespace tree_fixture;

// Renders small hand-built trees and reads the report back as lines, to check order, escaping, row
// limits and widths. The TextReport fixture makes a fresh tree and config for each test; a test
// fills them, sets options and calls render(), then section() cuts one table out. A filled table
// starts with its column heads and a rule, so its data begins at index 2 and its line count is the
// number of rows plus 2. Positions are compared through display_width, since bytes and characters
// differ in some names.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of the section titled `title`, up to the next blank line.
std::vector<std::string> section(const std::string &report, const std::string &title) {
  // Gives an empty vector when the title is not found, so tests assert the size before they index.
  std::vector<std::string> out;
  bool inside = false;
  for (const std::string &line : lines_of(report)) {
    if (inside && line.empty()) break;
    if (inside) out.push_back(line);
    // Tested last, so the title line itself is not collected. Only the start of the line has to
    // match: "Players by skill" also finds "Players by skill (top 5 of 30)".
    if (line.rfind(title, 0) == 0) inside = true;
  }
  return out;
}

// Column (in characters) at which `needle` starts in `line`.
size_t column_of(const std::string &line, const std::string &needle) {
  // EXPECT does not stop the test; if the text is missing, substr takes the whole line and its
  // full width is returned.
  size_t at = line.find(needle);
  EXPECT_NE(at, std::string::npos) << needle << " not in: " << line;
  return brindle::display_width(line.substr(0, at));
}

// Holds the tree, config and options of one test. Some tests render more than once after changing
// them.
class TextReport : public testing::Test {
 protected:
  void SetUp() override {
    stats = new_game();
    // One award without a holder, so the awards table has a row even in an otherwise empty report.
    config.weapon_awards = brindle::new_weapon_awards({"rocket"});
  }
  void TearDown() override {
    // The table belongs to the fixture's config and not to the tree, so it is released separately.
    g_hash_table_destroy(config.weapon_awards);
    free_game(stats);
    // The host layer's state is shared by the tests; without this the ban set in the last test
    // could reach others.
    brindle::host_reset();
  }
  // Overwrites these three options on each call; the others stay as the test set them.
  std::string render(unsigned top = 20) {
    options.log_dir = "logs";
    options.files_read = 3;
    options.top = top;
    return brindle::render_text_report(stats, &config, options);
  }
  brindle::TextReportOptions options;  // the width a test sets stays for its renders

  GameStats *stats = nullptr;
  HostConfig config{};
};

TEST_F(TextReport, PlayersRankedBySkillAndAlignedByCharacters) {
  PlayerStats *a = add_player(stats, "Ascii");
  // Names whose bytes and characters differ: 11 bytes for 8 characters here and 6 for 2 in the
  // next, against 5 for 5 in "Ascii". Padding by bytes would shift their rows.
  PlayerStats *j = add_player(stats, "J\xC3\xBCrgen\xC3\xA9\xC3\xA9");
  PlayerStats *w = add_player(stats, "\xE6\x97\xA5\xE6\x9C\xAC");
  a->skill = 900.0;
  j->skill = 1200.25;
  w->skill = 1000.0;
  j->kills = 12;
  j->time_played = 3725;
  std::vector<std::string> rows = section(render(), "Players by skill");
  ASSERT_EQ(rows.size(), 5u);  // header, rule, three players
  EXPECT_NE(rows[2].find("J\xC3\xBCrgen"), std::string::npos) << rows[2];
  EXPECT_NE(rows[3].find("\xE6\x97\xA5"), std::string::npos) << rows[3];
  EXPECT_NE(rows[4].find("Ascii"), std::string::npos) << rows[4];
  // 1200.25 lies exactly between two tenths and is exact in binary, so it rounds to the even
  // digit: 1200.2, not 1200.3.
  EXPECT_NE(rows[2].find("1200.2"), std::string::npos) << rows[2];
  EXPECT_NE(rows[2].find(" 1:02:05"), std::string::npos) << rows[2];
  // Every row ends at the same column, whatever bytes the names take.
  size_t width = brindle::display_width(rows[0]);
  for (const std::string &row : rows) EXPECT_EQ(brindle::display_width(row), width) << row;
  // The numbers end at the same column, so the one with six characters starts one column before
  // the one with five.
  EXPECT_EQ(column_of(rows[2], "1200.2") + 1, column_of(rows[4], "900.0"));
}

TEST_F(TextReport, SkillThatIsNotANumberRanksLast) {
  // A damage text of "nan" can leave a skill that is not a number; the
  // ranking must still be a strict order, with such players last.
  const char *names[] = {"Nan1", "High", "Nan2", "Low", "Mid"};
  // The values that are not numbers lie between ordinary ones, because a plain comparison is false
  // for them both ways and could leave the others out of order.
  const double skills[] = {NAN, 1300.0, NAN, 700.0, 1000.0};
  for (int i = 0; i < 5; ++i) add_player(stats, names[i])->skill = skills[i];
  std::vector<std::string> rows = section(render(), "Players by skill");
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[2].rfind("High", 0), 0u) << rows[2];
  EXPECT_EQ(rows[3].rfind("Mid", 0), 0u) << rows[3];
  EXPECT_EQ(rows[4].rfind("Low", 0), 0u) << rows[4];
  // Only the common start "Nan" is checked, as the order between these two is not what the test is
  // about.
  EXPECT_EQ(rows[5].rfind("Nan", 0), 0u) << rows[5];
  EXPECT_EQ(rows[6].rfind("Nan", 0), 0u) << rows[6];
}

TEST_F(TextReport, LogTextNeverReachesTheTerminalRaw) {
  // Holds an escape character and a lone byte E9, which is not valid UTF-8; the first could
  // control a terminal.
  PlayerStats *p = add_player(stats, "Evil\x1b[2J\xE9");
  add_map(stats, "map\x07");
  // The literal is split because a hex escape takes all the hex digits that follow, and the c of
  // "cket" is one.
  add_teamkill(stats, p, p, 1781517600, "map\x07", "ro\x1b" "cket", nullptr);
  std::string report = render();
  for (char c : report) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass here, since valid names may hold them; that the lone E9 was escaped
    // shows in the search below.
    EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F)) << int(byte);
  }
  EXPECT_NE(report.find("Evil\\x1b[2J\\xe9"), std::string::npos) << report;
  EXPECT_NE(report.find("map\\x07"), std::string::npos) << report;
  EXPECT_NE(report.find("ro\\x1bcket"), std::string::npos) << report;
}

TEST_F(TextReport, TopLimitsEveryTableAndZeroShowsAll) {
  // 30 is more than the default of 20, so the limited, unlimited and default renders all differ.
  for (int i = 0; i < 30; i++) {
    PlayerStats *p = add_player(stats, ("player" + std::to_string(i)).c_str());
    p->skill = 1000.0 + i;
    add_count(stats, &stats->weapons, ("weapon" + std::to_string(i)).c_str(), i);
  }
  std::string report = render(5);
  EXPECT_NE(report.find("Players by skill (top 5 of 30)"), std::string::npos) << report;
  // Column heads, rule and 5 rows; likewise 32 lines below for all 30 rows and 22 for the default
  // 20.
  EXPECT_EQ(section(report, "Players by skill").size(), 7u);
  EXPECT_EQ(section(report, "Weapons by kills").size(), 7u);
  // The weapon added last has the highest count, so finding it first shows that the cut comes
  // after the sort.
  EXPECT_NE(section(report, "Weapons by kills")[2].find("weapon29"), std::string::npos);
  EXPECT_EQ(section(render(0), "Players by skill").size(), 32u);
  EXPECT_EQ(section(render(), "Players by skill").size(), 22u);
}

TEST_F(TextReport, FitsEightyColumnsWithLongNamesAndLargeNumbers) {
  PlayerStats *p = add_player(stats, "An extremely long player name that goes on and on");
  PlayerStats *q = add_player(stats, "Victim with a long name as well");
  // Ordinary numbers: on a terminal 80 columns wide the names give way,
  // cut with a '~'.
  p->kills = 1234;
  p->time_played = 98765;
  options.width = 80;
  std::string report = render();
  for (const std::string &line : lines_of(report)) {
    EXPECT_LE(brindle::display_width(line), 80u) << line;
  }
  EXPECT_NE(report.find("\nAn extremely long player ~ "), std::string::npos) << report;
  // Numbers too wide for any name to make room are shown whole all the
  // same; the names give all they can.
  p->kills = 4294967295u;
  p->deaths = 4294967295u;
  // The largest 32-bit value: 1193046 hours leave 1695 seconds, which are 28 minutes and 15
  // seconds.
  p->time_played = 4294967295u;
  p->skill = 99999.9;
  p->weighted_skill = 99999.9;
  p->kill_ratio = 999.99;
  p->kills_per_minute = 99.99;
  p->teamkills = 999;
  p->suicides = 999;
  p->detail->score = -9999;
  add_teamkill(stats, p, q, 1781517600, "a_map_with_a_long_name", "a_long_weapon_name", "r");
  add_map(stats, "a_map_with_a_long_name")->kills = 2147483647;
  // The stored award itself is changed, so the awards table is checked with a long name and a
  // ten-digit count as well.
  auto *award = static_cast<WeaponAward *>(g_hash_table_lookup(config.weapon_awards, "rocket"));
  award->holder = p;
  award->best_kills = 4294967295u;
  report = render();
  EXPECT_NE(report.find("\nAn ex~ 99999.9 99999.9 4294967295 4294967295 999.99 99.99 999 999 -9999 "
                        "1193046:28:15\n"),
            std::string::npos)
      << report;
  std::vector<std::string> players = section(report, "Players by skill");
  for (const std::string &line : lines_of(report)) {
    // The row expected above takes 85 columns, so lines of the players' table are exempt from the
    // limit; all others must still fit.
    if (std::find(players.begin(), players.end(), line) != players.end()) continue;
    EXPECT_LE(brindle::display_width(line), 80u) << line;
  }
  // Off a terminal nothing is cut: two long names that began alike stay
  // two names.
  options.width = 0;
  report = render();
  EXPECT_EQ(report.find('~'), std::string::npos) << report;
  EXPECT_NE(report.find("Victim with a long name as well"), std::string::npos) << report;
}

TEST_F(TextReport, HeaderAndEmptyTables) {
  stats->total_bytes = 12345;
  options.last_file = "logs/b.log";
  options.last_file_lines = 100;
  stats->elapsed_seconds = 0.25;
  std::string report = render();
  EXPECT_NE(report.find("files read  3"), std::string::npos) << report;
  EXPECT_NE(report.find("bytes read  12345"), std::string::npos) << report;
  EXPECT_NE(report.find("elapsed     0.250 s"), std::string::npos) << report;
  EXPECT_NE(report.find("logs/b.log (100 lines"), std::string::npos) << report;
  // An empty table leaves a single line, without column heads or rule.
  EXPECT_EQ(section(report, "Players by skill"), std::vector<std::string>{"  (none)"});
  std::vector<std::string> awards = section(report, "Weapon awards");
  // Column heads, rule and the rocket award, which is listed although nobody holds it.
  ASSERT_EQ(awards.size(), 3u);
  EXPECT_NE(awards[2].find("rocket"), std::string::npos);
  EXPECT_NE(awards[2].find(" -"), std::string::npos);
}

TEST(FormatDuration, HoursMinutesSeconds) {
  EXPECT_EQ(brindle::format_duration(0), "0:00:00");
  EXPECT_EQ(brindle::format_duration(59), "0:00:59");
  EXPECT_EQ(brindle::format_duration(3600 + 60 + 1), "1:01:01");
  // Hours are not folded into days and grow past two digits.
  EXPECT_EQ(brindle::format_duration(100 * 3600), "100:00:00");
}

}  // namespace

TEST_F(TextReport, TiesRankByNameBytesThenSequenceAndBannedStandApart) {
  // Equal skills must not fall back to list order, which depends on when
  // a player first appeared; identity mode 1 can give two players one name.
  struct Row {
    const char *name;
    const char *id;
    double skill;
  };
  const Row players[] = {{"b", "1", 1000.0}, {"a", "2", 1000.0}, {"Cheat", "3", 2000.0},
                         {"a", "4", 1000.0}, {"z", "5", 1200.0}};
  for (const Row &row : players) {
    // Added under a name that is unique, such as "a2", and renamed below, since two of the players
    // are to share the name "a".
    PlayerStats *p = add_player(stats, (std::string(row.name) + row.id).c_str(), row.id);
    p->name = tree_fixture::intern(stats, row.name);
    // The id in the display name tells the two apart in the output while the names they are ranked
    // by stay equal.
    p->display_name = tree_fixture::intern(stats, (std::string(row.name) + "#" + row.id).c_str());
    p->skill = row.skill;
  }
  // The banned player has the highest skill, 2000, and would lead the table if the ban were
  // ignored.
  brindle::host_ban_name("Cheat");
  std::string report = render();
  std::vector<std::string> rows = section(report, "Players by skill");
  ASSERT_EQ(rows.size(), 6u) << report;
  // z leads by skill; among the three at 1000 the name a comes before b, and of the two named a
  // the one added first comes first.
  const char *order[] = {"z#5", "a#2", "a#4", "b#1"};
  for (int i = 0; i < 4; i++) EXPECT_EQ(rows[2 + i].rfind(order[i], 0), 0u) << rows[2 + i];
  std::vector<std::string> banned = section(report, "Banned players (not ranked)");
  ASSERT_EQ(banned.size(), 3u) << report;
  EXPECT_EQ(banned[2].rfind("Cheat#3", 0), 0u) << banned[2];
}
