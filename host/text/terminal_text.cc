// terminal_text.cc: log text made safe for a terminal, and its width there.
#include "host/text/terminal_text.h"

#include <glib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "host/text/utf8.h"

namespace brindle {

namespace {

void append_escape(std::string *out, const char *format, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, format, value);
  out->append(buffer);
}

size_t char_width(gunichar c) {
  if (g_unichar_iszerowidth(c)) return 0;
  return g_unichar_iswide(c) ? 2 : 1;
}

}  // namespace

std::string terminal_safe(const char *text, size_t length) {
  if (text == nullptr) return "(null)";
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  std::string out;
  out.reserve(length);
  size_t i = 0;
  while (i < length) {
    gunichar c = 0;
    size_t n = utf8_sequence_length(bytes + i, length - i, &c);
    // A byte that starts no valid sequence is escaped alone, so decoding resumes at the very next
    // byte.
    if (n == 0 || c < 0x20 || c == 0x7F) {
      append_escape(&out, "\\x%02x", bytes[i]);
      i++;
    } else if (c >= 0x80 && c <= 0x9F) {
      append_escape(&out, "\\u%04x", c);
      i += n;
    } else {
      out.append(text + i, n);
      i += n;
    }
  }
  return out;
}

std::string terminal_safe(const char *text) {
  // Null must be caught before the length is taken; the other overload then turns it into
  // "(null)".
  return terminal_safe(text, text == nullptr ? 0 : std::char_traits<char>::length(text));
}

size_t display_width(const std::string &text) {
  size_t width = 0;
  const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    gunichar c = 0;
    size_t n = utf8_sequence_length(bytes + i, text.size() - i, &c);
    // An undecodable byte counts as one column, and the step of one keeps the loop moving.
    if (n == 0) n = 1, c = '?';
    width += char_width(c);
    i += n;
  }
  return width;
}

std::string fit_columns(const std::string &text, size_t width, bool align_right) {
  std::string body = text;
  size_t used = display_width(text);
  if (used > width) {
    // Keep whole characters while one column stays free for the marker.
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    body.clear();
    used = 0;
    size_t i = 0;
    while (i < text.size() && width > 0) {
      gunichar c = 0;
      size_t n = utf8_sequence_length(bytes + i, text.size() - i, &c);
      if (n == 0) n = 1, c = '?';
      size_t w = char_width(c);
      // With width 4, "abcdef" becomes "abc~". Three double-width characters keep only the first
      // (2 + 2 > 3), giving 3 columns with the marker and one space of padding. A zero-width mark
      // after the last kept character still fits.
      if (used + w > width - 1) break;
      body.append(text, i, n);
      used += w;
      i += n;
    }
    if (width > 0) body += '~', used++;
  }
  // Here used never exceeds width, even at width 0, so the unsigned subtraction cannot wrap.
  std::string padding(width - used, ' ');
  return align_right ? padding + body : body + padding;
}

size_t terminal_columns(int fd) {
  if (isatty(fd) == 0) return 0;
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace brindle
