// host_layer_test.cc: the host functions' settings: bans, weights and the
// count of files offered to a run.
#include "host/platform/host_layer.h"

#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include "tests/test_support.h"

namespace {

TEST(HostLayer, BansByExactNameOrIdentifier) {
  brindle::host_reset();
  brindle::host_ban_name("Cheater");
  brindle::host_ban_id("STEAM_1");
  EXPECT_NE(brindle::is_banned("Cheater", "40417"), 0);
  EXPECT_NE(brindle::is_banned("Anyone", "STEAM_1"), 0);
  EXPECT_EQ(brindle::is_banned("cheater", "40417"), 0);
  EXPECT_EQ(brindle::is_banned("Cheater ", "40417"), 0);
  EXPECT_EQ(brindle::is_banned(nullptr, nullptr), 0);
  brindle::host_reset();
  EXPECT_EQ(brindle::is_banned("Cheater", "STEAM_1"), 0);
}

TEST(HostLayer, WeightsDefaultToOne) {
  brindle::host_reset();
  brindle::host_set_weapon_weight("rocket", 1.5);
  brindle::host_set_weapon_weight("rocket", 2.5);
  EXPECT_EQ(brindle::get_weapon_weight("rocket"), 2.5);
  EXPECT_EQ(brindle::get_weapon_weight("knife"), 1.0);
  EXPECT_EQ(brindle::get_weapon_weight(nullptr), 1.0);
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
  brindle::HostDir *listing = brindle::opendir(dir.path.c_str());
  ASSERT_NE(listing, nullptr);
  while (brindle::readdir(listing) != nullptr) {
  }
  brindle::closedir(listing);
  EXPECT_EQ(brindle::host_call_counts().listed_files, 2u);
  brindle::host_reset();
}

}  // namespace
