// page_json.h: what the JSON files beside the site's pages share. Each
// page X.html has X.json beside it (with [site] json, the default): an
// object whose first member is "format", the number below, raised only
// when a member changes meaning or goes away (new members keep it). The
// schema of each kind of file is in doc/schema/.
#ifndef BRINDLE_HOST_SITE_PAGE_JSON_H
#define BRINDLE_HOST_SITE_PAGE_JSON_H

#include <string>

#include "host/report/json_writer.h"

namespace brindle {

constexpr int kSiteJsonFormat = 1;

// "players/x.html" -> "players/x.json".
std::string json_file_of(const std::string &page);

// Opens the document: {"format": 1, "page": PAGE, ...
void begin_json_document(JsonWriter *json, const std::string &page);

// `value`, or null when not `has`.
void optional_double(JsonWriter *json, bool has, double value);
// `text`, or null when empty.
void optional_text(JsonWriter *json, const std::string &text);

}  // namespace brindle

#endif
