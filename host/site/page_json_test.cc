// page_json_test.cc: what the JSON files beside the pages rely on below
// the renderer: a JSON file of the old site with the same bytes is kept
// (same inode, same modification time), anything else is written anew,
// and a page's JSON is named from the page's own address.
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host/site/page_json.h"
#include "host/site/site_output.h"
#include "tests/test_support.h"

namespace {

using testing_support::TempDir;

std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PageJson, NamedFromThePagesAddress) {
  const struct {
    const char *page, *json;
  } cases[] = {
      {"index.html", "index.json"},
      {"index-7d-2.html", "index-7d-2.json"},
      {"players/oskar-702370082a6a.html", "players/oskar-702370082a6a.json"},
      {"matches/a.html.html", "matches/a.html.json"},
      {"matches/L1.log.html", "matches/L1.log.json"},
  };
  for (const auto &c : cases) EXPECT_EQ(brindle::json_file_of(c.page), c.json) << c.page;
}

// The old site's file and what the new site writes in its place.
TEST(SiteWriter, KeepsAnOldFileOfTheSameBytesAndWritesAnyOtherAnew) {
  enum Old { kNone, kSame, kLonger, kOtherBytes, kLinkToSame, kFolder };
  const struct {
    Old old;
    bool kept;
  } cases[] = {
      {kNone, false}, {kSame, true}, {kLonger, false}, {kOtherBytes, false},
      // A symbolic link is never followed into the new site, even to the
      // same bytes.
      {kLinkToSame, false},
      {kFolder, false},
  };
  const std::string text = "{\"format\": 1, \"page\": \"players/a.html\"}\n";
  for (const auto &c : cases) {
    TempDir dir;
    std::string out = dir.path + "/site";
    g_mkdir(out.c_str(), 0755);
    dir.write(std::string("site/") + brindle::kSiteMarker, "");
    std::string old = out + "/players/a.json";
    g_mkdir((out + "/players").c_str(), 0755);
    switch (c.old) {
      case kNone: break;
      case kSame: dir.write("site/players/a.json", text); break;
      case kLonger: dir.write("site/players/a.json", text + " "); break;
      case kOtherBytes: {
        std::string other = text;
        other[other.size() - 3] = 'x';
        dir.write("site/players/a.json", other);
        break;
      }
      case kLinkToSame:
        ASSERT_EQ(symlink(dir.write("elsewhere.json", text).c_str(), old.c_str()), 0);
        break;
      case kFolder: g_mkdir(old.c_str(), 0755); break;
    }
    struct stat before {};
    bool had_file = c.old != kNone && c.old != kFolder && c.old != kLinkToSame;
    if (had_file) {
      // A time long past, which a file written now cannot have.
      struct timespec times[2] = {{1000000000, 5}, {1000000000, 5}};
      ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
      ASSERT_EQ(stat(old.c_str(), &before), 0);
    }
    brindle::SiteWriter writer;
    std::string error;
    ASSERT_EQ(writer.open(out, &error), brindle::SiteFolderState::kReady) << error;
    ASSERT_TRUE(writer.write_unchanged("players/a.json", text, &error)) << error;
    ASSERT_TRUE(writer.commit(&error)) << error;

    struct stat after {};
    ASSERT_EQ(lstat(old.c_str(), &after), 0) << c.old;
    EXPECT_TRUE(S_ISREG(after.st_mode)) << c.old;
    EXPECT_EQ(contents(old), text) << c.old;
    if (c.kept) {
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    } else {
      EXPECT_NE(after.st_mtim.tv_sec, 1000000000) << c.old;
    }
  }
}

// A site written for the first time has no old files to keep.
TEST(SiteWriter, WritesUnchangedFilesIntoANewSite) {
  TempDir dir;
  std::string out = dir.path + "/new-site";
  brindle::SiteWriter writer;
  std::string error;
  ASSERT_EQ(writer.open(out, &error), brindle::SiteFolderState::kReady) << error;
  ASSERT_TRUE(writer.write_unchanged("matches/m.json", "{}\n", &error)) << error;
  ASSERT_TRUE(writer.commit(&error)) << error;
  EXPECT_EQ(contents(out + "/matches/m.json"), "{}\n");
}

}  // namespace
