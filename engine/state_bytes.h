// state_bytes.h: the byte layer of a kept run state: a buffered writer and
// a bounds-checked reader of fixed-width values and texts, and the file's
// frame (a magic text, a version, the payload's length and a checksum).
// A state is only trusted when all four match; the reader never reads past
// its bytes whatever they hold.
#ifndef BRINDLE_ENGINE_STATE_BYTES_H
#define BRINDLE_ENGINE_STATE_BYTES_H

#include <glib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tallier {

// Bumped whenever the layout of the payload changes: an older state is
// then refused, never read as the new layout.
constexpr guint32 kStateVersion = 1;
// The frame before the payload: the magic text, the version, the length
// and the checksum.
constexpr gsize kStateFrameSize = 18 + 4 + 8 + 8;

// Writes the frame, then the payload as it comes. finish() fills in the
// length and the checksum; false when any write failed (*error says why).
class StateWriter {
 public:
  explicit StateWriter(FILE *file);
  void u32(guint32 value);
  void i32(gint32 value) { u32(static_cast<guint32>(value)); }
  void f32(gfloat value);
  void f64(gdouble value);
  // A text of the tree, or null (written as a length of 2^32 - 1).
  void text(const gchar *value);
  void bytes(const void *data, gsize size);
  bool finish(std::string *error);

 private:
  void flush();
  FILE *file_;
  std::vector<char> buffer_;
  guint64 length_ = 0;
  guint64 checksum_;
  bool failed_ = false;
};

// Reads a payload whose frame check() accepted. Every getter returns false
// (and leaves the reader failed) once the bytes run out.
class StateReader {
 public:
  StateReader(const char *data, gsize size) : at_(data), end_(data + size) {}
  // True when `data` is a whole state of this version; else false with the
  // reason. On success *payload and *payload_size give the payload.
  static bool check(const char *data, gsize size, const char **payload, gsize *payload_size,
                    std::string *error);
  bool u32(guint32 *value);
  bool i32(gint32 *value);
  bool f32(gfloat *value);
  bool f64(gdouble *value);
  // A text (into *value, null for a null text), valid while the bytes are.
  // The text must not hold a NUL.
  bool text(std::string *value, bool *is_null);
  bool bytes(void *out, gsize size);
  // A count of items of at least `item_size` bytes each that the rest of
  // the payload can hold: a damaged count cannot make the reader allocate
  // more than the file could describe.
  bool count(guint32 *value, gsize item_size);
  bool at_end() const { return !failed_ && at_ == end_; }
  bool failed() const { return failed_; }

 private:
  const char *at_;
  const char *end_;
  bool failed_ = false;
};

}  // namespace tallier

#endif
