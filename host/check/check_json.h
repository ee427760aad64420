// check_json.h: brindle check's report as one JSON object:
//   {"log_dir", "passed_over": [{"name", "reason", "detail"}],
//    "files": [{"file", "accepted", "reason", "hint", "detail", "lines",
//               "long_lines", "recognised", "codes": {"19": N, ...},
//               "unrecognised", "unrecognised_shapes": [{"shape", "count",
//               "example_line"}], "first_time", "last_time",
//               "clock_backwards", "largest_step_back"}],
//    "totals": {"files_read", "files_skipped", "lines", "recognised"}}
// Texts keep their bytes where they are valid UTF-8 (json_writer.h).
#ifndef BRINDLE_HOST_CHECK_JSON_H
#define BRINDLE_HOST_CHECK_JSON_H

#include <string>

#include "host/check/check_report.h"

namespace brindle {

std::string render_check_json(const CheckReport &report);

}  // namespace brindle

#endif
