// log_folder_test.cc: numbering, file starts and buffering of a source's
// folder of log files.
#include "host/listen/log_folder.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/listen/file_closer.h"
#include "host/listen/test_folder.h"
#include "tests/test_support.h"

namespace brindle {
namespace {

using test_folder::entries;
using test_folder::file_text;
using test_folder::FileSizeLimit;
using testing_support::TempDir;

constexpr int64_t kSecond = G_USEC_PER_SEC;

bool add(LogFolder *folder, const std::string &line, bool starts, int64_t now = 0) {
  std::string error;
  bool ok = folder->add_line(line.data(), line.size(), starts, now, &error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

TEST(LogFolder, HighestNumberCountsOnlyWellFormedNames) {
  TempDir dir;
  EXPECT_EQ(highest_log_number(dir.path), 0u);
  EXPECT_EQ(highest_log_number(dir.path + "/missing"), 0u);
  for (const char *name : {"L00000003.log", "L00000012.log", "L0000099.log", "L000000999.log",
                           "L0000001a.log", "X00000500.log", "L00000400.txt", "L00000300.log.1"}) {
    dir.write(name, "");
  }
  EXPECT_EQ(highest_log_number(dir.path), 12u);
}

TEST(LogFolder, FilesStartAtTheFirstLineAndAtEachStartAfterTheHighestNumber) {
  TempDir dir;
  std::string folder = dir.path + "/server";
  {
    LogFolder writer(folder);
    // The first line opens a file even when it does not start a log.
    add(&writer, "L a\n", false);
    add(&writer, "L b\n", false);
    add(&writer, "L c\n", true);
    add(&writer, "L d\n", true);
    add(&writer, "L e\n", false);
    std::string error;
    ASSERT_TRUE(writer.close(0, &error)) << error;
    EXPECT_EQ(writer.lines_written(), 5u);
    EXPECT_EQ(writer.files_written(), 3u);
  }
  EXPECT_EQ(entries(folder),
            (std::vector<std::string>{"L00000001.log", "L00000002.log", "L00000003.log"}));
  EXPECT_EQ(file_text(folder + "/L00000001.log"), "L a\nL b\n");
  EXPECT_EQ(file_text(folder + "/L00000002.log"), "L c\n");
  EXPECT_EQ(file_text(folder + "/L00000003.log"), "L d\nL e\n");

  // A later writer (a restart) continues after the highest number, past a
  // gap, and leaves every existing file as it was.
  ASSERT_EQ(g_rename((folder + "/L00000003.log").c_str(), (folder + "/L00000007.log").c_str()), 0);
  {
    LogFolder writer(folder);
    add(&writer, "L f\n", false);
  }
  EXPECT_EQ(file_text(folder + "/L00000007.log"), "L d\nL e\n");
  EXPECT_EQ(file_text(folder + "/L00000008.log"), "L f\n");
  EXPECT_EQ(entries(folder).size(), 4u);
}

TEST(LogFolder, BufferedLinesReachTheFileOnFlushAndWhenFull) {
  TempDir dir;
  std::string folder = dir.path + "/s";
  LogFolder writer(folder);
  add(&writer, "L 1\n", false);
  EXPECT_TRUE(writer.pending());
  EXPECT_EQ(file_text(folder + "/L00000001.log"), "");
  std::string error;
  ASSERT_TRUE(writer.flush(0, &error)) << error;
  EXPECT_FALSE(writer.pending());
  EXPECT_EQ(file_text(folder + "/L00000001.log"), "L 1\n");
  EXPECT_EQ(writer.lines_written(), 1u);

  // The buffer is bounded: a line that does not fit writes what came before,
  // so the file holds whole lines only.
  std::string big = "L " + std::string(kFolderBuffer / 2, 'x') + "\n";
  add(&writer, big, false);
  add(&writer, big, false);
  EXPECT_EQ(file_text(folder + "/L00000001.log"), "L 1\n" + big);
  ASSERT_TRUE(writer.close(0, &error)) << error;
  EXPECT_EQ(file_text(folder + "/L00000001.log"), "L 1\n" + big + big);
  EXPECT_EQ(writer.lines_written(), 3u);
}

TEST(LogFolder, FolderThatCannotBeMadeIsOneErrorAndATryEveryFewSeconds) {
  TempDir dir;
  std::string blocker = dir.write("file", "");
  LogFolder writer(blocker + "/s");
  std::string error;
  EXPECT_FALSE(writer.add_line("L 1\n", 4, false, 0, &error));
  EXPECT_EQ(error, "cannot make the folder " + blocker + "/s: Not a directory");
  EXPECT_TRUE(writer.failing());
  // Until the retry the lines are lost quietly, a log start too.
  error.clear();
  EXPECT_TRUE(writer.add_line("L 2\n", 4, false, kRetryAfterUs - 1, &error));
  EXPECT_TRUE(writer.add_line("L 3\n", 4, true, kRetryAfterUs - 1, &error));
  EXPECT_EQ(error, "");
  // The retry fails the same way: lost, and not told again.
  EXPECT_FALSE(writer.add_line("L 4\n", 4, false, kRetryAfterUs, &error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(writer.lines_lost(), 4u);
  // Once the folder can be made, the first line after the next wait is written.
  ASSERT_EQ(g_remove(blocker.c_str()), 0);
  ASSERT_EQ(g_mkdir(blocker.c_str(), 0755), 0);
  EXPECT_TRUE(writer.add_line("L 5\n", 4, false, kRetryAfterUs + 1, &error));
  EXPECT_TRUE(writer.add_line("L 6\n", 4, false, 2 * kRetryAfterUs, &error)) << error;
  ASSERT_TRUE(writer.close(2 * kRetryAfterUs, &error)) << error;
  EXPECT_EQ(file_text(blocker + "/s/L00000001.log"), "L 6\n");
  EXPECT_EQ(writer.lines_lost(), 5u);
  EXPECT_EQ(writer.lines_written(), 1u);
}

TEST(LogFolder, AWriteThatFailsLeavesNoPartOfALineAndCountsTheLost) {
  TempDir dir;
  std::string folder = dir.path + "/s";
  LogFolder writer(folder);
  std::string line = "L " + std::string(97, 'x') + "\n";  // 100 bytes
  std::string error;
  {
    FileSizeLimit limit(250);
    add(&writer, line, false);
    ASSERT_TRUE(writer.flush(0, &error)) << error;
    // 300 bytes more in one write: 150 fit, the rest fails.
    add(&writer, line, false);
    add(&writer, line, false);
    add(&writer, line, false);
    EXPECT_FALSE(writer.flush(kSecond, &error));
    EXPECT_EQ(error.rfind("cannot write " + folder + "/L00000001.log: ", 0), 0u) << error;
    EXPECT_EQ(file_text(folder + "/L00000001.log"), line);
    EXPECT_EQ(writer.lines_lost(), 3u);
    // Lost until the retry; then the same file again, which fails too
    // while the limit holds, quietly.
    add(&writer, line + line + line, false, kSecond + 1);
    add(&writer, line, false, kSecond + kRetryAfterUs);
    std::string big = "L " + std::string(300, 'y') + "\n";
    add(&writer, big, false, kSecond + kRetryAfterUs + 1);
    EXPECT_FALSE(writer.flush(kSecond + kRetryAfterUs + 2, &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(entries(folder), std::vector<std::string>{"L00000001.log"});
    EXPECT_EQ(file_text(folder + "/L00000001.log"), line);
  }
  // With room again, the next retry goes on in the same file: the lines
  // after the gap are the rest of the same log.
  int64_t later = kSecond + 3 * kRetryAfterUs;
  add(&writer, line, false, later);
  ASSERT_TRUE(writer.close(later, &error)) << error;
  EXPECT_EQ(entries(folder), std::vector<std::string>{"L00000001.log"});
  EXPECT_EQ(file_text(folder + "/L00000001.log"), line + line);
  EXPECT_EQ(writer.files_written(), 1u);
  EXPECT_EQ(writer.lines_written(), 2u);
  EXPECT_EQ(writer.lines_lost(), 6u);
}

TEST(LogFolder, AClosedFileGoesOnWithTheNextLineUnlessItStartsALogOrIsGone) {
  TempDir dir;
  std::string folder = dir.path + "/s";
  FileCloser closer;
  std::string error;
  LogFolder writer(folder, &closer);
  add(&writer, "L start\n", true);
  add(&writer, "L 1\n", false);
  ASSERT_TRUE(writer.close(0, &error)) << error;
  EXPECT_FALSE(writer.is_open());
  // The descriptor was given back; the next line opens the file again.
  add(&writer, "L 2\n", false);
  ASSERT_TRUE(writer.close(0, &error)) << error;
  EXPECT_EQ(file_text(folder + "/L00000001.log"), "L start\nL 1\nL 2\n");
  // A folder made anew for the same source (its slot was given back) goes
  // on in that file too.
  FileMark mark = writer.mark();
  EXPECT_EQ(mark.path, folder + "/L00000001.log");
  {
    LogFolder again(folder, &closer);
    again.continue_in(mark);
    add(&again, "L 3\n", false);
    ASSERT_TRUE(again.close(0, &error)) << error;
    EXPECT_EQ(again.files_written(), 0u);
    mark = again.mark();
  }
  EXPECT_EQ(file_text(folder + "/L00000001.log"), "L start\nL 1\nL 2\nL 3\n");
  // A log start begins a new file all the same.
  {
    LogFolder again(folder, &closer);
    again.continue_in(mark);
    add(&again, "L start\n", true);
    ASSERT_TRUE(again.close(0, &error)) << error;
    mark = again.mark();
  }
  EXPECT_EQ(file_text(folder + "/L00000002.log"), "L start\n");
  // A file replaced under the same name is not taken for it: the line goes
  // into a new file and the stranger stays as it was.
  closer.drain();
  ASSERT_EQ(g_rename((folder + "/L00000002.log").c_str(), (folder + "/old").c_str()), 0);
  dir.write("s/L00000002.log", "L someone else\n");
  {
    LogFolder again(folder, &closer);
    again.continue_in(mark);
    add(&again, "L 4\n", false);
    ASSERT_TRUE(again.close(0, &error)) << error;
  }
  EXPECT_EQ(file_text(folder + "/L00000002.log"), "L someone else\n");
  EXPECT_EQ(file_text(folder + "/L00000003.log"), "L 4\n");
  closer.drain();
  EXPECT_EQ(closer.take_errors(), std::vector<std::string>{});
}

TEST(LogFolder, ADeletedFolderIsMadeAgainAtTheNextWrite) {
  TempDir dir;
  std::string folder = dir.path + "/s";
  FileCloser closer;
  LogFolder writer(folder, &closer);
  add(&writer, "L 1\n", false);
  std::string error;
  ASSERT_TRUE(writer.flush(0, &error)) << error;
  ASSERT_EQ(g_remove((folder + "/L00000001.log").c_str()), 0);
  ASSERT_EQ(g_rmdir(folder.c_str()), 0);
  // No log start needed: the next write sees the file gone.
  add(&writer, "L 2\n", false);
  ASSERT_TRUE(writer.flush(0, &error)) << error;
  EXPECT_EQ(entries(folder), std::vector<std::string>{"L00000002.log"});
  EXPECT_EQ(file_text(folder + "/L00000002.log"), "L 2\n");
  EXPECT_EQ(writer.files_written(), 2u);
  ASSERT_TRUE(writer.close(0, &error)) << error;
  closer.drain();
  EXPECT_EQ(closer.take_errors(), std::vector<std::string>{});
}

TEST(LogFolder, LogStartsBeyondTheMinutesLimitGoOnInTheCurrentFile) {
  TempDir dir;
  std::string folder = dir.path + "/s";
  LogFolder writer(folder, nullptr, 2);
  add(&writer, "L a\n", true, 0);
  add(&writer, "L b\n", true, 10 * kSecond);
  add(&writer, "L c\n", true, 20 * kSecond);  // a third in the minute
  add(&writer, "L d\n", false, 30 * kSecond);
  add(&writer, "L e\n", true, 60 * kSecond);  // a new minute
  std::string error;
  ASSERT_TRUE(writer.close(60 * kSecond, &error)) << error;
  EXPECT_EQ(entries(folder),
            (std::vector<std::string>{"L00000001.log", "L00000002.log", "L00000003.log"}));
  EXPECT_EQ(file_text(folder + "/L00000002.log"), "L b\nL c\nL d\n");
  EXPECT_EQ(file_text(folder + "/L00000003.log"), "L e\n");
  EXPECT_EQ(writer.starts_over_limit(), 1u);
}

TEST(FileCloser, SyncsAndClosesOffTheCallersThreadAndReportsFailures) {
  TempDir dir;
  std::string path = dir.write("a.log", "");
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  FileCloser closer;
  closer.close_later(fd, path);
  closer.close_later(-1, "/nowhere/b.log");
  closer.drain();
  // Closed: the descriptor is free again.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(closer.take_errors(),
            std::vector<std::string>{"cannot sync /nowhere/b.log: Bad file descriptor"});
  EXPECT_EQ(closer.take_errors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace brindle
