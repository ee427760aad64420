// page_json.h: what the JSON files beside the site's pages share. Each
// page X.html has X.json beside it (with [site] json, the default): an
// object whose first member is "format", the number below, raised only
// when a member changes meaning or goes away (new members keep it). The
// schema of each kind of file is in doc/schema/.
#ifndef BRINDLE_HOST_SITE_PAGE_JSON_H
#define BRINDLE_HOST_SITE_PAGE_JSON_H

#include <string>
#include <vector>

#include "host/matches/match.h"
#include "host/report/json_writer.h"
#include "host/site/site_renderer.h"

namespace brindle {

constexpr int kSiteJsonFormat = 1;

// "players/x.html" -> "players/x.json".
std::string json_file_of(const std::string &page);

// Opens the document: {"format": 1, "page": PAGE, ...
void begin_json_document(JsonWriter *json, const std::string &page);

// matches/PAGE.json beside each match's page, through `sink`: the object
// `brindle matches FILE --format json` prints, with "format" first. Each
// match's players' JSON, which only these files show, is released once
// its file is written (a large match's is tens of megabytes), so this
// comes before the pages are rendered.
bool write_match_json(std::vector<Match> *matches, const SiteSink &sink);

// `value`, or null when not `has`.
void optional_double(JsonWriter *json, bool has, double value);
// `text`, or null when empty.
void optional_text(JsonWriter *json, const std::string &text);

}  // namespace brindle

#endif
