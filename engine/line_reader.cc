// line_reader.cc: the block reader behind the engine's line loop. One fread
// of 64 KiB replaces a thousand fgets calls; a line's end is one memchr over
// the bytes already read, and the line is copied without a call.
#include "engine/line_reader.h"

#include <cstring>

#include "common/short_copy.h"

namespace tallier {

namespace {

constexpr gsize kBufferSize = 64 * 1024;
constexpr gsize kLongestPiece = LineReader::kPieceSize - 1;
static_assert(kBufferSize > 2 * LineReader::kPieceSize, "a refill always makes room");

}  // namespace

LineReader::LineReader(FILE *file)
    : file_(file), buffer_(static_cast<char *>(g_malloc(kBufferSize))) {}

LineReader::~LineReader() { g_free(buffer_); }

void LineReader::rewind() {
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

bool LineReader::next(char *out) {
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
      if (available == 0 || failed_) return false;
      length = available;
      break;
    }
    refill();
  }
  short_copy::any(out, buffer_ + begin_, length);
  out[length] = '\0';
  begin_ += length;
  return true;
}

}  // namespace tallier
