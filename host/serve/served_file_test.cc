// served_file_test.cc: which request paths reach which files.
#include "host/serve/served_file.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/test_support.h"

namespace brindle {
namespace {

// Checks which request paths reach a file and how names, dates and request headers are read. Each
// fixture test gets two new temporary folders, the site root and one outside it, with links from
// the first into the second, so a path that leads out has a real target. The path tests run
// find_served_file against that root; the last test needs no files and calls the functions on
// names and headers directly.
class ServedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    outside_ = outside_dir_.path;
    root_ = root_dir_.path;
    g_mkdir((root_ + "/players").c_str(), 0755);
    write(root_ + "/index.html", "index");
    write(root_ + "/players/oskar-702370082a6a.html", "oskar");
    // The file really exists, so the refusal of "/.brindle-site" below comes from its name and not
    // from a missing file.
    write(root_ + "/.brindle-site", "");
    write(outside_ + "/secret.txt", "secret");
    // Both links have live targets: if links were followed, "/link.html" and "/out/secret.txt"
    // would open and the cases would fail.
    ASSERT_EQ(symlink((outside_ + "/secret.txt").c_str(), (root_ + "/link.html").c_str()), 0);
    ASSERT_EQ(symlink(outside_.c_str(), (root_ + "/out").c_str()), 0);
  }
  static void write(const std::string &path, const std::string &text) {
    // A failed assertion ends only this helper; the calling test is marked failed but runs on.
    ASSERT_TRUE(g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                    nullptr));
  }
  testing_support::TempDir outside_dir_, root_dir_;
  std::string root_, outside_;
};

TEST_F(ServedFileTest, OnlyPlainPathsToRegularFilesBelowTheRoot) {
  struct Case {
    const char *path;
    const char *relative;  // null: refused
  };
  const Case cases[] = {
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/players/oskar-702370082a6a.html", "players/oskar-702370082a6a.html"},
      {"/players/", nullptr},           // a folder: no listing
      {"/players", nullptr},
      {"/../index.html", nullptr},
      {"/players/../index.html", nullptr},
      {"/%2e%2e/index.html", nullptr},
      {"/%2E%2E/etc/passwd", nullptr},
      {"/index%2ehtml", nullptr},
      {"/.brindle-site", nullptr},      // dotfiles
      {"/players/.hidden", nullptr},
      {"/link.html", nullptr},          // a link out
      {"/out/secret.txt", nullptr},     // a folder linked out
      {"//index.html", nullptr},
      {"/index.html/", nullptr},
      {"index.html", nullptr},
      {"/missing.html", nullptr},
      {"/a b.html", nullptr},
      {"/index.html\\..", nullptr},
  };
  for (const Case &c : cases) {
    ServedFile file;
    bool found = find_served_file(root_, c.path, &file);
    EXPECT_EQ(found, c.relative != nullptr) << c.path;
    // A path found against expectation has already failed above; the null check keeps its missing
    // `relative` out of the string built below.
    if (found && c.relative != nullptr) {
      EXPECT_EQ(file.relative, c.relative) << c.path;
      EXPECT_EQ(file.path, root_ + "/" + c.relative);
    }
  }
}

TEST_F(ServedFileTest, TheValidatorChangesWithTheFile) {
  ServedFile before, after;
  ASSERT_TRUE(find_served_file(root_, "/index.html", &before));
  EXPECT_EQ(before.size, 5u);
  ASSERT_EQ(g_unlink((root_ + "/index.html").c_str()), 0);
  // The text grows from 5 to 11 bytes, so the validator differs by size even if the inode is
  // reused and the clock has not moved on.
  write(root_ + "/index.html", "index, anew");
  ASSERT_TRUE(find_served_file(root_, "/index.html", &after));
  EXPECT_NE(before.etag, after.etag);
  EXPECT_EQ(after.etag.front(), '"');
  EXPECT_EQ(after.etag.back(), '"');
}

TEST(ServedFileNames, TypesCachingAndEncodings) {
  EXPECT_STREQ(content_type_of("index.html"), "text/html; charset=utf-8");
  EXPECT_STREQ(content_type_of("style.css"), "text/css; charset=utf-8");
  EXPECT_STREQ(content_type_of("site-0123abcd.js"), "text/javascript; charset=utf-8");
  EXPECT_STREQ(content_type_of("favicon.svg"), "image/svg+xml");
  EXPECT_STREQ(content_type_of("live.json"), "application/json");
  EXPECT_STREQ(content_type_of("README"), "application/octet-stream");

  // Eight and sixteen hex digits count as a hash, the seven of "0123abc" do not, and "index" after
  // a hyphen is not hex.
  EXPECT_TRUE(is_hashed_asset("site-0123abcd.js"));
  EXPECT_TRUE(is_hashed_asset("site-0123456789abcdef.js"));
  EXPECT_FALSE(is_hashed_asset("style.css"));
  EXPECT_FALSE(is_hashed_asset("search-index.js"));
  EXPECT_FALSE(is_hashed_asset("site-0123abc.js"));  // too short to be a hash
  EXPECT_FALSE(is_hashed_asset("players/oskar-702370082a6a.html"));  // a page
  EXPECT_STREQ(cache_control_of("site-0123abcd.js"), "max-age=31536000, immutable");
  EXPECT_STREQ(cache_control_of("index.html"), "max-age=60");
  EXPECT_STREQ(cache_control_of("search-index.js"), "max-age=60");

  EXPECT_TRUE(accepts_gzip("gzip, deflate, br"));
  EXPECT_TRUE(accepts_gzip("br;q=1.0, GZIP;q=0.5"));
  EXPECT_TRUE(accepts_gzip("*"));
  EXPECT_FALSE(accepts_gzip("gzip;q=0"));
  EXPECT_FALSE(accepts_gzip("deflate"));
  EXPECT_FALSE(accepts_gzip(nullptr));

  EXPECT_TRUE(etag_matches("\"a\", \"b\"", "\"b\""));
  // The weak mark W/ is ignored in the comparison.
  EXPECT_TRUE(etag_matches("W/\"b\"", "\"b\""));
  EXPECT_TRUE(etag_matches("*", "\"b\""));
  EXPECT_FALSE(etag_matches("\"a\"", "\"b\""));

  EXPECT_EQ(http_date(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  // 1798980929 is 20821 whole days and 46529 seconds, which is 12:55:29; 20821 leaves 3 when
  // divided by 7, and three days after a Thursday is a Sunday.
  EXPECT_EQ(http_date(1798980929), "Sun, 03 Jan 2027 12:55:29 GMT");
  EXPECT_EQ(parse_http_date("Sun, 03 Jan 2027 12:55:29 GMT"), 1798980929);
  EXPECT_EQ(parse_http_date("yesterday"), -1);
}

}  // namespace
}  // namespace brindle
