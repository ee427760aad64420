// text_table.cc: a table of columns for the text report.
#include "host/report/text_table.h"

#include <algorithm>
#include <cassert>

#include "host/report/terminal_text.h"

namespace brindle {

void TextTable::add_row(std::vector<std::string> cells) {
  assert(cells.size() == columns_.size());
  rows_.push_back(std::move(cells));
}

std::string TextTable::render() const {
  std::vector<size_t> widths;
  for (size_t c = 0; c < columns_.size(); c++) {
    size_t width = display_width(columns_[c].header);
    for (const auto &row : rows_) width = std::max(width, display_width(row[c]));
    widths.push_back(std::min(width, columns_[c].max_width));
  }
  auto line = [&](auto cell_of) {
    std::string text;
    for (size_t c = 0; c < columns_.size(); c++) {
      if (c > 0) text += ' ';
      text += fit_columns(cell_of(c), widths[c], columns_[c].align_right);
    }
    // Trailing blanks of a left-aligned last column carry nothing.
    text.erase(text.find_last_not_of(' ') + 1);
    return text + '\n';
  };
  std::string out = line([&](size_t c) { return columns_[c].header; });
  out += line([&](size_t c) { return std::string(widths[c], '-'); });
  for (const auto &row : rows_) out += line([&](size_t c) { return row[c]; });
  return out;
}

}  // namespace brindle
