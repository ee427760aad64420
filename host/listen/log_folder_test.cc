// log_folder_test.cc: numbering, file starts and buffering of a source's
// folder of log files.
#include "host/listen/log_folder.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/listen/test_folder.h"
#include "tests/test_support.h"

namespace brindle {
namespace {

using test_folder::entries;
using test_folder::file_text;
using testing_support::TempDir;

bool add(LogFolder *folder, const std::string &line, bool starts) {
  std::string error;
  bool ok = folder->add_line(line.data(), line.size(), starts, &error);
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
    ASSERT_TRUE(writer.close(&error)) << error;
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
  ASSERT_TRUE(writer.flush(&error)) << error;
  EXPECT_FALSE(writer.pending());
  EXPECT_EQ(file_text(folder + "/L00000001.log"), "L 1\n");
  EXPECT_EQ(writer.lines_written(), 1u);

  // The buffer is bounded: a line that does not fit writes what came before,
  // so the file holds whole lines only.
  std::string big = "L " + std::string(kFolderBuffer / 2, 'x') + "\n";
  add(&writer, big, false);
  add(&writer, big, false);
  EXPECT_EQ(file_text(folder + "/L00000001.log"), "L 1\n" + big);
  ASSERT_TRUE(writer.close(&error)) << error;
  EXPECT_EQ(file_text(folder + "/L00000001.log"), "L 1\n" + big + big);
  EXPECT_EQ(writer.lines_written(), 3u);
}

TEST(LogFolder, FolderThatCannotBeMadeIsOneErrorUntilTheNextStart) {
  TempDir dir;
  std::string blocker = dir.write("file", "");
  LogFolder writer(blocker + "/s");
  std::string error;
  EXPECT_FALSE(writer.add_line("L 1\n", 4, false, &error));
  EXPECT_EQ(error, "cannot make the folder " + blocker + "/s: Not a directory");
  error.clear();
  EXPECT_TRUE(writer.add_line("L 2\n", 4, false, &error));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(writer.add_line("L 3\n", 4, true, &error));
  EXPECT_EQ(writer.lines_written(), 0u);
  EXPECT_EQ(writer.files_written(), 0u);
}

}  // namespace
}  // namespace brindle
