// progress_text_test.cc: the progress line's text for the figures of a run.
#include "host/progress/progress_text.h"

#include <gtest/gtest.h>

namespace {

using brindle::ProgressFigures;

ProgressFigures figures(size_t files_done, size_t files_total, guint64 bytes_done,
                        guint64 bytes_total, bool lines_known, guint64 lines, double seconds) {
  ProgressFigures f;
  f.files_done = files_done;
  f.files_total = files_total;
  f.bytes_done = bytes_done;
  f.bytes_total = bytes_total;
  f.lines_known = lines_known;
  f.lines = lines;
  f.seconds = seconds;
  return f;
}

TEST(ProgressText, ShowsFilesBytesRateAndTimeLeft) {
  const guint64 mib = 1 << 20;
  struct Case {
    ProgressFigures figures;
    const char *text;
  };
  const Case cases[] = {
      {figures(2, 4, 3 * mib / 2, 3 * mib, true, 87000, 1.0),
       "2 of 4 files, 1.5 of 3.0 MiB (50 %), 87000 lines/s, 0:01 left"},
      // Rounded down, so 100 % means all; the time left is rounded up.
      {figures(0, 1, 999, 1000, true, 10, 4.0),
       "0 of 1 files, 999 of 1000 B (99 %), 2 lines/s, 0:01 left"},
      {figures(3, 3, 3 * mib, 3 * mib, true, 5, 2.0),
       "3 of 3 files, 3.0 of 3.0 MiB (100 %), 2 lines/s, 0:00 left"},
      // Hours, and the unit of the total for both figures.
      {figures(1, 300, 1 << 30, 20 * (guint64(1) << 30), false, 0, 600.0),
       "1 of 300 files, 1.0 of 20.0 GiB (5 %), 3:10:00 left"},
      {figures(0, 2, 512, 4096, true, 0, 0.5),
       "0 of 2 files, 0.5 of 4.0 KiB (12 %), 0 lines/s, 0:04 left"},
      // Nothing read yet: no time left; nothing to read: no percentage.
      {figures(0, 2, 0, 4096, true, 0, 0.5), "0 of 2 files, 0.0 of 4.0 KiB (0 %), 0 lines/s"},
      {figures(0, 0, 0, 0, true, 0, 0.5), "0 of 0 files, 0 of 0 B, 0 lines/s"},
      // No time yet: no rates.
      {figures(1, 2, 10, 20, true, 10, 0.0), "1 of 2 files, 10 of 20 B (50 %)"},
      // A rate too slow for a year is not shown as a time.
      {figures(0, 1, 1, G_MAXUINT64, true, 1, 1.0),
       "0 of 1 files, 0.0 of 17179869184.0 GiB (0 %), 1 lines/s"},
  };
  for (const Case &c : cases) EXPECT_EQ(brindle::progress_text(c.figures), c.text);
}

}  // namespace
