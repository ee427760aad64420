// text_table.h: a table of columns for the text report, aligned by the
// columns characters take on a terminal rather than by bytes.
#ifndef BRINDLE_HOST_TEXT_TABLE_H
#define BRINDLE_HOST_TEXT_TABLE_H

#include <cstddef>
#include <string>
#include <vector>

namespace brindle {

struct TextColumn {
  std::string header;
  bool align_right;
  // Widest the column may grow; longer cells are cut (with a '~').
  size_t max_width;
};

class TextTable {
 public:
  explicit TextTable(std::vector<TextColumn> columns) : columns_(std::move(columns)) {}
  // One row; each cell is terminal-safe UTF-8 (see terminal_text.h), one
  // per column.
  void add_row(std::vector<std::string> cells);
  size_t row_count() const { return rows_.size(); }
  // The header, a rule and the rows, each line ending in a line break; a
  // column is as wide as its widest cell or header, up to its max_width,
  // and columns are separated by one space.
  std::string render() const;

 private:
  std::vector<TextColumn> columns_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace brindle

#endif
