// format_text.cc: printf-style formatting into a std::string.
#include "host/platform/format_text.h"

namespace brindle {

// Lets GLib allocate as much as the text needs, then copies it into a std::string; format_text
// hands its arguments on to this function.
std::string format_text_v(const char *format, va_list args) {
  gchar *text = g_strdup_vprintf(format, args);
  std::string out = text;
  g_free(text);
  return out;
}

std::string format_text(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = format_text_v(format, args);
  va_end(args);
  return out;
}

}  // namespace brindle
