// line_reader.h: reads a log file in large blocks and hands it out in the
// pieces that fgets with a 512-byte buffer would return, one at a time.
// One reader per open file; not thread-safe.
#ifndef BRINDLE_ENGINE_LINE_READER_H
#define BRINDLE_ENGINE_LINE_READER_H

#include <cstdio>

#include <glib.h>

namespace tallier {

class LineReader {
 public:
  // The size of the buffer a piece is copied into, NUL included: a piece
  // holds at most kPieceSize - 1 bytes.
  static constexpr gsize kPieceSize = 512;

  // Reads `file` (opened for reading, borrowed, not closed) from its
  // current position.
  explicit LineReader(FILE *file);
  ~LineReader();
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;

  // Copies the next piece into `out` (kPieceSize bytes) and ends it with a
  // NUL, as fgets(out, kPieceSize, file) does: the bytes up to and including
  // the next LF, or the next 511 bytes when no LF comes before them, or what
  // is left before the end of the file. NUL bytes inside a piece are copied
  // like any other. Returns false, leaving `out` alone, at the end of the
  // file or once reading failed.
  bool next(char *out);

  // Starts again from the beginning of the file (std::rewind).
  void rewind();

 private:
  // Moves what is left to the front of the buffer and reads on after it;
  // sets at_end_ once a read comes back short, and failed_ when it failed.
  void refill();

  FILE *file_;
  char *buffer_;
  gsize begin_ = 0;  // the next piece starts here
  gsize end_ = 0;    // one past the last byte read
  bool at_end_ = false;
  bool failed_ = false;  // the last read failed rather than met the end
};

}  // namespace tallier

#endif
