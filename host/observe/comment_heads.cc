// comment_heads.cc: the first timed line after a file's comments.
#include "host/observe/comment_heads.h"

#include <glib.h>

#include <cstdio>

namespace brindle {

// Pairs the opening comment line of each log with the first later line that does not begin with
// '#', and hands both to the dialect. Paths that are not regular files or do not open are passed
// over; a file of comments alone notes nothing.
void note_comment_heads(const std::vector<std::string> &paths, LogDialect *dialect) {
  char line[512];
  for (const std::string &path : paths) {
    if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) continue;
    FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr) continue;
    if (std::fgets(line, sizeof line, file) != nullptr &&
        without_byte_order_mark(line)[0] == '#') {
      // Copied because the next fgets overwrites the buffer.
      std::string first = without_byte_order_mark(line);
      while (std::fgets(line, sizeof line, file) != nullptr) {
        const char *read = without_byte_order_mark(line);
        if (read[0] == '#') continue;
        dialect->note_comment_head(first, read);
        break;
      }
    }
    std::fclose(file);
  }
}

}  // namespace brindle
