// report_output.h: delivering a finished report to standard output or to a
// file that is replaced whole, so a failed run never leaves half a report.
#ifndef BRINDLE_HOST_REPORT_OUTPUT_H
#define BRINDLE_HOST_REPORT_OUTPUT_H

#include <string>

namespace brindle {

// Writes `text` to standard output when `path` is empty, otherwise to a
// temporary file in the folder of `path` that is then renamed to `path`.
// Returns true on success; false with the reason in *error when a byte could
// not be written, in which case no file at `path` was created or changed
// and the temporary file is gone.
bool write_report(const std::string &text, const std::string &path, std::string *error);

// A report written in parts while it is made, delivered as write_report
// delivers a whole one: to standard output when `path` is empty, otherwise
// to a temporary file beside `path` that finish() syncs (when it replaces a
// file that has bytes) and renames into place. A stream not finished
// removes its temporary file, so `path` is never left with half a report.
class ReportStream {
 public:
  ReportStream() = default;
  ~ReportStream();
  ReportStream(const ReportStream &) = delete;
  ReportStream &operator=(const ReportStream &) = delete;

  // Makes the temporary file; false with the reason in *error.
  bool open(const std::string &path, std::string *error);
  // Appends `part`; false once any write failed (finish() tells why).
  bool write(const std::string &part);
  // Puts the report in place; false with the reason in *error.
  bool finish(std::string *error);

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  int failure_ = 0;  // errno of the first failed write
  bool finished_ = false;
};

// Replaces the file at `path` whole with `text`: a temporary file beside it
// is written, synced and renamed into place, so a reader sees the old file
// or the new one, never half of it. Returns false with the system's reason
// in *error; the old file then stands and the temporary file is gone.
bool replace_file(const std::string &path, const std::string &text, int mode,
                  std::string *error);

}  // namespace brindle

#endif
