// html_text.cc: visible, escaped log text for the site's pages.
#include "host/site/html_text.h"

#include <cstring>

#include "host/text/utf8.h"

namespace brindle {

// Prepares log text for a page in two steps: visible_text repairs the UTF-8 and then replaces
// control bytes, and html_escape replaces markup characters in the result. Both leave bytes of
// 0x80 and above in the repaired text alone, so multi-byte characters stay whole.
std::string visible_text(const char *text, size_t length) {
  std::string valid = to_valid_utf8(text, length);
  std::string out;
  out.reserve(valid.size());
  for (char c : valid) {
    // Where char is signed, a byte such as 0xC3 would be negative and count as below 0x20.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) {
      // U+2400 + byte: E2 90 80..9F.
      out += "\xE2\x90";
      // A tab, 0x09, becomes E2 90 89, which is U+2409.
      out += static_cast<char>(0x80 + byte);
    } else if (byte == 0x7F) {
      out += "\xE2\x90\xA1";  // U+2421 SYMBOL FOR DELETE
    } else {
      out += c;
    }
  }
  return out;
}

std::string visible_text(const char *text) {
  return text == nullptr ? std::string() : visible_text(text, std::strlen(text));
}

// A single pass over the input, so the & of an inserted reference is not escaped again. Calling it
// twice would do that.
std::string html_escape(const std::string &text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c; break;
    }
  }
  return out;
}

}  // namespace brindle
