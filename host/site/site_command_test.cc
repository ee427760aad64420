// site_command_test.cc: `brindle site` end to end: the folder it refuses,
// the site it replaces, a failed run that leaves the old site standing,
// and the theme.
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/site/site_output.h"
#include "tests/test_support.h"

namespace {

using testing_support::TempDir;

// Runs the built brindle as a child process and judges it by its exit status, its standard error
// and the files it leaves behind. Each test calls brindle(), which fills a Result, and then looks
// at the folder through read_file() and exists(). The tests share no state: each has its own
// TempDir, and one that needs an older site builds it first. Expected statuses are 0 for a written
// site, 1 for logs that cannot be read and 2 for a refused output or theme folder; -1 means that
// the child did not start or did not exit normally.
struct Result {
  int status = -1;
  std::string err;
};

// The built brindle in the source folder, so the sample paths resolve.
Result brindle(const std::vector<std::string> &args) {
  // The array borrows the strings of `args`, which outlive the call, and must end in a null
  // pointer for g_spawn_sync.
  std::vector<const char *> argv = {BRINDLE_PLUGIN_DIR "/brindle"};
  for (const auto &arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  Result result;
  gchar *err = nullptr;
  gint wait_status = 0;
  GError *error = nullptr;
  // False means that the spawn itself failed. A child that runs and exits with an error still
  // gives true and is judged by its wait status.
  if (!g_spawn_sync(BRINDLE_SOURCE_DIR, const_cast<gchar **>(argv.data()), nullptr,
                    G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr, &err, &wait_status,
                    &error)) {
    // ADD_FAILURE marks the test as failed without returning; an ASSERT could not be used in a
    // function that returns a value.
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return result;
  }
  result.err = err != nullptr ? err : "";
  g_free(err);
  // A child ended by a signal has no exit code, so it keeps -1, which matches no status the tests
  // expect.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return result;
}

// A file that cannot be opened reads as an empty string, so a check for its content fails without
// an exception.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool exists(const std::string &path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

TEST(SiteCommand, WritesTheSamplesSiteAndReplacesItOnTheNextRun) {
  TempDir dir;
  std::string out = dir.path + "/site";
  Result first = brindle({"-c", "samples/brindle.ini", "site", out});
  ASSERT_EQ(first.status, 0) << first.err;
  // A successful run must also be silent on standard error.
  EXPECT_EQ(first.err, "");
  for (const char *name : {"index.html", "weapons.html", "maps.html", "style.css",
                           "players/1.html", brindle::kSiteMarker}) {
    EXPECT_TRUE(exists(out + "/" + name)) << name;
  }
  // A player's name on the page shows that the sample logs were really read, not just that
  // templates were written.
  EXPECT_NE(read_file(out + "/index.html").find("Dmitri"), std::string::npos);
  // A file the last run did not write is gone after the next.
  dir.write("site/stale.html", "stale");
  // The stray file must not make the run refuse the folder either, hence status 0 again.
  Result second = brindle({"-c", "samples/brindle.ini", "site", out});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_FALSE(exists(out + "/stale.html"));
  EXPECT_TRUE(exists(out + "/players/1.html"));
}

TEST(SiteCommand, RefusesAFolderThatIsNotASiteOfOurs) {
  TempDir dir;
  std::string out = dir.path + "/www";
  g_mkdir(out.c_str(), 0755);
  // An index.html alone does not make the folder a site of brindle, and it must survive with its
  // content unchanged.
  dir.write("www/index.html", "someone else's");
  Result result = brindle({"-c", "samples/brindle.ini", "site", out});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("not a site written by brindle"), std::string::npos) << result.err;
  EXPECT_EQ(read_file(out + "/index.html"), "someone else's");
}

TEST(SiteCommand, AFailedRunLeavesTheOldSiteStanding) {
  TempDir dir;
  std::string out = dir.path + "/site";
  ASSERT_EQ(brindle({"-c", "samples/brindle.ini", "site", out}).status, 0);
  // The content is kept for comparison, since a page that merely still exists could have been
  // rewritten by the failed run.
  std::string before = read_file(out + "/index.html");
  Result result = brindle({"site", out, dir.path + "/no-such-logs"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot read the log directory"), std::string::npos) << result.err;
  EXPECT_EQ(read_file(out + "/index.html"), before);
  // Nothing left beside it.
  GDir *listing = g_dir_open(dir.path.c_str(), 0, nullptr);
  std::vector<std::string> names;
  while (const gchar *name = g_dir_read_name(listing)) names.push_back(name);
  g_dir_close(listing);
  // With a single expected name the listing order does not matter, and a leftover working folder
  // next to the site would show up as a second one.
  EXPECT_EQ(names, std::vector<std::string>{"site"});
}

TEST(SiteCommand, ThemeFilesReplaceTheBuiltInOnes) {
  TempDir dir;
  std::string out = dir.path + "/site";
  g_mkdir((dir.path + "/theme").c_str(), 0755);
  dir.write("theme/style.css", "/* ours */\n");
  dir.write("theme/foot.mustache", "<footer>Our community · {{version}}</footer></body></html>\n");
  Result result = brindle({"-c", "samples/brindle.ini", "--theme", dir.path + "/theme", "site", out});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read_file(out + "/style.css"), "/* ours */\n");
  std::string index = read_file(out + "/index.html");
  // The text compared stops before the version, so the check holds whatever {{version}} expands
  // to.
  EXPECT_NE(index.find("<footer>Our community · "), std::string::npos);
  // The theme supplies only the style and the foot, so the leaderboard must still come from the
  // built-in templates.
  EXPECT_NE(index.find("id=\"leaderboard\""), std::string::npos);

  Result missing = brindle({"--theme", dir.path + "/nothing", "site", dir.path + "/other"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("theme folder"), std::string::npos) << missing.err;
  // The bad theme has to be noticed before the output folder is created.
  EXPECT_FALSE(exists(dir.path + "/other"));
}

}  // namespace
