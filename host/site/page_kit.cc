// page_kit.cc: the numbers as pages show them, the splicing of a table's
// parts and the partials a page reaches.
#include "host/site/page_kit.h"

#include <cmath>

#include "host/report/tree_text.h"
#include "host/text/text_format.h"

namespace brindle {

void merge(mstch::map *into, mstch::map from) {
  // An existing key is overwritten, so of two merges with the same key the later one wins.
  for (auto &entry : from) (*into)[entry.first] = std::move(entry.second);
}

std::string shown_time(gint32 calendar_time) {
  // Zero and negative times never reach the formatter; they give "-", as does a time that formats
  // to nothing.
  std::string text =
      calendar_time > 0 ? strftime_local(calendar_time, "%Y-%m-%d %H:%M %Z") : std::string();
  return text.empty() ? "-" : text;
}

std::string grouped(gint64 value) {
  // Through unsigned, so the most negative value has a magnitude too.
  guint64 magnitude = value < 0 ? 0 - static_cast<guint64>(value) : static_cast<guint64>(value);
  std::string digits = std::to_string(magnitude);
  if (magnitude >= 10000) {
    // Commas go in from the right, so the positions still to come don't shift: "1234567" becomes
    // "1234,567", then "1,234,567".
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  }
  return value < 0 ? "-" + digits : digits;
}

std::string shown_double(double value, int digits) {
  if (!std::isfinite(value)) return "-";
  return format_text("%.*f", digits, value);
}

std::string exact_double(double value) {
  if (!std::isfinite(value)) return "";
  // 17 significant digits are enough to read back the very same double.
  return format_text("%.17g", value);
}

std::string shown_skill(bool has, double value) { return has ? shown_double(value, 1) : "-"; }

std::string rows_marker(size_t table) { return format_text("\x02rows %zu\x03", table); }

std::string splice_rows(std::string text, const std::vector<std::vector<std::string> *> &rows) {
  size_t size = text.size();
  for (const std::vector<std::string> *parts : rows) {
    for (const std::string &part : *parts) size += part.size();
  }
  std::string page;
  page.reserve(size);
  size_t at = 0;
  while (at < text.size()) {
    size_t mark = text.find('\x02', at);
    if (mark == std::string::npos) break;
    size_t end = text.find('\x03', mark);
    // rows.size() stands for "no table matched", also when no \x03 follows.
    size_t table = rows.size();
    for (size_t i = 0; i < rows.size() && end != std::string::npos; i++) {
      // The closing \x03 is part of the comparison, so table 1 is not taken for table 12.
      if (text.compare(mark, end + 1 - mark, rows_marker(i)) == 0) table = i;
    }
    if (table == rows.size()) {  // not a marker: the byte as it stands
      page.append(text, at, mark + 1 - at);
      // Only the one byte is passed over, so a real marker right after a stray \x02 is still
      // found.
      at = mark + 1;
      continue;
    }
    page.append(text, at, mark - at);
    for (const std::string &part : *rows[table]) page += part;
    at = end + 1;
  }
  page.append(text, at, std::string::npos);
  // The page has its own copy by now; swapping with empty objects gives the memory back, which
  // clear() need not do.
  std::string().swap(text);
  for (std::vector<std::string> *parts : rows) std::vector<std::string>().swap(*parts);
  return page;
}

std::map<std::string, std::string> partials_used(
    const std::string &text, const std::map<std::string, std::string> &partials) {
  std::map<std::string, std::string> used;
  std::vector<const std::string *> pending = {&text};
  while (!pending.empty()) {
    const std::string *scanned = pending.back();
    pending.pop_back();
    for (const auto &partial : partials) {
      // A partial already in `used` is not scanned again, so partials that name themselves or each
      // other cannot loop forever.
      if (used.count(partial.first) == 0 && scanned->find(partial.first) != std::string::npos) {
        used.insert(partial);
        pending.push_back(&partial.second);
      }
    }
  }
  return used;
}

}  // namespace brindle
