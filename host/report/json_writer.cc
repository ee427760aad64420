// json_writer.cc: a small streaming JSON writer for the report.
#include "host/report/json_writer.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/text/utf8.h"

namespace brindle {

namespace {

// Builds JSON text by appending to one string: free functions write the literals, and a writer
// tracks the nesting around them. Each value goes through before_value, which places the comma or
// uses up the pending key, before its own text is appended. first_ and in_object_ grow and shrink
// together, one entry per open container, so an empty first_ means the writer is outside the root.
// The pairing of keys, values and ends is checked by asserts, which a build with NDEBUG drops.
void append_unicode_escape(std::string *out, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", value);
  out->append(buffer);
}

// Bytes that stand for themselves in a JSON string: printable ASCII but
// the quote and the backslash.
bool is_plain(unsigned char byte) {
  // 0x7F and the bytes from 0x80 up fail here too, so append_json_string escapes the former and
  // tries to decode the latter.
  return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
}

}  // namespace

void append_json_string(std::string *out, const char *text, size_t length) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  out->push_back('"');
  size_t i = 0;
  while (i < length) {
    // Names and weapons are mostly plain ASCII: copy such a run whole.
    size_t run = i;
    while (run < length && is_plain(bytes[run])) run++;
    if (run > i) {
      out->append(text + i, run - i);
      i = run;
      if (i == length) break;
    }
    unsigned char byte = bytes[i];
    gunichar c = 0;
    size_t n = utf8_sequence_length(bytes + i, length - i, &c);
    if (n == 0) {
      append_unicode_escape(out, byte);
      i++;
      continue;
    }
    switch (c) {
      case '"': out->append("\\\""); break;
      case '\\': out->append("\\\\"); break;
      case '\b': out->append("\\b"); break;
      case '\f': out->append("\\f"); break;
      case '\n': out->append("\\n"); break;
      case '\r': out->append("\\r"); break;
      case '\t': out->append("\\t"); break;
      default:
        if (c < 0x20 || c == 0x7F) {
          append_unicode_escape(out, c);
        } else {
          out->append(text + i, n);
        }
    }
    i += n;
  }
  out->push_back('"');
}

void append_json_double(std::string *out, double value) {
  if (!std::isfinite(value)) {
    out->append("null");
    return;
  }
  char buffer[64];
  // Without a format or precision, to_chars gives the shortest digits that read back exactly, and
  // it ignores the locale, so the point never becomes a comma.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  assert(result.ec == std::errc());
  size_t length = static_cast<size_t>(result.ptr - buffer);
  out->append(buffer, length);
  // 5.0 comes out as "5" and becomes "5.0"; 1e+100 already has its exponent and stays as it is.
  bool has_fraction = std::memchr(buffer, '.', length) != nullptr ||
                      std::memchr(buffer, 'e', length) != nullptr;
  if (!has_fraction) out->append(".0");
}

namespace {

template <typename Integer>
void append_integer(std::string *out, Integer value) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters; to_chars writes no
  // terminator, so the length comes from result.ptr.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  assert(result.ec == std::errc());
  out->append(buffer, static_cast<size_t>(result.ptr - buffer));
}

}  // namespace

void JsonWriter::before_value() {
  if (first_.empty()) return;
  // key() has already written the comma between members, so a value in an object only uses up the
  // key.
  if (in_object_.back()) {
    assert(key_pending_);
    key_pending_ = false;
    return;
  }
  if (!first_.back()) out_.push_back(',');
  first_.back() = false;
}

void JsonWriter::begin_object() {
  // Must run before the pushes below: the comma or key belongs to the enclosing container, not to
  // the new one.
  before_value();
  out_.push_back('{');
  first_.push_back(true);
  in_object_.push_back(true);
}

void JsonWriter::end_object() {
  assert(!in_object_.empty() && in_object_.back() && !key_pending_);
  out_.push_back('}');
  first_.pop_back();
  in_object_.pop_back();
  if (first_.empty()) out_.push_back('\n');
}

void JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  first_.push_back(true);
  in_object_.push_back(false);
}

void JsonWriter::end_array() {
  assert(!in_object_.empty() && !in_object_.back());
  out_.push_back(']');
  first_.pop_back();
  in_object_.pop_back();
  if (first_.empty()) out_.push_back('\n');
}

void JsonWriter::key(const char *name) {
  assert(!in_object_.empty() && in_object_.back() && !key_pending_);
  if (!first_.back()) out_.push_back(',');
  first_.back() = false;
  // Written directly, since string_value would call before_value and take the name for a member's
  // value.
  append_json_string(&out_, name, std::strlen(name));
  out_.push_back(':');
  key_pending_ = true;
}

void JsonWriter::null_value() {
  before_value();
  out_.append("null");
}

void JsonWriter::bool_value(bool value) {
  before_value();
  out_.append(value ? "true" : "false");
}

void JsonWriter::int_value(gint64 value) {
  before_value();
  append_integer(&out_, value);
}

void JsonWriter::uint_value(guint64 value) {
  before_value();
  append_integer(&out_, value);
}

void JsonWriter::double_value(double value) {
  before_value();
  append_json_double(&out_, value);
}

void JsonWriter::string_value(const char *text) {
  if (text == nullptr) {
    null_value();
    return;
  }
  string_value(text, std::strlen(text));
}

void JsonWriter::raw_value(const std::string &json) {
  before_value();
  out_.append(json);
}

void JsonWriter::string_value(const char *text, size_t length) {
  before_value();
  append_json_string(&out_, text, length);
}

}  // namespace brindle
