// check_text.cc: brindle check's report as text.
#include "host/check/check_text.h"

#include <ctime>
#include <map>

#include "host/report/event_names.h"
#include "host/report/terminal_text.h"
#include "host/report/text_table.h"

namespace brindle {

namespace {

std::string safe(const std::string &text) { return terminal_safe(text.data(), text.size()); }

std::string count(guint64 n) { return std::to_string(n); }

std::string times(guint64 n, const char *noun) {
  return count(n) + " " + noun + (n == 1 ? "" : "s");
}

// Every line of `text` moved right by `margin`.
std::string indented(const std::string &text, const std::string &margin) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    out += margin + text.substr(start, end - start);
    start = end;
  }
  return out;
}

std::string local_time(gint32 seconds) {
  std::time_t t = seconds;
  struct tm local;
  char text[32] = "?";
  if (localtime_r(&t, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

void totals(std::string *out, const CheckReport &report) {
  *out += "brindle check: " + safe(report.log_dir) + '\n';
  std::string summary = "  files read  " + count(report.files_read()) + ", skipped " +
                        count(report.files_skipped()) + "; lines " + count(report.lines()) +
                        ", recognised " + count(report.recognised()) + '\n';
  *out += summary;
}

void file_lines(std::string *out, const CheckReport &report) {
  *out += "\nFiles\n";
  if (report.files.empty()) {
    *out += "  (none)\n";
    return;
  }
  TextTable table({{"File", false, 24},
                   {"Read", false, 13},
                   {"Lines", true, 9},
                   {"Recognised", true, 10},
                   {"Unrecognised", true, 12},
                   {"Long", true, 6},
                   {"Back", true, 6}});
  for (const FileCheck &file : report.files) {
    if (!file.accepted) {
      table.add_row({safe(file.name), skip_reason_name(file.reason), "", "", "", "", ""});
      continue;
    }
    table.add_row({safe(file.name), "yes", count(file.lines), count(file.recognised),
                   count(file.unrecognised), count(file.long_lines), count(file.clock_backwards)});
  }
  *out += table.render();
}

void passed_over(std::string *out, const CheckReport &report) {
  if (report.passed_over.empty()) return;
  *out += "\nPassed over before opening\n";
  for (const PassedOver &entry : report.passed_over) {
    *out += "  " + safe(entry.name) + ": " + pass_reason_name(entry.reason);
    if (!entry.detail.empty()) *out += " (" + safe(entry.detail) + ")";
    *out += '\n';
  }
}

void skipped(std::string *out, const CheckReport &report) {
  bool any = false;
  for (const FileCheck &file : report.files) {
    if (file.accepted) continue;
    if (!any) *out += "\nSkipped files\n";
    any = true;
    *out += "  " + safe(file.name) + ": " + skip_reason_name(file.reason);
    if (!file.detail.empty()) *out += ": " + safe(file.detail);
    *out += '\n';
    if (!file.hint.empty()) *out += "    hint: " + safe(file.hint) + '\n';
  }
}

void unrecognised(std::string *out, const CheckReport &report) {
  bool any = false;
  for (const FileCheck &file : report.files) {
    if (!file.accepted || file.unrecognised == 0) continue;
    if (!any) *out += "\nUnrecognised lines (the most frequent shapes)\n";
    any = true;
    *out += "  " + safe(file.name) + ": " + count(file.unrecognised) + " of " + count(file.lines) +
            " lines\n";
    TextTable table({{"Count", true, 12}, {"Line", true, 10}, {"Shape", false, 80}});
    for (const LineShape &shape : file.shapes) {
      table.add_row({count(shape.count), count(shape.example_line), safe(shape.shape)});
    }
    *out += indented(table.render(), "    ");
  }
}

void codes(std::string *out, const CheckReport &report) {
  std::map<gint32, guint64> all;
  for (const FileCheck &file : report.files) {
    for (const auto &code : file.codes) all[code.first] += code.second;
  }
  if (all.empty()) return;
  *out += "\nRecognised lines by event code, all files\n";
  TextTable table({{"Code", true, 6}, {"Name", false, 24}, {"Lines", true, 12}});
  for (const auto &code : all) {
    const char *name = event_code_name(code.first);
    table.add_row({std::to_string(code.first), name != nullptr ? name : "?", count(code.second)});
  }
  *out += table.render();
}

void hints(std::string *out, const CheckReport &report) {
  if (report.hints.empty()) return;
  *out += "\nHints\n";
  for (const std::string &hint : report.hints) *out += "  " + safe(hint) + '\n';
}

void dialect_rules(std::string *out, const CheckReport &report) {
  std::map<std::string, guint64> all = report.dialect_rules();
  if (all.empty()) return;
  *out += "\nClassified again by log_dialect = source, all files\n";
  TextTable table({{"Rule", false, 24}, {"Lines", true, 12}});
  for (const auto &rule : all) table.add_row({rule.first, count(rule.second)});
  *out += table.render();
}

void clock(std::string *out, const CheckReport &report) {
  bool any = false;
  for (const FileCheck &file : report.files) {
    if (!file.accepted || (file.clock_backwards == 0 && file.long_lines == 0)) continue;
    if (!any) *out += "\nClock and long lines\n";
    any = true;
    *out += "  " + safe(file.name) + ":";
    if (file.has_time) {
      *out += " times " + local_time(file.first_time) + " to " + local_time(file.last_time);
    }
    *out += '\n';
    if (file.clock_backwards != 0) {
      *out += "    the time went back " + times(file.clock_backwards, "time") + ", at most " +
              std::to_string(file.largest_step_back) + " s\n";
    }
    if (file.long_lines != 0) {
      *out += "    " + times(file.long_lines, "line") +
              " longer than 511 bytes, each read as several lines\n";
    }
  }
}

}  // namespace

std::string render_check_text(const CheckReport &report) {
  std::string out;
  totals(&out, report);
  hints(&out, report);
  file_lines(&out, report);
  passed_over(&out, report);
  skipped(&out, report);
  unrecognised(&out, report);
  clock(&out, report);
  codes(&out, report);
  dialect_rules(&out, report);
  return out;
}

}  // namespace brindle
