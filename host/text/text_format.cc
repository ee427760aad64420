// text_format.cc: printf into a std::string.
#include "host/text/text_format.h"

#include <cstdarg>

namespace brindle {

std::string format_text(const char *pattern, ...) {
  va_list args;
  va_start(args, pattern);
  gchar *text = g_strdup_vprintf(pattern, args);
  va_end(args);
  std::string out = text;
  g_free(text);
  return out;
}

}  // namespace brindle
