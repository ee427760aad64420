// check_text.h: brindle check's report for a person at a terminal: the
// totals, one line per file, then the details of the entries passed over,
// of the skipped files, of the files with unrecognised lines and of the
// files whose clock went backwards. Every text from the directory or the
// logs is escaped for the terminal.
#ifndef BRINDLE_HOST_CHECK_TEXT_H
#define BRINDLE_HOST_CHECK_TEXT_H

#include <string>

#include "host/check/check_report.h"

namespace brindle {

std::string render_check_text(const CheckReport &report);

}  // namespace brindle

#endif
