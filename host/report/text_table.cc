// text_table.cc: a table of columns for the text report.
#include "host/report/text_table.h"

#include <algorithm>
#include <cassert>

#include "host/text/terminal_text.h"

namespace brindle {

void TextTable::add_row(std::vector<std::string> cells) {
  assert(cells.size() == columns_.size());
  rows_.push_back(std::move(cells));
}

std::string TextTable::render(size_t width) const {
  std::vector<size_t> widths, floors;
  size_t total = columns_.empty() ? 0 : columns_.size() - 1;
  for (size_t c = 0; c < columns_.size(); c++) {
    size_t header = display_width(columns_[c].header);
    size_t widest = header;
    for (const auto &row : rows_) widest = std::max(widest, display_width(row[c]));
    widths.push_back(widest);
    bool cuttable = !columns_[c].align_right && !columns_[c].whole;
    floors.push_back(cuttable ? std::max(header, kMinCut) : widest);
    total += widest;
  }
  // To fit a terminal: one column at a time off the widest that may give.
  while (width != 0 && total > width) {
    size_t pick = columns_.size();
    for (size_t c = 0; c < columns_.size(); c++) {
      if (widths[c] > floors[c] && (pick == columns_.size() || widths[c] > widths[pick])) pick = c;
    }
    if (pick == columns_.size()) break;  // nothing left to give
    widths[pick]--;
    total--;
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
