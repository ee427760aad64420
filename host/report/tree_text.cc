// tree_text.cc: local times for the renderers.
#include "host/report/tree_text.h"

#include <ctime>

namespace brindle {

// Turns calendar times into local text, where a failed conversion travels up as an empty string
// and local_time() shows it as "-".
std::string strftime_local(std::time_t t, const char *pattern) {
  struct tm local;
  char buffer[64];
  // strftime also returns 0 when the text and its terminator do not fit the 64 bytes.
  if (localtime_r(&t, &local) == nullptr ||
      std::strftime(buffer, sizeof buffer, pattern, &local) == 0) {
    return "";
  }
  return buffer;
}

std::string local_time(gint32 calendar_time) {
  std::string text = calendar_time > 0 ? strftime_local(calendar_time, "%Y-%m-%d %H:%M") : "";
  return text.empty() ? "-" : text;
}

}  // namespace brindle
