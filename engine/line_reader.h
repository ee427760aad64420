// line_reader.h: reads a log file in large blocks and hands it out in the
// pieces that fgets with a 512-byte buffer would return, one at a time,
// each where it lies in the block.
// One reader per open file; not thread-safe.
#ifndef BRINDLE_ENGINE_LINE_READER_H
#define BRINDLE_ENGINE_LINE_READER_H

#include <cstdio>

#include <glib.h>

namespace tallier {

class LineReader {
 public:
  // The size of the buffer fgets is given, NUL included: a piece holds at
  // most kPieceSize - 1 bytes.
  static constexpr gsize kPieceSize = 512;

  // Reads `file` (opened for reading, borrowed, not closed) from its
  // current position.
  explicit LineReader(FILE *file);
  ~LineReader();
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;

  // The next piece, as fgets(buffer, kPieceSize, file) would put it into
  // a buffer: the bytes up to and including the next LF, or the next 511
  // bytes when no LF comes before them, or what is left before the end of
  // the file, ended by a NUL. NUL bytes inside a piece are kept like any
  // other (length() tells how long it is). The piece lies in the reader's
  // buffer and is valid until the next call of next() or rewind(). Null at
  // the end of the file or once reading failed.
  const gchar *next();
  // The length of the last piece, its NUL left out.
  gsize length() const { return length_; }

  // Starts again from the beginning of the file (std::rewind).
  void rewind();

 private:
  // Moves what is left to the front of the buffer and reads on after it;
  // sets at_end_ once a read comes back short, and failed_ when it failed.
  void refill();
  // Puts back the byte that the last piece's NUL covers.
  void restore();

  FILE *file_;
  char *buffer_;
  gsize begin_ = 0;  // the next piece starts here
  gsize end_ = 0;    // one past the last byte read
  bool at_end_ = false;
  bool failed_ = false;  // the last read failed rather than met the end
  char *ended_at_ = nullptr;  // where the last piece's NUL stands
  char covered_ = 0;          // the byte it covers
  gsize length_ = 0;
};

}  // namespace tallier

#endif
