// progress_text.h: the figures of a run in progress and the line that shows
// them on standard error.
#ifndef BRINDLE_HOST_PROGRESS_TEXT_H
#define BRINDLE_HOST_PROGRESS_TEXT_H

#include <glib.h>

#include <cstddef>
#include <string>

namespace brindle {

struct ProgressFigures {
  size_t files_done = 0;
  size_t files_total = 0;
  guint64 bytes_done = 0;
  guint64 bytes_total = 0;
  bool lines_known = false;  // false: no line count, so no lines per second
  guint64 lines = 0;
  double seconds = 0.0;  // since the run began
};

// "2 of 4 files, 1.5 of 3.0 MiB (50 %), 87000 lines/s, 0:01 left".
// Sizes are in the unit that suits the total (B, KiB, MiB, GiB) with one
// decimal; the percentage is rounded down and left out for an empty total;
// lines per second and the time left (from the bytes per second so far) are
// left out while they cannot be told.
std::string progress_text(const ProgressFigures &figures);

}  // namespace brindle

#endif
