// profile_link_test.cc: Steam ids to account numbers and profile links,
// and [site] profile_links end to end: off by default, and a link only
// for an id that names an account.
#include <gtest/gtest.h>

#include <string>

#include "host/site/player_address.h"
#include "host/site/profile_link.h"
#include "host/site/site_test_kit.h"
#include "tests/test_support.h"

namespace {

using site_test_kit::brindle;
using site_test_kit::read_file;
using site_test_kit::Result;
using testing_support::TempDir;

TEST(ProfileLink, SteamIdsGiveTheirAccountNumber) {
  struct Case {
    const char *id;
    bool ok;
    guint64 number;
  };
  const Case cases[] = {
      {"STEAM_0:0:4040896", true, 76561197968347520ULL},
      {"STEAM_0:1:4242", true, 76561197960274213ULL},
      {"STEAM_1:1:4242", true, 76561197960274213ULL},  // the universe digit differs by game
      {"[U:1:8081793]", true, 76561197968347521ULL},
      {"[U:1:0]", true, 76561197960265728ULL},
      {"STEAM_0:1:2147483647", true, 76561197960265728ULL + 4294967295ULL},
      {"[U:1:4294967295]", true, 76561197960265728ULL + 4294967295ULL},
      {"STEAM_0:2:4242", false, 0},        // the half is 0 or 1
      {"STEAM_0:1:2147483648", false, 0},  // past 31 bits
      {"[U:1:4294967296]", false, 0},      // past 32 bits
      {"STEAM_0:1:", false, 0},
      {"STEAM_0:1:12a", false, 0},
      {"STEAM_0:1:-5", false, 0},
      {"STEAM_0:1:5 ", false, 0},
      {"[U:1:5", false, 0},
      {"[U:2:5]", false, 0},
      {"[U:1:]", false, 0},
      {"BOT", false, 0},
      {"Oskar", false, 0},
      {"", false, 0},
  };
  for (const Case &c : cases) {
    guint64 number = 0;
    EXPECT_EQ(brindle::steam64_of(c.id, &number), c.ok) << c.id;
    if (c.ok) {
      EXPECT_EQ(number, c.number) << c.id;
    }
    std::string url = brindle::steam_profile_url(c.id);
    EXPECT_EQ(url, c.ok ? "https://steamcommunity.com/profiles/" + std::to_string(c.number) : "")
        << c.id;
  }
}

TEST(ProfileLink, OnlyWithTheSettingAndAnAccountId) {
  TempDir dir;
  std::string ini = dir.write("steam.ini", read_file(std::string(BRINDLE_SOURCE_DIR) +
                                                     "/samples/real.ini") +
                                               "\n[site]\nprofile_links = steam\n");
  std::string out = dir.path + "/site", plain = dir.path + "/plain";
  ASSERT_EQ(brindle({"-c", ini, "site", out}).status, 0);
  ASSERT_EQ(brindle({"-c", "samples/real.ini", "site", plain}).status, 0);
  // Lena plays as STEAM_0:0:4040896 in the real-form samples.
  std::string page = brindle::player_page_path("STEAM_0:0:4040896");
  std::string html = read_file(out + "/" + page);
  ASSERT_FALSE(html.empty()) << page;
  EXPECT_NE(html.find("href=\"https://steamcommunity.com/profiles/76561197968347520\""),
            std::string::npos);
  EXPECT_EQ(read_file(plain + "/" + page).find("steamcommunity"), std::string::npos);
  // A bot has no account: no link.
  std::string index = read_file(out + "/index.html");
  EXPECT_EQ(index.find("steamcommunity"), std::string::npos);
  Result bad = brindle({"-c", dir.write("bad.ini", "[site]\nprofile_links = myspace\n"), "site",
                        dir.path + "/bad"});
  EXPECT_EQ(bad.status, 2) << bad.err;
  EXPECT_NE(bad.err.find("profile_links"), std::string::npos) << bad.err;
}

}  // namespace
