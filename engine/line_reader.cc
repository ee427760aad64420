// line_reader.cc: the block reader behind the engine's line loop. One fread
// of 64 KiB replaces a thousand fgets calls; a line's end is one memchr over
// the bytes already read, and the line stays where it was read.
#include "engine/line_reader.h"

#include <cstring>

namespace tallier {

namespace {

constexpr gsize kBufferSize = 64 * 1024;
constexpr gsize kLongestPiece = LineReader::kPieceSize - 1;
static_assert(kBufferSize > 2 * LineReader::kPieceSize, "a refill always makes room");

}  // namespace

// One byte more than a block: a piece that ends at the last byte read is
// ended by a NUL there.
LineReader::LineReader(FILE *file)
    : file_(file), buffer_(static_cast<char *>(g_malloc(kBufferSize + 1))) {}

LineReader::~LineReader() { g_free(buffer_); }

void LineReader::restore() {
  if (ended_at_ != nullptr) *ended_at_ = covered_;
  ended_at_ = nullptr;
}

void LineReader::rewind() {
  restore();
  std::rewind(file_);
  begin_ = 0;
  end_ = 0;
  at_end_ = false;
  failed_ = false;
}

void LineReader::refill() {
  gsize left = end_ - begin_;
  if (begin_ != 0) std::memmove(buffer_, buffer_ + begin_, left);
  begin_ = 0;
  end_ = left;
  gsize wanted = kBufferSize - left;
  gsize got = std::fread(buffer_ + end_, 1, wanted, file_);
  end_ += got;
  if (got < wanted) {
    at_end_ = true;
    failed_ = std::ferror(file_) != 0;
  }
}

const gchar *LineReader::next() {
  restore();
  gsize length = 0;
  for (;;) {
    const gsize available = end_ - begin_;
    const char *from = buffer_ + begin_;
    const gsize limit = available < kLongestPiece ? available : kLongestPiece;
    const void *newline = std::memchr(from, '\n', limit);
    if (newline != nullptr) {
      length = static_cast<gsize>(static_cast<const char *>(newline) - from) + 1;
      break;
    }
    if (available >= kLongestPiece) {
      length = kLongestPiece;
      break;
    }
    if (at_end_) {
      // fgets gives nothing of a piece whose reading failed.
      if (available == 0 || failed_) return nullptr;
      length = available;
      break;
    }
    refill();
  }
  char *piece = buffer_ + begin_;
  ended_at_ = piece + length;
  covered_ = *ended_at_;
  *ended_at_ = '\0';
  begin_ += length;
  length_ = length;
  return piece;
}

}  // namespace tallier
