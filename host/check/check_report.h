// check_report.h: what brindle check found out about one run over a log
// directory: the entries the run passed over, and for every file it went
// through whether it was read, why not, and what in it was not understood.
#ifndef BRINDLE_HOST_CHECK_REPORT_H
#define BRINDLE_HOST_CHECK_REPORT_H

#include <glib.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/listing/selection.h"

namespace brindle {

// Why the run left an entry out before opening it.
enum class PassReason { kDotName, kNameTooLong, kNotAFile };

// Why a file the run went through was not read.
enum class SkipReason { kNone, kUnreadable, kEmpty, kBadTime, kNotLogStart, kTooOld };

// The words of the JSON format ("dot-name", "too-old" ...).
const char *pass_reason_name(PassReason reason);
const char *skip_reason_name(SkipReason reason);  // null for kNone

struct PassedOver {
  std::string name;
  PassReason reason = PassReason::kDotName;
  std::string detail;  // what the entry is, e.g. "a named pipe"; may be empty
};

// Unrecognised lines of one shape: the words after the time prefix up to
// the first quote or digit.
struct LineShape {
  std::string shape;
  guint64 count = 0;
  guint64 example_line = 0;  // the first line of this shape, as the run counts lines
};

// The run's reading of one file. Counts are those of the run: a line is
// one read of at most 511 bytes.
struct FileCheck {
  std::string name;
  bool accepted = false;
  SkipReason reason = SkipReason::kNone;
  std::string detail;  // why, in words (the system's error, the months ...)
  std::string hint;    // a recognisable cause, raw bytes of the file possibly
  guint64 lines = 0;
  guint64 long_lines = 0;  // lines longer than 511 bytes, each counted as several
  guint64 recognised = 0;  // classified with an event code
  std::map<gint32, guint64> codes;
  guint64 unrecognised = 0;
  std::vector<LineShape> shapes;  // the ten most frequent, most frequent first
  bool has_time = false;          // the run converted a time in this file
  gint32 first_time = 0;
  gint32 last_time = 0;
  guint64 clock_backwards = 0;  // conversions earlier than the one before
  gint64 largest_step_back = 0;
  // log_dialect = source: the lines each rule classified again, by the
  // rule's name; otherwise empty.
  std::map<std::string, guint64> dialect_rules;
  // The dialect off: lines that look like the standard server log format.
  guint64 standard_format_lines = 0;
};

struct CheckReport {
  std::string log_dir;
  std::vector<PassedOver> passed_over;  // in the order the file system listed them
  std::vector<FileCheck> files;         // in the order the run read them
  // Set when most player tokens carried an account id while platform_ids
  // was off (host/observe/platform_ids.h); empty otherwise.
  std::string account_hint;
  // A run over several folders or a period: the folders, the period and
  // the files left out before the run for want of a time on line 1.
  std::optional<RunScope> scope;
  std::vector<std::string> hints;       // about the whole folder
  // Byte-identical files, in groups: first the one read first, then its
  // copies (with skip_duplicate_logs the run read only the first).
  std::vector<std::vector<std::string>> duplicates;
  bool copies_skipped = false;          // skip_duplicate_logs was on

  guint64 files_read() const;
  // Every entry the run did not read, dot-names aside: the files it
  // rejected, the entries passed over for their name or kind, and the files
  // left out of a selection for want of a time.
  guint64 files_skipped() const;
  guint64 lines() const;
  guint64 recognised() const;
  // The files' dialect_rules added up.
  std::map<std::string, guint64> dialect_rules() const;
};

}  // namespace brindle

#endif
