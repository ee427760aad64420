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

// Replaces the file at `path` whole with `text`: a temporary file beside it
// is written, synced and renamed into place, so a reader sees the old file
// or the new one, never half of it. Returns false with the system's reason
// in *error; the old file then stands and the temporary file is gone.
bool replace_file(const std::string &path, const std::string &text, int mode,
                  std::string *error);

}  // namespace brindle

#endif
