// tree_text.cc: formatted text and local times for the renderers.
#include "host/report/tree_text.h"

#include <cstdarg>
#include <ctime>

namespace brindle {

std::string format(const char *pattern, ...) {
  va_list args;
  va_start(args, pattern);
  gchar *text = g_strdup_vprintf(pattern, args);
  va_end(args);
  std::string out = text;
  g_free(text);
  return out;
}

std::string local_time(gint32 calendar_time) {
  if (calendar_time <= 0) return "-";
  std::time_t t = calendar_time;
  struct tm local;
  if (localtime_r(&t, &local) == nullptr) return "-";
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local);
  return buffer;
}

}  // namespace brindle
