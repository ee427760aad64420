// host_layer_test.cc: the host functions' settings: bans, weights and the
// count of files offered to a run.
#include "host/platform/host_layer.h"

#include <gtest/gtest.h>

#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>

#include "tests/test_support.h"

namespace {

// Checks the host functions against settings that live in one process-wide state. Each test
// therefore starts with host_reset and calls it again later, so that bans, weights, counts and the
// watcher do not leak into the next one. The listing tests open a real temporary folder and read
// until null before closing, because the watcher is called only when reading reaches the end.
TEST(HostLayer, BansByExactNameOrIdentifier) {
  brindle::host_reset();
  brindle::host_ban_name("Cheater");
  brindle::host_ban_id("STEAM_1");
  EXPECT_NE(brindle::is_banned("Cheater", "40417"), 0);
  EXPECT_NE(brindle::is_banned("Anyone", "STEAM_1"), 0);
  EXPECT_EQ(brindle::is_banned("cheater", "40417"), 0);
  EXPECT_EQ(brindle::is_banned("Cheater ", "40417"), 0);
  // Bans are set at this point, so null reaches the look-up itself and has to count as no match.
  EXPECT_EQ(brindle::is_banned(nullptr, nullptr), 0);
  brindle::host_reset();
  EXPECT_EQ(brindle::is_banned("Cheater", "STEAM_1"), 0);
}

TEST(HostLayer, WeightsDefaultToOne) {
  brindle::host_reset();
  brindle::host_set_weapon_weight("rocket", 1.5);
  // Replaces the 1.5 stored under the same key.
  brindle::host_set_weapon_weight("rocket", 2.5);
  EXPECT_EQ(brindle::get_weapon_weight("rocket"), 2.5);
  EXPECT_EQ(brindle::get_weapon_weight("knife"), 1.0);
  EXPECT_EQ(brindle::get_weapon_weight(nullptr), 1.0);
  // Rocket, knife and null make three: a call is counted before its argument is looked at.
  EXPECT_EQ(brindle::host_call_counts().get_weapon_weight, 3u);
  brindle::host_reset();
  EXPECT_EQ(brindle::get_weapon_weight("rocket"), 1.0);
}

TEST(HostLayer, CountsTheRegularFilesOffered) {
  brindle::host_reset();
  testing_support::TempDir dir;
  dir.write("a.log", "x");
  dir.write("b.log", "y");
  dir.write(".hidden", "z");
  ASSERT_EQ(g_mkdir((dir.path + "/sub").c_str(), 0700), 0);
  brindle::HostDir *listing = brindle::brindle_opendir(dir.path.c_str());
  ASSERT_NE(listing, nullptr);
  while (brindle::brindle_readdir(listing) != nullptr) {
  }
  brindle::brindle_closedir(listing);
  // Four entries are offered, but .hidden is left out for its leading dot and sub counts under
  // other_entries.
  EXPECT_EQ(brindle::host_call_counts().listed_files, 2u);
  brindle::host_reset();
}

TEST(HostLayer, TellsTheWatcherTheListedFilesAndTheirSizes) {
  brindle::host_reset();
  testing_support::TempDir dir;
  dir.write("a.log", "xyz");
  dir.write(".hidden", "z");
  ASSERT_EQ(g_mkdir((dir.path + "/sub").c_str(), 0700), 0);
  // stat follows the link, so link.log is listed with its target's size of 3 bytes.
  ASSERT_EQ(symlink((dir.path + "/a.log").c_str(), (dir.path + "/link.log").c_str()), 0);
  ASSERT_EQ(symlink("/nonexistent", (dir.path + "/dangling.log").c_str()), 0);
  std::vector<std::string> seen;
  int calls = 0;
  brindle::host_watch_listings(
      [&](const std::string &folder, const std::vector<brindle::ListedFile> &files) {
        calls++;
        EXPECT_EQ(folder, dir.path);
        for (const auto &file : files) seen.push_back(file.name + " " + std::to_string(file.size));
      });
  brindle::HostDir *listing = brindle::brindle_opendir(dir.path.c_str());
  ASSERT_NE(listing, nullptr);
  while (brindle::brindle_readdir(listing) != nullptr) {
  }
  // Reading again after the end must not call the watcher twice; the first end cleared the
  // listing's watched mark.
  EXPECT_EQ(brindle::brindle_readdir(listing), nullptr);
  brindle::brindle_closedir(listing);
  // The file system gives names in no fixed order.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"a.log 3", "link.log 3"}));
  EXPECT_EQ(calls, 1);
  // After a reset nobody is told.
  brindle::host_reset();
  listing = brindle::brindle_opendir(dir.path.c_str());
  while (brindle::brindle_readdir(listing) != nullptr) {
  }
  brindle::brindle_closedir(listing);
  EXPECT_EQ(calls, 1);
}

}  // namespace
