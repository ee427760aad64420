// json_writer.h: a small streaming JSON writer for the report.
// Strings are raw log bytes: valid UTF-8 passes through, every byte of an
// invalid sequence becomes \u00XX; doubles are written to read back exactly.
#ifndef BRINDLE_HOST_JSON_WRITER_H
#define BRINDLE_HOST_JSON_WRITER_H

#include <glib.h>

#include <cstddef>
#include <string>
#include <vector>

namespace brindle {

// Appends `length` bytes of `text` to *out as a JSON string literal: quote,
// backslash and control bytes escaped (\n, \t ... or \u00XX), valid UTF-8
// kept, each byte of an invalid sequence as \u00XX with the byte's value.
void append_json_string(std::string *out, const char *text, size_t length);

// Appends `value` as a JSON number that reads back to the same double: the
// shortest round-trip digits, with ".0" added when they hold no fraction or
// exponent. NaN and the infinities, which JSON cannot hold, become null.
void append_json_double(std::string *out, double value);

// Writes one JSON document into a string. Members and elements are
// separated automatically; the caller pairs every begin with its end and
// gives each member of an object a key first (asserted).
class JsonWriter {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The key of the next member of the current object.
  void key(const char *name);

  void null_value();
  void bool_value(bool value);
  void int_value(gint64 value);
  void uint_value(guint64 value);
  void double_value(double value);
  // A null pointer writes null.
  void string_value(const char *text);
  // Exactly `length` bytes (a fixed-size field that may lack a terminator).
  void string_value(const char *text, size_t length);
  // A value already written as JSON (one document of another writer, its
  // line break left out), put in as it stands.
  void raw_value(const std::string &json);

  const std::string &text() const { return out_; }
  // The text written so far, for a caller that hands it on in parts and
  // empties it (the structure of the document is kept apart).
  std::string *text_so_far() { return &out_; }

 private:
  void before_value();

  std::string out_;
  // One entry per open object or array: true until its first member.
  std::vector<bool> first_;
  std::vector<bool> in_object_;
  bool key_pending_ = false;
};

}  // namespace brindle

#endif
