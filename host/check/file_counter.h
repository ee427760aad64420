// file_counter.h: one read file's lines as the run hands them to the
// parser: how many, how many were too long for one read, which event codes
// they got, the shapes of those it did not understand, and the clock.
#ifndef BRINDLE_HOST_FILE_COUNTER_H
#define BRINDLE_HOST_FILE_COUNTER_H

#include <glib.h>

#include <array>
#include <string>
#include <unordered_map>

#include "host/check/check_report.h"
#include "parsed_event.h"

namespace brindle {

// The engine reads a line in pieces of at most this many bytes.
constexpr size_t kLinePiece = 511;

// The shape of an unrecognised line: after the 25-byte time prefix, the
// words up to the first quote or digit, spaces run together; a leading
// quoted text (a player, usually) stands as "..." so the verb after it
// shows. "(no time prefix)" for a line without one, and a fixed text for
// the rest of a line longer than one read (`continuation`). At most 80
// bytes, raw.
std::string line_shape(const char *line, bool continuation);

class FileCounter {
 public:
  FileCounter() { code_counts_.fill(0); }

  // One piece read by the run and what parse_line made of it.
  void line(const gchar *line, const ParsedEvent *event, int result);
  // A time the run converted (parse_timestamp succeeded).
  void time(gint32 seconds);
  // The last line was classified again by the dialect rule `name`.
  void dialect_rule(const char *name) { dialect_rules_[name]++; }
  // The last line looks like the standard server log format.
  void standard_format_line() { standard_format_lines_++; }
  // Writes the counts into *out; the ten most frequent shapes, ties by
  // their first line.
  void finish(FileCheck *out) const;

 private:
  guint64 lines_ = 0, long_lines_ = 0, recognised_ = 0, unrecognised_ = 0;
  bool continuing_ = false;  // the last piece did not end its line
  bool in_long_line_ = false;
  std::array<guint64, 256> code_counts_;
  std::map<gint32, guint64> other_codes_;
  std::unordered_map<std::string, LineShape> shapes_;
  bool has_time_ = false;
  gint32 first_time_ = 0, last_time_ = 0;
  guint64 backwards_ = 0;
  gint64 largest_step_back_ = 0;
  std::map<std::string, guint64> dialect_rules_;
  guint64 standard_format_lines_ = 0;
};

}  // namespace brindle

#endif
