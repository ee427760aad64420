// check_report.cc: the words of the reasons and the directory's totals.
#include "host/check/check_report.h"

namespace brindle {

const char *pass_reason_name(PassReason reason) {
  switch (reason) {
    case PassReason::kDotName:
      return "dot-name";
    case PassReason::kNameTooLong:
      return "name-too-long";
    case PassReason::kNotAFile:
      return "not-a-file";
  }
  return "not-a-file";
}

const char *skip_reason_name(SkipReason reason) {
  switch (reason) {
    case SkipReason::kNone:
      return nullptr;
    case SkipReason::kUnreadable:
      return "unreadable";
    case SkipReason::kEmpty:
      return "empty";
    case SkipReason::kBadTime:
      return "bad-time";
    case SkipReason::kNotLogStart:
      return "not-log-start";
    case SkipReason::kTooOld:
      return "too-old";
  }
  return nullptr;
}

guint64 CheckReport::files_read() const {
  guint64 n = 0;
  for (const FileCheck &file : files) n += file.accepted ? 1 : 0;
  return n;
}

guint64 CheckReport::files_skipped() const {
  guint64 n = files.size() - files_read();
  for (const PassedOver &entry : passed_over) n += entry.reason != PassReason::kDotName ? 1 : 0;
  if (scope) n += scope->no_time.size();
  return n;
}

guint64 CheckReport::lines() const {
  guint64 n = 0;
  for (const FileCheck &file : files) n += file.lines;
  return n;
}

guint64 CheckReport::recognised() const {
  guint64 n = 0;
  for (const FileCheck &file : files) n += file.recognised;
  return n;
}

std::map<std::string, guint64> CheckReport::dialect_rules() const {
  std::map<std::string, guint64> all;
  for (const FileCheck &file : files) {
    for (const auto &rule : file.dialect_rules) all[rule.first] += rule.second;
  }
  return all;
}

}  // namespace brindle
