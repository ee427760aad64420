// open_files_test.cc: finding which listed file this process has open and
// how far its descriptor has read.
#include "host/progress/open_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "tests/test_support.h"

namespace {

TEST(OpenFiles, FindsTheOpenListedFileAndItsOffset) {
  testing_support::TempDir dir;
  std::string a = dir.write("a.log", std::string(10000, 'a'));
  std::string b = dir.write("b.log", "b");
  ASSERT_EQ(symlink(a.c_str(), (dir.path + "/link.log").c_str()), 0);
  // The paths as the descriptor table shows them: a link is its target.
  std::string resolved_a = brindle::resolved_path(dir.path + "/link.log");
  EXPECT_EQ(resolved_a, brindle::resolved_path(a));
  EXPECT_EQ(resolved_a.front(), '/');
  EXPECT_EQ(brindle::resolved_path(dir.path + "/missing"), "");
  std::unordered_map<std::string, size_t> indexes = {{resolved_a, 0},
                                                     {brindle::resolved_path(b), 1}};

  EXPECT_FALSE(brindle::find_open_file(indexes).found);
  FILE *file = std::fopen((dir.path + "/link.log").c_str(), "r");
  ASSERT_NE(file, nullptr);
  brindle::OpenFile open = brindle::find_open_file(indexes);
  EXPECT_TRUE(open.found);
  EXPECT_EQ(open.index, 0u);
  EXPECT_EQ(open.position, 0u);
  // Buffered reading fetches ahead: the offset is at least what was read.
  char line[100];
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  open = brindle::find_open_file(indexes);
  EXPECT_GE(open.position, 99u);
  EXPECT_LE(open.position, 10000u);
  // The offset is the descriptor's, not the stream's.
  ASSERT_EQ(lseek(fileno(file), 1234, SEEK_SET), 1234);
  EXPECT_EQ(brindle::find_open_file(indexes).position, 1234u);

  // Of two open files, the later one in the listing.
  FILE *second = std::fopen(b.c_str(), "r");
  ASSERT_NE(second, nullptr);
  open = brindle::find_open_file(indexes);
  EXPECT_EQ(open.index, 1u);
  EXPECT_EQ(open.position, 0u);
  std::fclose(second);
  std::fclose(file);
  EXPECT_FALSE(brindle::find_open_file(indexes).found);
}

}  // namespace
