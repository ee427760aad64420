// file_counter.cc: counting one read file's lines.
#include "host/check/file_counter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace brindle {

namespace {

// Tallies one file while it is being read. Each piece goes through line, which counts it under its
// event code or, if it was not recognised, under the shape that line_shape gives it; converted
// times go through time. finish then copies the tallies into a FileCheck and changes nothing in
// the counter.
constexpr size_t kTimePrefix = 25;
constexpr size_t kShapeBytes = 80;

bool ends_line(char c) { return c == '\0' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string line_shape(const char *line, bool continuation) {
  if (continuation) return "(the rest of a line longer than 511 bytes)";
  // Every byte of the prefix is checked first, so the pointer set to line + kTimePrefix cannot
  // pass the end of the string.
  for (size_t i = 0; i < kTimePrefix; i++) {
    if (ends_line(line[i])) return "(no time prefix)";
  }
  if (line[0] != 'L' || line[1] != ' ') return "(no time prefix)";
  const char *p = line + kTimePrefix;
  std::string shape;
  while (*p == ' ') p++;
  if (*p == '"') {
    shape = "\"...\"";
    for (p++; !ends_line(*p) && *p != '"'; p++) {
    }
    if (*p == '"') p++;
  }
  bool space = !shape.empty();
  for (; !ends_line(*p) && *p != '"' && !is_digit(*p) && shape.size() < kShapeBytes; p++) {
    if (*p == ' ' || *p == '\t') {
      space = !shape.empty();
      continue;
    }
    if (space) shape += ' ';
    space = false;
    shape += *p;
  }
  // A space and a letter can go in together: at 79 bytes they make 81, which is cut to 80 here.
  if (shape.size() > kShapeBytes) shape.resize(kShapeBytes);
  return shape.empty() ? "(nothing before the first quote or digit)" : shape;
}

void FileCounter::line(const gchar *line, const ParsedEvent *event, int result) {
  lines_++;
  size_t length = std::strlen(line);
  bool continuation = continuing_;
  if (continuation && !in_long_line_) {
    long_lines_++;
    in_long_line_ = true;
  }
  // A full piece without a newline makes the next call a continuation, and the long line is
  // counted there: 1200 bytes come as 511, 511 and 178, adding three to lines_ and one to
  // long_lines_.
  continuing_ = length == kLinePiece && line[length - 1] != '\n';
  if (!continuing_) in_long_line_ = false;
  if (result != 0 && event->code != EVENT_NONE) {
    recognised_++;
    if (event->code >= 0 && static_cast<size_t>(event->code) < code_counts_.size()) {
      code_counts_[static_cast<size_t>(event->code)]++;
    } else {
      other_codes_[event->code]++;
    }
    return;
  }
  unrecognised_++;
  std::string shape = line_shape(line, continuation);
  auto found = shapes_.find(shape);
  if (found == shapes_.end()) {
    LineShape &added = shapes_[shape];
    added.shape = shape;
    added.count = 1;
    added.example_line = lines_;
  } else {
    found->second.count++;
  }
}

// Each time is compared with the one before it, not with the latest so far: 100, 90, 95, 80 gives
// two steps back, the largest 15.
void FileCounter::time(gint32 seconds) {
  if (!has_time_) {
    has_time_ = true;
    first_time_ = seconds;
  } else if (seconds < last_time_) {
    backwards_++;
    gint64 step = static_cast<gint64>(last_time_) - seconds;
    if (step > largest_step_back_) largest_step_back_ = step;
  }
  last_time_ = seconds;
}

void FileCounter::finish(FileCheck *out) const {
  out->lines = lines_;
  out->long_lines = long_lines_;
  out->recognised = recognised_;
  out->unrecognised = unrecognised_;
  // Codes 0 to 255 are in the array and all others in this map, so adding the array's entries
  // overwrites none.
  out->codes = other_codes_;
  for (size_t code = 0; code < code_counts_.size(); code++) {
    if (code_counts_[code] != 0) out->codes[static_cast<gint32>(code)] = code_counts_[code];
  }
  std::vector<LineShape> shapes;
  shapes.reserve(shapes_.size());
  for (const auto &entry : shapes_) shapes.push_back(entry.second);
  // The hash map has no fixed order. example_line differs for each shape, so ties sort the same
  // way each time and the cut to ten is repeatable.
  std::sort(shapes.begin(), shapes.end(), [](const LineShape &a, const LineShape &b) {
    return a.count != b.count ? a.count > b.count : a.example_line < b.example_line;
  });
  if (shapes.size() > 10) shapes.resize(10);
  out->shapes = shapes;
  out->has_time = has_time_;
  out->first_time = first_time_;
  out->last_time = last_time_;
  out->clock_backwards = backwards_;
  out->largest_step_back = largest_step_back_;
  out->dialect_rules = dialect_rules_;
  out->standard_format_lines = standard_format_lines_;
}

}  // namespace brindle
