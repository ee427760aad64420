// run_scope.h: what a run over chosen files read (several folders, a
// period), as the text report, check and the JSON documents show it.
#ifndef BRINDLE_HOST_REPORT_RUN_SCOPE_H
#define BRINDLE_HOST_REPORT_RUN_SCOPE_H

#include <string>

#include "host/listing/selection.h"
#include "host/report/json_writer.h"

namespace brindle {

// A time as local "YYYY-MM-DD HH:MM:SS".
std::string local_time_text(std::time_t t);

// The period in words: "from 2026-03-24 12:00:00 before 2026-03-31
// 00:00:00 (--since 7d --until today)".
std::string period_text(const Period &period);

// Lines of the text header, each "  WORD        ...\n": a line per folder
// when there are several, the period when one is given, and the files left
// out for want of a time. Terminal-safe.
std::string scope_text(const RunScope &scope);

// The members "folders" (several folders: name, path, files), "period"
// (since, until, their texts, files outside it) and "files_without_time",
// written into the object *json is in.
void scope_json(JsonWriter *json, const RunScope &scope);

}  // namespace brindle

#endif
