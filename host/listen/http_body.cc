// http_body.cc: the log lines of a request body, in the classic form.
#include "host/listen/http_body.h"

#include <cstring>

#include "host/listen/datagram.h"

namespace brindle {

namespace {

// "MM/DD/YYYY - HH:MM:SS.mmm - ": 'd' for a digit, anything else itself.
constexpr char kNewerPrefix[] = "dd/dd/dddd - dd:dd:dd.ddd - ";
// 28 characters, without the terminating NUL.
constexpr size_t kNewerLength = sizeof kNewerPrefix - 1;
constexpr size_t kDateAndTime = 21;  // "MM/DD/YYYY - HH:MM:SS"

// Checks the shape only: "99/99/9999" passes as a date.
bool newer_form(const char *line, size_t length) {
  if (length < kNewerLength) return false;
  for (size_t i = 0; i < kNewerLength; i++) {
    char c = line[i];
    bool ok = kNewerPrefix[i] == 'd' ? c >= '0' && c <= '9' : c == kNewerPrefix[i];
    if (!ok) return false;
  }
  return true;
}

}  // namespace

void read_http_body(const char *body, size_t size, HttpBodyLines *out) {
  size_t at = 0;
  while (at < size) {
    const char *line = body + at;
    const void *newline = std::memchr(line, '\n', size - at);
    size_t length = newline != nullptr
                        ? static_cast<size_t>(static_cast<const char *>(newline) - line)
                        : size - at;
    // Steps over the newline too, if there was one, so `at` lands on the next line or on `size`.
    at += length + (newline != nullptr ? 1 : 0);
    // The one extra byte is for the newline added below: 65535 characters are kept, 65536 are not.
    if (length + 1 > kMaxDatagram) {
      out->too_large++;
      continue;
    }
    // Readers of log text stop at a NUL, as a datagram's text does, so such a line is dropped
    // whole.
    if (std::memchr(line, '\0', length) != nullptr) {
      out->not_log_text++;
      continue;
    }
    if (length >= 2 && line[0] == 'L' && line[1] == ' ') {
      out->text.append(line, length);
    } else if (newer_form(line, length)) {
      out->text += "L ";
      // The 28-character prefix becomes 25: "L ", 21 of date and time, and ": ". A converted line
      // is therefore three bytes shorter and stays within the limit.
      out->text.append(line, kDateAndTime);
      out->text += ": ";
      out->text.append(line + kNewerLength, length - kNewerLength);
    } else {
      out->not_log_text++;
      continue;
    }
    // Added for a last line without a newline too, so the text always ends in a whole line.
    out->text += '\n';
  }
}

bool valid_http_source(const std::string &name) {
  if (name.empty() || name.size() > 32) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace brindle
