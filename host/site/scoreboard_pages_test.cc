// scoreboard_pages_test.cc: how a large match's rows are laid out over its
// page and further pages, and the further pages' names.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "host/report/test_tree.h"
#include "host/site/site_renderer.h"
#include "host/text/text_format.h"

#include "host/matches/match_files.h"
#include "host/site/page_json.h"
#include "host/site/page_kit.h"
#include "host/site/site_pages.h"

namespace {

struct LayoutCase {
  const char *what;
  std::vector<std::vector<size_t>> rows;  // bytes of each row of each team
  size_t pages;                           // the match's page and its further ones
};

std::vector<size_t> rows_of(size_t count, size_t bytes) { return std::vector<size_t>(count, bytes); }

TEST(ScoreboardLayout, EveryRowOnceInOrderAndEveryPageWithinItsShare) {
  const LayoutCase cases[] = {
      {"a small match stays on its page", {rows_of(12, 400), rows_of(11, 400)}, 1},
      {"a team of exactly the first share", {rows_of(300, 400)}, 1},
      {"one row more", {rows_of(301, 400)}, 2},
      {"two large teams", {rows_of(10000, 400), rows_of(10000, 400)}, 1 + 20},
      {"long hostile names: bytes count before rows",
       {rows_of(2000, 20000), rows_of(5, 400)}, 1 + 105},
      {"a row larger than any share still goes on a page", {rows_of(3, 900000)}, 1 + 3},
      {"many small teams", std::vector<std::vector<size_t>>(400, rows_of(3, 400)), 1 + 2},
  };
  for (const LayoutCase &c : cases) {
    brindle::ScoreboardLayout layout = brindle::lay_out_scoreboard(c.rows);
    EXPECT_EQ(layout.rest.size() + 1, c.pages) << c.what;
    ASSERT_EQ(layout.first.size(), c.rows.size()) << c.what;
    // Each team's rows: its first ones on the match's page, then the
    // slices of the further pages in order, with no gap or repeat.
    std::vector<size_t> next(c.rows.size());
    size_t first_bytes = 0;
    for (size_t t = 0; t < c.rows.size(); t++) {
      next[t] = layout.first[t];
      EXPECT_LE(layout.first[t], 300u) << c.what;
      first_bytes += std::accumulate(c.rows[t].begin(), c.rows[t].begin() + layout.first[t], size_t{0});
    }
    EXPECT_LE(first_bytes, 300000u) << c.what;
    size_t last_team = 0;
    for (const std::vector<brindle::RowSlice> &page : layout.rest) {
      ASSERT_FALSE(page.empty()) << c.what;
      size_t rows = 0, bytes = 0;
      for (const brindle::RowSlice &slice : page) {
        EXPECT_GE(slice.team, last_team) << c.what;  // team after team
        last_team = slice.team;
        EXPECT_EQ(slice.begin, next[slice.team]) << c.what;
        EXPECT_LT(slice.begin, slice.end) << c.what;
        next[slice.team] = slice.end;
        rows += slice.end - slice.begin;
        bytes += std::accumulate(c.rows[slice.team].begin() + slice.begin,
                                 c.rows[slice.team].begin() + slice.end, size_t{0});
      }
      EXPECT_LE(rows, 1000u) << c.what;
      // A page over its share only when one row alone is larger.
      if (rows > 1) {
        EXPECT_LE(bytes, 400000u) << c.what;
      }
    }
    for (size_t t = 0; t < c.rows.size(); t++) EXPECT_EQ(next[t], c.rows[t].size()) << c.what;
  }
}

TEST(ScoreboardLayout, ATeamOfLongNamesLeavesTheOthersTheirRows) {
  brindle::ScoreboardLayout layout =
      brindle::lay_out_scoreboard({rows_of(2000, 20000), rows_of(5, 400), rows_of(400, 400)});
  EXPECT_EQ(layout.first[1], 5u);
  EXPECT_GE(layout.first[2], 250u);  // at least its share, 100,000 bytes
  EXPECT_GT(layout.first[0], 0u);
}

TEST(ScoreboardLayout, FurtherPagesAreNamedByTheMatchPageAndTheirNumber) {
  EXPECT_EQ(brindle::match_part_name("a.log.html", 2), "a.log~2.html");
  EXPECT_EQ(brindle::match_part_name("a_b.log-2.html", 12), "a_b.log-2~12.html");
  // The JSON files of a match go by the same names.
  EXPECT_EQ(brindle::json_file_of(brindle::match_part_name("a.log.html", 3)), "a.log~3.json");
  // A match's own page names hold only letters, digits, '-', '_' and '.'.
  std::vector<std::string> names = brindle::match_page_names({"a~2.log", "a.log"});
  EXPECT_EQ(names[0].find('~'), std::string::npos);
}

// A match of 800 players with the extra figures: its pages stay within a
// page's size, the totals still add up every player, and the kill matrix
// keeps to the players with the most kills.
TEST(ScoreboardLayout, ALargeMatchWithFiguresKeepsItsTotalsAndItsSize) {
  const int count = 800;
  GameStats *stats = tree_fixture::new_game();
  brindle::Match match;
  match.file = "figures.log";
  match.accepted = true;
  match.has_extras = true;
  for (int i = 0; i < count; i++) {
    std::string name = brindle::format_text("P%03d", i);
    PlayerStats *p = tree_fixture::add_player(stats, name.c_str());
    p->skill = 2000.0 - i;
    brindle::MatchPlayer mp;
    mp.key = mp.name = name;
    mp.team = i % 2 == 0 ? "Red" : "Blue";
    mp.kills = static_cast<guint32>(count - i);
    mp.extras[brindle::kDamage] = 3;
    mp.victims.push_back({brindle::format_text("P%03d", (i + 1) % count), 1});
    match.players.push_back(mp);
  }
  std::vector<brindle::Match> matches = {match};
  HostConfig config{};
  brindle::SkillHistory history(10);
  brindle::SiteFiles files;
  brindle::SiteRun run;
  run.matches = &matches;
  std::map<std::string, std::string> pages;
  std::mutex mutex;
  ASSERT_TRUE(brindle::render_site(stats, &config, run, history, files,
                                   [&](const std::string &path, const std::string &text) {
                                     std::lock_guard<std::mutex> lock(mutex);
                                     pages[path] = text;
                                     return true;
                                   }));
  size_t further = 0;
  for (const auto &page : pages) {
    if (page.first.compare(0, 8, "matches/") != 0) continue;
    EXPECT_LE(page.second.size(), brindle::kMostPageBytes) << page.first;
    if (page.first.find('~') != std::string::npos) further++;
  }
  EXPECT_GT(further, 0u);
  const std::string &first = pages["matches/figures.log.html"];
  // Each team's total damage is over its 400 players, not the 300 shown.
  for (const char *team : {"<h2>Team Blue</h2>", "<h2>Team Red</h2>"}) {
    size_t at = first.find(team);
    ASSERT_NE(at, std::string::npos) << team;
    size_t foot = first.find("<tfoot>", at);
    std::string total = first.substr(foot, first.find("</tfoot>", foot) - foot);
    EXPECT_NE(total.find("<td class=\"num\">1200</td>"), std::string::npos) << total;
    EXPECT_EQ(total.find("<td class=\"num\">900</td>"), std::string::npos) << total;
  }
  size_t matrix = first.find("id=\"kill-matrix\"");
  ASSERT_NE(matrix, std::string::npos);
  std::string table = first.substr(matrix, first.find("</table>", matrix) - matrix);
  size_t rows = 0;
  for (size_t at = table.find("<th scope=\"row\""); at != std::string::npos;
       at = table.find("<th scope=\"row\"", at + 1)) {
    rows++;
  }
  EXPECT_EQ(rows, 64u);
  // Those with the most kills: P000 to P063.
  EXPECT_NE(table.find(">P063<"), std::string::npos);
  EXPECT_EQ(table.find(">P064<"), std::string::npos);
  tree_fixture::free_game(stats);
}

}  // namespace
