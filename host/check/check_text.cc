// check_text.cc: brindle check's report as text.
#include "host/check/check_text.h"

#include <ctime>
#include <map>

#include "host/report/event_names.h"
#include "host/report/run_scope.h"
#include "host/report/text_table.h"
#include "host/text/terminal_text.h"

namespace brindle {

namespace {

// The size travels with the pointer, so the end of the text does not hang on a zero byte inside a
// file name or a line's shape.
std::string safe(const std::string &text) { return terminal_safe(text.data(), text.size()); }

std::string count(guint64 n) { return std::to_string(n); }

// Suits only nouns whose plural takes a plain s: 1 with "line" gives "1 line", while 0 gives "0
// lines" and 3 gives "3 lines".
std::string times(guint64 n, const char *noun) {
  return count(n) + " " + noun + (n == 1 ? "" : "s");
}

// Every line of `text` moved right by `margin`.
std::string indented(const std::string &text, const std::string &margin) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The end moves one past the newline so that each piece keeps its own line break; a last line
    // without one runs to the end of the text. With a margin of two spaces, "a\nb" becomes "  a\n
    // b", and a text that ends in a newline gets no stray margin after it.
    end = end == std::string::npos ? text.size() : end + 1;
    out += margin + text.substr(start, end - start);
    start = end;
  }
  return out;
}

void totals(std::string *out, const CheckReport &report) {
  // The scope may be absent, so it is tested before use. Without one, or with a scope that does
  // not have several folders, the title falls back to the log directory.
  if (report.scope && report.scope->several_folders()) {
    std::string names;
    for (const FolderScope &folder : report.scope->folders) {
      names += (names.empty() ? "" : ", ") + folder.name;
    }
    *out += "brindle check: " + safe(names) + '\n';
  } else {
    *out += "brindle check: " + safe(report.log_dir) + '\n';
  }
  if (report.scope) *out += scope_text(*report.scope);
  std::string summary = "  files read  " + count(report.files_read()) + ", skipped " +
                        count(report.files_skipped()) + "; lines " + count(report.lines()) +
                        ", recognised " + count(report.recognised()) + '\n';
  *out += summary;
}

void file_lines(std::string *out, const CheckReport &report) {
  *out += "\nFiles\n";
  // Returning here keeps a table with column heads and no rows out of the report.
  if (report.files.empty()) {
    *out += "  (none)\n";
    return;
  }
  TextTable table({{"File", false},
                   {"Read", false},
                   {"Lines", true},
                   {"Recognised", true},
                   {"Unrecognised", true},
                   {"Long", true},
                   {"Back", true}});
  for (const FileCheck &file : report.files) {
    if (!file.accepted) {
      // A rejected file's reason takes the place of "yes" under Read. The five empty cells keep
      // the row at seven, one for each column, because such a file shows no counts.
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

// Each group lists the names of files with equal bytes, and its first name stands for the rest.
// The group {a, b, c} prints "a: the same bytes as b, c". A group must hold at least one name,
// since the first is read without a test.
void duplicates(std::string *out, const CheckReport &report) {
  if (report.duplicates.empty()) return;
  *out += report.copies_skipped ? "\nThe same log twice (skip_duplicate_logs: the copies are not "
                                  "read)\n"
                                : "\nThe same log twice (each copy is counted again; "
                                  "skip_duplicate_logs = true reads only the first)\n";
  for (const std::vector<std::string> &group : report.duplicates) {
    std::string copies;
    for (size_t i = 1; i < group.size(); i++) copies += (i > 1 ? ", " : "") + safe(group[i]);
    *out += "  " + safe(group[0]) + ": the same bytes as " + copies + '\n';
  }
}

void skipped(std::string *out, const CheckReport &report) {
  // Shared by both loops below, so the heading appears once, before the first entry from either
  // source, and not at all when neither has one.
  bool any = false;
  if (report.scope) {
    for (const LogFile &file : report.scope->no_time) {
      if (!any) *out += "\nSkipped files\n";
      any = true;
      // GLib allocates this joined path, so it must be released with g_free, and only after the
      // escaped text has been appended.
      gchar *path = g_build_filename(file.folder.c_str(), file.name.c_str(), nullptr);
      *out += "  " + safe(path) + ": no-time: the first line has no valid time, so the file " +
              "is in no folder's time order or period\n";
      g_free(path);
    }
  }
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
    // Rejected files are left to the skipped section, and a file whose lines were all understood
    // has nothing to list.
    if (!file.accepted || file.unrecognised == 0) continue;
    if (!any) *out += "\nUnrecognised lines (the most frequent shapes)\n";
    any = true;
    *out += "  " + safe(file.name) + ": " + count(file.unrecognised) + " of " + count(file.lines) +
            " lines\n";
    // Each file gets a table of its own. It shows only the shapes the file check kept, so its
    // counts can add up to less than the total in the line above it.
    TextTable table({{"Count", true}, {"Line", true}, {"Shape", false}});
    for (const LineShape &shape : file.shapes) {
      table.add_row({count(shape.count), count(shape.example_line), safe(shape.shape)});
    }
    *out += indented(table.render(), "    ");
  }
}

void codes(std::string *out, const CheckReport &report) {
  std::map<gint32, guint64> all;
  for (const FileCheck &file : report.files) {
    // A code seen for the first time starts from zero. If one file has 3 lines of a code and
    // another has 4, the table shows one row with 7. The map also puts the rows in ascending order
    // of code.
    for (const auto &code : file.codes) all[code.first] += code.second;
  }
  if (all.empty()) return;
  *out += "\nRecognised lines by event code, all files\n";
  TextTable table({{"Code", true}, {"Name", false}, {"Lines", true}});
  for (const auto &code : all) {
    // The lookup can return null for a code without a name. The row then shows "?", since a null
    // pointer cannot be made into a string.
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
  // The report has already added up the rules over the files, so unlike the event codes nothing is
  // summed here.
  std::map<std::string, guint64> all = report.dialect_rules();
  if (all.empty()) return;
  *out += "\nClassified again by log_dialect = source, all files\n";
  TextTable table({{"Rule", false, true}, {"Lines", true, true}});
  for (const auto &rule : all) table.add_row({rule.first, count(rule.second)});
  *out += table.render();
}

void clock(std::string *out, const CheckReport &report) {
  bool any = false;
  for (const FileCheck &file : report.files) {
    // One backward step or one long line is enough to list a file, so either count can still be
    // zero further down and each is tested again before its line is written.
    if (!file.accepted || (file.clock_backwards == 0 && file.long_lines == 0)) continue;
    if (!any) *out += "\nClock and long lines\n";
    any = true;
    *out += "  " + safe(file.name) + ":";
    // The first and last times mean something only once a time was converted. A file listed just
    // for its long lines may have none, and then its name stands alone.
    if (file.has_time) {
      *out += " times " + local_time_text(file.first_time) + " to " + local_time_text(file.last_time);
    }
    *out += '\n';
    if (file.clock_backwards != 0) {
      *out += "    the time went back " + times(file.clock_backwards, "time") + ", at most " +
              std::to_string(file.largest_step_back) + " s\n";
    }
    // The 511 in this message is the value of kLinePiece in file_counter.h written out by hand, so
    // the two must change together.
    if (file.long_lines != 0) {
      *out += "    " + times(file.long_lines, "line") +
              " longer than 511 bytes, each read as several lines\n";
    }
  }
}

}  // namespace

// The helpers append to one string in the order the reader sees. Each optional section brings its
// own blank line and heading and adds nothing when it is empty, so sections can be moved without
// leaving gaps. The file list is printed even when it has no files.
std::string render_check_text(const CheckReport &report) {
  std::string out;
  totals(&out, report);
  if (!report.account_hint.empty()) out += "\nhint: " + safe(report.account_hint) + '\n';
  hints(&out, report);
  file_lines(&out, report);
  passed_over(&out, report);
  duplicates(&out, report);
  skipped(&out, report);
  unrecognised(&out, report);
  clock(&out, report);
  codes(&out, report);
  dialect_rules(&out, report);
  return out;
}

}  // namespace brindle
