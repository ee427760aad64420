// text_table.h: a table of columns for the text reports, aligned by the
// columns characters take on a terminal rather than by bytes.
#ifndef BRINDLE_HOST_TEXT_TABLE_H
#define BRINDLE_HOST_TEXT_TABLE_H

#include <cstddef>
#include <string>
#include <vector>

namespace brindle {

struct TextColumn {
  std::string header;
  bool align_right = false;
  // Never cut, even to fit a terminal (a file:line, a number).
  bool whole = false;
};

class TextTable {
 public:
  explicit TextTable(std::vector<TextColumn> columns) : columns_(std::move(columns)) {}
  // One row; each cell is terminal-safe UTF-8 (see terminal_text.h), one
  // per column.
  void add_row(std::vector<std::string> cells);
  size_t row_count() const { return rows_.size(); }
  // The header, a rule and the rows, each line ending in a line break;
  // columns are separated by one space. With `width` 0 (a file, a pipe) a
  // column is as wide as its widest cell or header and nothing is cut.
  // Otherwise (a terminal `width` columns wide) the widest column that may
  // be cut gives up a column at a time, down to its header's width and no
  // fewer than kMinCut, until the lines fit; a cut cell ends in '~'.
  // Right-aligned columns (numbers) and whole ones are never cut.
  std::string render(size_t width = 0) const;

  static constexpr size_t kMinCut = 6;

 private:
  std::vector<TextColumn> columns_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace brindle

#endif
