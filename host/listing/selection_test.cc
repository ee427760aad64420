// selection_test.cc: which files a run over several folders or a period
// reads, and in which order, with logscan's own time conversion.
#include "host/listing/selection.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

using testing_support::base_time;
using testing_support::log_start;
using testing_support::Plugins;
using testing_support::TempDir;

// A file of a case: its folder (index), name, and first line: minutes after
// base_time(), or kBad for a first line without a valid time.
constexpr int kBad = -1000000;
// The folder must lie below the case's own count of folders, because it indexes the vector of
// temporary directories directly.
struct CaseFile {
  size_t folder;
  const char *name;
  int minutes;
};

// One row of the table. The folders, files and limits set up a run; order, counts, outside and
// no_time are what the selection must then report.
struct SelectionCase {
  const char *what;
  size_t folders;
  std::vector<CaseFile> files;
  // Both limits count minutes from base_time() and may be negative, like the -5 of the last case.
  // kBad lies far from the offsets used here, so it can mark a missing limit.
  int since_minutes;  // kBad: no since
  int until_minutes;  // kBad: no until
  std::vector<std::string> order;  // "F/name", F the folder's index
  // One entry for each folder in the order given, with a 0 for a folder that contributes nothing,
  // because the whole vectors are compared.
  std::vector<unsigned> counts;    // selected per folder
  unsigned outside;
  unsigned no_time;
};

// The bad line keeps the shape of a log line, so that it is the date that has to fail. A valid one
// is shifted in seconds: 5 minutes give base_time() + 300.
std::string first_line(int minutes) {
  if (minutes == kBad) return "L 99/99/99 - garbage\n";
  return log_start(base_time() + minutes * 60);
}

TEST(Selection, FoldersAreMergedByFirstLineTimeThenFolderThenName) {
  // Several folders are merged by time, but one folder keeps its name order: a, b, c come out
  // though their times are 5, 1 and 3. In the period from 10 to 30, minute 10 is in and minute 30
  // is out, so a.log and d.log make outside 2, while e.log has no time and counts in no_time
  // alone.
  const SelectionCase cases[] = {
      {"one folder keeps the order of its names, not their times", 1,
       {{0, "b.log", 1}, {0, "a.log", 5}, {0, "c.log", 3}}, kBad, kBad,
       {"0/a.log", "0/b.log", "0/c.log"}, {3}, 0, 0},
      {"two folders interleave by time", 2,
       {{0, "a.log", 0}, {0, "b.log", 20}, {1, "x.log", 10}, {1, "y.log", 30}}, kBad, kBad,
       {"0/a.log", "1/x.log", "0/b.log", "1/y.log"}, {2, 2}, 0, 0},
      {"a tie goes to the folder given first, whatever the names", 2,
       {{0, "z.log", 10}, {1, "a.log", 10}, {1, "b.log", 5}}, kBad, kBad,
       {"1/b.log", "0/z.log", "1/a.log"}, {1, 2}, 0, 0},
      {"a tie inside one folder goes by the names' bytes", 2,
       {{1, "b.log", 7}, {1, "B.log", 7}, {0, "a.log", 8}}, kBad, kBad,
       {"1/B.log", "1/b.log", "0/a.log"}, {1, 2}, 0, 0},
      {"three folders, a bad first line left out and counted", 3,
       {{0, "1.log", 40}, {1, "1.log", 20}, {2, "1.log", 30}, {2, "bad.log", kBad},
        {0, "0.log", 0}},
       kBad, kBad, {"0/0.log", "1/1.log", "2/1.log", "0/1.log"}, {2, 1, 1}, 0, 1},
      {"a period takes [since, until) of one folder in name order", 1,
       {{0, "a.log", 0}, {0, "b.log", 10}, {0, "c.log", 20}, {0, "d.log", 30},
        {0, "e.log", kBad}},
       10, 30, {"0/b.log", "0/c.log"}, {2}, 2, 1},
      {"a period over several folders", 2,
       {{0, "a.log", 0}, {1, "b.log", 15}, {0, "c.log", 25}}, 10, kBad,
       {"1/b.log", "0/c.log"}, {1, 1}, 1, 0},
      {"a period nothing falls into", 2, {{0, "a.log", 0}, {1, "b.log", 15}}, kBad, -5, {},
       {0, 0}, 2, 0},
  };
  Plugins plugins;
  // The clock is given the address of plugins.config, so plugins is declared first and outlives
  // it.
  brindle::FirstLineClock clock{plugins.parse_timestamp, &plugins.config, false};
  for (const SelectionCase &c : cases) {
    // Held by pointer, so that a growing vector moves the pointers and not the TempDir objects.
    // They live to the end of the iteration, past the last check.
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<brindle::ServerFolder> folders;
    for (size_t i = 0; i < c.folders; i++) {
      dirs.push_back(std::make_unique<TempDir>());
      folders.push_back({"s" + std::to_string(i), dirs.back()->path});
    }
    // The files are created in table order, which is not always name order (b.log comes before
    // a.log in the first case), so a right result cannot come from the order of creation.
    for (const CaseFile &file : c.files) dirs[file.folder]->write(file.name, first_line(file.minutes));
    brindle::Period period;
    // A limit is set together with its flag, so an open side needs no special time value.
    if (c.since_minutes != kBad) {
      period.has_since = true;
      period.since = base_time() + c.since_minutes * 60;
    }
    if (c.until_minutes != kBad) {
      period.has_until = true;
      period.until = base_time() + c.until_minutes * 60;
    }
    brindle::Selection selection;
    std::string error;
    // A failure ends the test here, since the checks below read a selection that would then mean
    // nothing.
    ASSERT_TRUE(brindle::select_files(folders, period, clock, &selection, &error)) << error;
    std::vector<std::string> order;
    for (const brindle::LogFile &file : selection.files) {
      // Turns the folder's path back into its index, because the table cannot know the temporary
      // paths. A file from an unknown folder adds nothing, and the order check then fails on the
      // missing entry.
      for (size_t i = 0; i < folders.size(); i++) {
        if (folders[i].path == file.folder) order.push_back(std::to_string(i) + "/" + file.name);
      }
    }
    EXPECT_EQ(order, c.order) << c.what;
    std::vector<unsigned> counts;
    for (const brindle::FolderScope &folder : selection.scope.folders) counts.push_back(folder.files);
    EXPECT_EQ(counts, c.counts) << c.what;
    EXPECT_EQ(selection.scope.outside_period, c.outside) << c.what;
    EXPECT_EQ(selection.scope.no_time.size(), c.no_time) << c.what;
  }
}

// The first folder is readable and holds a good file, so one folder that cannot be opened has to
// fail the whole call and not just shrink the result.
TEST(Selection, AFolderThatCannotBeOpenedIsAnErrorNamingIt) {
  Plugins plugins;
  brindle::FirstLineClock clock{plugins.parse_timestamp, &plugins.config, false};
  TempDir good;
  good.write("a.log", first_line(0));
  std::vector<brindle::ServerFolder> folders = {{"main", good.path},
                                             {"arena", good.path + "/missing"}};
  brindle::Selection selection;
  std::string error;
  EXPECT_FALSE(brindle::select_files(folders, {}, clock, &selection, &error));
  EXPECT_NE(error.find("cannot read the log folder \"" + good.path + "/missing\" of server "
                       "\"arena\""),
            std::string::npos)
      << error;
}

// Two clocks that differ in their last flag alone read the same file: with false the mark keeps
// the time from being read, with true the line converts to base_time().
TEST(Selection, AByteOrderMarkIsPassedOverOnlyAsTheRunPassesItOver) {
  Plugins plugins;
  TempDir dir;
  std::string path = dir.write("bom.log", "\xEF\xBB\xBF" + first_line(0));
  std::string plain = dir.write("plain.log", first_line(0));
  gint32 time = 0;
  brindle::FirstLineClock strict{plugins.parse_timestamp, &plugins.config, false};
  brindle::FirstLineClock partial{plugins.parse_timestamp, &plugins.config, true};
  EXPECT_FALSE(strict.first_time(path, &time));
  ASSERT_TRUE(partial.first_time(path, &time));
  EXPECT_EQ(time, base_time());
  // The same line without the mark converts, so the mark alone made the strict clock fail above. A
  // missing file and an empty one have no first time either.
  EXPECT_TRUE(strict.first_time(plain, &time));
  EXPECT_FALSE(strict.first_time(dir.path + "/gone.log", &time));
  EXPECT_FALSE(strict.first_time(dir.write("empty.log", ""), &time));
}

TEST(Selection, OnlyRegularFilesNotNamedWithADotAreCandidates) {
  Plugins plugins;
  brindle::FirstLineClock clock{plugins.parse_timestamp, &plugins.config, false};
  TempDir dir;
  // The hidden file has a valid first line, so only its name can rule it out.
  dir.write(".hidden.log", first_line(0));
  dir.write("a.log", first_line(0));
  // The directory's name has no dot in front, so only its kind can rule it out.
  ASSERT_EQ(g_mkdir((dir.path + "/sub").c_str(), 0700), 0);
  brindle::Selection selection;
  std::string error;
  ASSERT_TRUE(brindle::select_files({{"x", dir.path}}, {}, clock, &selection, &error));
  // Guards the access to files[0] below.
  ASSERT_EQ(selection.files.size(), 1u);
  EXPECT_EQ(selection.files[0].name, "a.log");
}

}  // namespace
