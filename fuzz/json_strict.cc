// json_strict.cc: recursive-descent check of one JSON document; it builds
// nothing but the key sets it needs to refuse a repeated key.
#include "fuzz/json_strict.h"

#include <set>

namespace json_strict {

namespace {

// The outermost value has depth 0. A value at depth 257 is refused before its first byte is looked
// at, which bounds the stack the recursion can use.
constexpr int kMaxDepth = 256;

// Keys are compared decoded, so "\u0041" and "A" count as the same key.
char decoded_control(int letter) {
  // escape() passes only b, f, n, r or t, so the default case stands for t.
  switch (letter) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    default: return '\t';
  }
}

// Example: U+00E9 needs one extra byte, so the lead is 0xC0 | 3 = 0xC3 and the second byte is 0x80
// | 0x29 = 0xA9. The caller has already joined surrogate pairs and refused lone halves.
void append_utf8(unsigned cp, std::string *out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
    return;
  }
  int extra = cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
  static const unsigned kLead[] = {0, 0xC0, 0xE0, 0xF0};
  out->push_back(static_cast<char>(kLead[extra] | (cp >> (6 * extra))));
  for (int i = extra - 1; i >= 0; i--) {
    out->push_back(static_cast<char>(0x80 | ((cp >> (6 * i)) & 0x3F)));
  }
}

// A cursor over the text: each rule starts at pos_, moves it past what it accepts, and returns
// false at the first fault, which its callers pass straight up. The text is held by reference and
// must outlive the checker.
class Checker {
 public:
  explicit Checker(const std::string &text) : s_(text) {}

  bool document() {
    skip_space();
    if (!value(0)) return false;
    skip_space();
    return pos_ == s_.size() || fail("text after the value");
  }
  std::string error() const { return error_ + " at byte " + std::to_string(pos_); }

 private:
  // The first reason is kept when a caller fails again on the way out. The result is false in each
  // case, so a rule can report and return in one statement.
  bool fail(const char *what) {
    if (error_.empty()) error_ = what;
    return false;
  }
  // The end of the text gives -1. Bytes go through unsigned char, so 0x80 to 0xFF stay positive
  // and cannot be mistaken for that end.
  int peek() const { return pos_ < s_.size() ? static_cast<unsigned char>(s_[pos_]) : -1; }
  void skip_space() {
    while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r') pos_++;
  }
  bool literal(const char *word) {
    for (const char *c = word; *c; c++, pos_++) {
      if (peek() != static_cast<unsigned char>(*c)) return fail("bad literal");
    }
    return true;
  }
  bool digits() {
    if (peek() < '0' || peek() > '9') return fail("digit expected");
    while (peek() >= '0' && peek() <= '9') pos_++;
    return true;
  }

  bool value(int depth) {
    if (depth > kMaxDepth) return fail("nested too deeply");
    switch (peek()) {
      case '{': return object(depth);
      case '[': return array(depth);
      case '"': return string(nullptr);
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      // Any other byte, and the end of the text too, goes to number(), which refuses what does not
      // start a number.
      default: return number();
    }
  }

  bool object(int depth) {
    pos_++;
    // The set belongs to this one object, so a nested object may use the same key again.
    std::set<std::string> keys;
    skip_space();
    if (peek() == '}') return pos_++, true;
    while (true) {
      skip_space();
      std::string key;
      if (peek() != '"') return fail("key expected");
      if (!string(&key)) return false;
      if (!keys.insert(key).second) return fail("key repeated in one object");
      skip_space();
      if (peek() != ':') return fail("':' expected");
      pos_++;
      skip_space();
      if (!value(depth + 1)) return false;
      skip_space();
      if (peek() == '}') return pos_++, true;
      if (peek() != ',') return fail("',' or '}' expected");
      // After a comma the loop insists on a key, so a trailing comma as in {"a":1,} fails at the
      // brace.
      pos_++;
    }
  }

  bool array(int depth) {
    pos_++;
    skip_space();
    if (peek() == ']') return pos_++, true;
    while (true) {
      skip_space();
      if (!value(depth + 1)) return false;
      skip_space();
      if (peek() == ']') return pos_++, true;
      if (peek() != ',') return fail("',' or ']' expected");
      pos_++;
    }
  }

  bool number() {
    if (peek() == '-') pos_++;
    // A leading zero ends the integer part. In 01 the number is just 0, and the 1 is left for the
    // caller to refuse.
    if (peek() == '0') {
      pos_++;
    } else if (!digits()) {
      return fail("value expected");
    }
    if (peek() == '.') {
      pos_++;
      if (!digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      pos_++;
      if (peek() == '+' || peek() == '-') pos_++;
      if (!digits()) return false;
    }
    return true;
  }

  // Four hex digits after "\u".
  bool hex4(unsigned *out) {
    unsigned v = 0;
    for (int i = 0; i < 4; i++, pos_++) {
      int c = peek();
      int d = c >= '0' && c <= '9' ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) return fail("bad \\u escape");
      v = v * 16 + static_cast<unsigned>(d);
    }
    *out = v;
    return true;
  }

  bool escape(std::string *out) {
    pos_++;  // the backslash
    int c = peek();
    // The cursor passes the letter before it is judged; the default case steps back so that the
    // error names the letter's own byte.
    pos_++;
    switch (c) {
      case '"': case '\\': case '/':
        if (out) out->push_back(static_cast<char>(c));
        return true;
      case 'b': case 'f': case 'n': case 'r': case 't':
        if (out) out->push_back(decoded_control(c));
        return true;
      case 'u': {
        unsigned unit = 0;
        if (!hex4(&unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("lone low surrogate");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          unsigned low = 0;
          if (peek() != '\\') return fail("lone high surrogate");
          pos_++;
          if (peek() != 'u') return fail("lone high surrogate");
          pos_++;
          if (!hex4(&low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return fail("lone high surrogate");
          // Example: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out) append_utf8(unit, out);
        return true;
      }
      default:
        pos_--;
        return fail("bad escape");
    }
  }

  // One UTF-8 sequence of a character outside ASCII: no overlong form, no
  // surrogate, nothing above U+10FFFF.
  bool utf8(std::string *out) {
    size_t start = pos_;
    unsigned lead = static_cast<unsigned>(peek());
    int extra = 0;
    unsigned min = 0, cp = 0;
    // C0 and C1 could only start overlong forms, and F5 upwards only values beyond U+10FFFF, so
    // they fall through to the lead byte error.
    if (lead >= 0xC2 && lead <= 0xDF) extra = 1, min = 0x80, cp = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) extra = 2, min = 0x800, cp = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) extra = 3, min = 0x10000, cp = lead & 0x07;
    else return fail("invalid UTF-8 lead byte");
    pos_++;
    for (int i = 0; i < extra; i++, pos_++) {
      int c = peek();
      // A text that ends inside the sequence gives -1 here and fails as well.
      if (c < 0x80 || c > 0xBF) return fail("invalid UTF-8 continuation");
      cp = (cp << 6) | (static_cast<unsigned>(c) & 0x3F);
    }
    // The lead byte alone does not settle the range: E0 80 80 decodes to 0, below its minimum
    // 0x800, and ED A0 80 decodes to the surrogate 0xD800. The cursor then returns to the lead
    // byte for the error.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      pos_ = start;
      return fail("invalid UTF-8 sequence");
    }
    if (out) out->append(s_, start, pos_ - start);
    return true;
  }

  // With a null out the string is checked but not stored; only object keys are collected, since
  // only they are compared.
  bool string(std::string *out) {
    pos_++;  // the opening quote
    while (true) {
      int c = peek();
      if (c < 0) return fail("unterminated string");
      if (c == '"') return pos_++, true;
      if (c < 0x20) return fail("control byte in a string");
      if (c == '\\') {
        if (!escape(out)) return false;
      } else if (c >= 0x80) {
        if (!utf8(out)) return false;
      } else {
        if (out) out->push_back(static_cast<char>(c));
        pos_++;
      }
    }
  }

  const std::string &s_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

bool valid(const std::string &text, std::string *error) {
  Checker checker(text);
  if (checker.document()) return true;
  if (error) *error = checker.error();
  return false;
}

}  // namespace json_strict
