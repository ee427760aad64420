// utf8.cc: byte-level UTF-8 validation shared by the report writers.
#include "host/text/utf8.h"

namespace brindle {

// The lead byte fixes the length and the smallest value allowed, then continuation bytes add six
// bits each. The replacing loop advances by the returned length, or by one byte after a 0, so it
// always ends. On 0, *code_point is left unwritten.
size_t utf8_sequence_length(const unsigned char *text, size_t left, gunichar *code_point) {
  if (left == 0) return 0;
  unsigned char lead = text[0];
  size_t length;
  gunichar value;
  gunichar least;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  // Must precede the loop, which reads up to text[length - 1].
  if (left < length) return 0;
  for (size_t i = 1; i < length; i++) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (text[i] & 0x3Fu);
  }
  // E0 80 AF decodes to 0x2F, below the least 0x800, so it is overlong; ED A0 80 gives 0xD800, a
  // surrogate.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code_point = value;
  return length;
}

std::string to_valid_utf8(const char *text, size_t length) {
  std::string out;
  if (text == nullptr) return out;
  out.reserve(length);
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  size_t i = 0;
  while (i < length) {
    gunichar code_point;
    size_t n = utf8_sequence_length(bytes + i, length - i, &code_point);
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      i++;
    } else {
      out.append(text + i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace brindle
