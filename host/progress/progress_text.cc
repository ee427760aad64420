// progress_text.cc: the progress line's text.
#include "host/progress/progress_text.h"

#include <cmath>

#include "host/text/text_format.h"

namespace brindle {

namespace {

// Builds the line from left to right: files, bytes, then percentage, line rate and time left, the
// last three appended only when their inputs allow it. One unit is picked from the total, so both
// byte figures share it. Everything comes from the figures passed in; nothing is kept between
// calls.
struct Unit {
  const char *name;
  double size;
};

Unit unit_for(guint64 total) {
  if (total >= (G_GUINT64_CONSTANT(1) << 30)) return {"GiB", 1073741824.0};
  if (total >= (G_GUINT64_CONSTANT(1) << 20)) return {"MiB", 1048576.0};
  if (total >= 1024) return {"KiB", 1024.0};
  return {"B", 1.0};
}

// "1:05" or "2:03:09"; seconds are at most a year here.
std::string clock_text(guint64 seconds) {
  // 11400 seconds give 3 hours, 190 % 60 = 10 minutes and 0 seconds: "3:10:00".
  guint64 hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
  if (hours == 0) return format_text("%" G_GUINT64_FORMAT ":%02u", minutes, unsigned(rest));
  return format_text("%" G_GUINT64_FORMAT ":%02u:%02u", hours, unsigned(minutes), unsigned(rest));
}

}  // namespace

std::string progress_text(const ProgressFigures &f) {
  Unit unit = unit_for(f.bytes_total);
  std::string text = format_text("%zu of %zu files, ", f.files_done, f.files_total);
  if (unit.size == 1.0) {
    text += format_text("%" G_GUINT64_FORMAT " of %" G_GUINT64_FORMAT " B", f.bytes_done,
                        f.bytes_total);
  } else {
    text += format_text("%.1f of %.1f %s", static_cast<double>(f.bytes_done) / unit.size,
                        static_cast<double>(f.bytes_total) / unit.size, unit.name);
  }
  if (f.bytes_total > 0) {
    guint64 done = f.bytes_done < f.bytes_total ? f.bytes_done : f.bytes_total;
    // From 0 to 100, so the conversion is in range.
    auto percent = static_cast<unsigned>(
        std::floor(static_cast<double>(done) / static_cast<double>(f.bytes_total) * 100.0));
    text += format_text(" (%u %%)", percent);
  }
  // Negated so that NaN returns here too, before anything divides by the seconds.
  if (!(f.seconds > 0.0)) return text;
  if (f.lines_known) {
    double per_second = std::floor(static_cast<double>(f.lines) / f.seconds);
    if (per_second < 1e15) text += format_text(", %.0f lines/s", per_second);
  }
  if (f.bytes_done > 0 && f.bytes_done <= f.bytes_total) {
    // 512 of 4096 bytes after 0.5 s leave 3584 * 0.5 / 512 = 3.5 s, shown as 0:04.
    double left = static_cast<double>(f.bytes_total - f.bytes_done) * f.seconds /
                  static_cast<double>(f.bytes_done);
    // The bound also keeps the conversion to guint64 in range when very little has been read.
    if (left < 366.0 * 86400.0) {
      text += ", " + clock_text(static_cast<guint64>(std::ceil(left))) + " left";
    }
  }
  return text;
}

}  // namespace brindle
