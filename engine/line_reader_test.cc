// line_reader_test.cc: the block reader hands out exactly the pieces that
// fgets with a 512-byte buffer gives for the same file: long lines split at
// 511 bytes, NUL bytes, CR, a last line without LF, an empty file, lines
// across the reader's block boundaries.
#include "engine/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

using tallier::LineReader;
constexpr gsize kPiece = LineReader::kPieceSize;

// Every call's whole 512-byte buffer, prefilled the same way for both
// readers, so the bytes after the NUL must match too (neither may write
// there) and pieces holding NUL bytes compare in full.
using Buffers = std::vector<std::string>;

Buffers with_fgets(const std::string &path) {
  Buffers pieces;
  FILE *file = std::fopen(path.c_str(), "r");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return pieces;
  char buffer[kPiece];
  for (;;) {
    std::memset(buffer, 0x5a, sizeof buffer);
    if (std::fgets(buffer, sizeof buffer, file) == nullptr) break;
    pieces.emplace_back(buffer, sizeof buffer);
  }
  std::fclose(file);
  return pieces;
}

Buffers with_reader(const std::string &path) {
  Buffers pieces;
  FILE *file = std::fopen(path.c_str(), "r");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return pieces;
  LineReader reader(file);
  char buffer[kPiece];
  while (const gchar *piece = reader.next()) {
    // The piece and its NUL, as fgets would have put them into a buffer.
    EXPECT_LT(reader.length(), kPiece);
    EXPECT_EQ(piece[reader.length()], '\0');
    std::memset(buffer, 0x5a, sizeof buffer);
    std::memcpy(buffer, piece, std::min(reader.length() + 1, kPiece));
    pieces.emplace_back(buffer, sizeof buffer);
  }
  // Past the end it stays at the end.
  EXPECT_EQ(reader.next(), nullptr);
  std::fclose(file);
  return pieces;
}

// The index of the first piece that differs, or -1.
long first_difference(const Buffers &a, const Buffers &b) {
  gsize n = std::min(a.size(), b.size());
  for (gsize i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

struct Case {
  const char *what;
  std::string content;
  gsize pieces;  // what fgets gives, as a check on the case itself
};

std::string repeated(gsize n, char c) { return std::string(n, c); }

TEST(LineReader, GivesThePiecesOfFgets) {
  const std::string nul_line = std::string("L 01/01/2026 - 00:00:00: a\0b\"c\"\n", 33);
  const Case cases[] = {
      {"empty file", "", 0},
      {"one LF", "\n", 1},
      {"two lines", "one\ntwo\n", 2},
      {"no final LF", "one\ntwo", 2},
      {"CR LF kept as they are", "one\r\ntwo\r\n\r", 3},
      {"a lone CR is no line end", "a\rb\rc\n", 1},
      {"NUL bytes inside lines", nul_line + nul_line + std::string("\0\0\n\0", 4), 4},
      {"510 bytes and LF: one piece", repeated(510, 'x') + "\n", 1},
      {"511 bytes and LF: the LF alone follows", repeated(511, 'x') + "\nz\n", 3},
      {"512 bytes and LF", repeated(512, 'x') + "\n", 2},
      {"1022 bytes and LF", repeated(1022, 'x') + "\n", 3},
      {"1023 bytes without LF", repeated(1023, 'y'), 3},
      {"511 bytes without LF", repeated(511, 'y'), 1},
      {"only NUL bytes", std::string(700, '\0'), 2},
  };
  testing_support::TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.write("case.log", c.content);
    Buffers expected = with_fgets(path);
    EXPECT_EQ(expected.size(), c.pieces);
    Buffers got = with_reader(path);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_EQ(first_difference(got, expected), -1);
  }
}

TEST(LineReader, LinesAcrossBlockBoundariesMatchFgets) {
  // Several blocks of the reader's buffer, lines of every length around the
  // 511-byte split, LF, CR and NUL bytes at random places.
  std::mt19937 random(41);
  testing_support::TempDir dir;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    std::string content;
    const gsize size = 150000 + static_cast<gsize>(round) * 37111;
    while (content.size() < size) {
      gsize length = random() % 1200;
      for (gsize i = 0; i < length; ++i) {
        unsigned roll = static_cast<unsigned>(random() % 100);
        content += roll < 2 ? '\0' : roll < 4 ? '\r' : static_cast<char>('a' + roll % 26);
      }
      if (random() % 8 != 0) content += '\n';
    }
    if (round % 2 == 1) content.pop_back();
    std::string path = dir.write("random.log", content);
    Buffers expected = with_fgets(path);
    Buffers got = with_reader(path);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_EQ(first_difference(got, expected), -1);
  }
}

TEST(LineReader, RewindStartsAgainFromTheFirstLine) {
  testing_support::TempDir dir;
  std::string path = dir.write("a.log", "first\nsecond\n" + repeated(70000, 'z') + "\nlast\n");
  FILE *file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  LineReader reader(file);
  const gchar *piece = reader.next();
  ASSERT_NE(piece, nullptr);
  EXPECT_STREQ(piece, "first\n");
  // The engine measures the file between the first read and the rewind.
  ASSERT_EQ(std::fseek(file, 0, SEEK_END), 0);
  reader.rewind();
  piece = reader.next();
  ASSERT_NE(piece, nullptr);
  EXPECT_STREQ(piece, "first\n");
  piece = reader.next();
  ASSERT_NE(piece, nullptr);
  EXPECT_STREQ(piece, "second\n");
  std::fclose(file);
}

TEST(LineReader, AFileThatCannotBeReadGivesNoLine) {
  // A folder opens for reading but every read of it fails, as fgets finds.
  testing_support::TempDir dir;
  FILE *file = std::fopen(dir.path.c_str(), "r");
  if (file == nullptr) GTEST_SKIP() << "this platform does not open folders as files";
  char buffer[kPiece] = "untouched";
  EXPECT_EQ(std::fgets(buffer, sizeof buffer, file), nullptr);
  std::rewind(file);
  LineReader reader(file);
  EXPECT_EQ(reader.next(), nullptr);
  EXPECT_STREQ(buffer, "untouched");
  std::fclose(file);
}

}  // namespace
