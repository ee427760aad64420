// site_rebuild_test.cc: `brindle site` run again over the same logs leaves
// every file of the site as it was, bytes, inode and modification time,
// whatever the clock says; a file whose page changed is written anew.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <map>
#include <string>

#include "host/site/site_test_kit.h"
#include "tests/test_support.h"

namespace {

using site_test_kit::brindle;
using site_test_kit::read_file;
using site_test_kit::Result;
using testing_support::TempDir;

struct SiteFile {
  std::string bytes;
  ino_t inode = 0;
  time_t mtime = 0;
};

// Every regular file under `root`, by its path inside it.
void list_files(const std::string &root, const std::string &inside,
                std::map<std::string, SiteFile> *out) {
  std::string folder = inside.empty() ? root : root + "/" + inside;
  GDir *dir = g_dir_open(folder.c_str(), 0, nullptr);
  ASSERT_NE(dir, nullptr) << folder;
  while (const char *name = g_dir_read_name(dir)) {
    std::string relative = inside.empty() ? name : inside + "/" + name;
    std::string path = root + "/" + relative;
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0) << path;
    if (S_ISDIR(info.st_mode)) {
      list_files(root, relative, out);
    } else {
      (*out)[relative] = {read_file(path), info.st_ino, info.st_mtime};
    }
  }
  g_dir_close(dir);
}

// Every file's modification time set to `when`, as if written long ago.
void age_files(const std::string &root, const std::map<std::string, SiteFile> &files,
               time_t when) {
  for (const auto &file : files) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "/" + file.first).c_str(), times, 0), 0) << file.first;
  }
}

constexpr time_t kLongAgo = 978307200;  // 2001-01-01
const char kNow[] = "BRINDLE_NOW=1762632000";    // 2025-11-08 21:00 in Berlin
const char kLater[] = "BRINDLE_NOW=1762635600";  // an hour later

TEST(SiteRebuild, TheSameLogsLeaveEveryFileAsItWas) {
  TempDir dir;
  std::string out = dir.path + "/site";
  for (const char *config : {"samples/brindle.ini", "samples/real.ini"}) {
    SCOPED_TRACE(config);
    ASSERT_EQ(brindle({"-c", config, "site", out}, {kNow}).status, 0);
    std::map<std::string, SiteFile> first;
    list_files(out, "", &first);
    ASSERT_GT(first.size(), 20u);
    // Only pages and their assets are served: what a build keeps for the
    // next lies beside the site.
    for (const auto &file : first) {
      EXPECT_TRUE(file.first[0] != '.' || file.first == ".brindle-site") << file.first;
    }
    EXPECT_TRUE(g_file_test((dir.path + "/.site.brindle-state/matches").c_str(), G_FILE_TEST_IS_DIR));
    age_files(out, first, kLongAgo);
    Result again = brindle({"-c", config, "site", out}, {kLater});
    ASSERT_EQ(again.status, 0) << again.err;
    std::map<std::string, SiteFile> second;
    list_files(out, "", &second);
    ASSERT_EQ(second.size(), first.size());
    for (const auto &file : first) {
      auto now = second.find(file.first);
      ASSERT_NE(now, second.end()) << file.first;
      EXPECT_EQ(now->second.bytes, file.second.bytes) << file.first;
      EXPECT_EQ(now->second.mtime, kLongAgo) << file.first;
      EXPECT_EQ(now->second.inode, file.second.inode) << file.first;
    }
  }
}

TEST(SiteRebuild, AChangedPageIsWrittenAnewBesideTheKeptOnes) {
  TempDir dir;
  std::string logs = dir.path + "/logs", out = dir.path + "/site";
  ASSERT_EQ(g_mkdir(logs.c_str(), 0755), 0);
  for (const char *name : {"L1104001.log", "L1105002.log"}) {
    dir.write(std::string("logs/") + name,
              read_file(std::string(BRINDLE_SOURCE_DIR) + "/samples/logs/" + name));
  }
  ASSERT_EQ(brindle({"-c", "samples/brindle.ini", "site", out, logs}, {kNow}).status, 0);
  std::map<std::string, SiteFile> first;
  list_files(out, "", &first);
  age_files(out, first, kLongAgo);
  ASSERT_EQ(g_remove((logs + "/L1104001.log").c_str()), 0);
  ASSERT_EQ(brindle({"-c", "samples/brindle.ini", "site", out, logs}, {kNow}).status, 0);
  std::map<std::string, SiteFile> second;
  list_files(out, "", &second);
  ASSERT_EQ(second.count("index.html"), 1u);
  EXPECT_NE(second["index.html"].bytes, first["index.html"].bytes);
  EXPECT_NE(second["index.html"].mtime, kLongAgo);
  EXPECT_EQ(read_file(out + "/index.html"), second["index.html"].bytes);
  // The stylesheet and the favicon did not change.
  for (const char *kept : {"style.css", "favicon.svg"}) {
    EXPECT_EQ(second[kept].mtime, kLongAgo) << kept;
    EXPECT_EQ(second[kept].inode, first[kept].inode) << kept;
  }
  EXPECT_EQ(second.count("matches/L1104001.log.html"), 0u);
}

}  // namespace
