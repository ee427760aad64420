// json_check.h: test helper that checks a JSON document with Python's
// strict json reader and flattens it into lines (see
// testdata/flatten_json.py), one per object, array and scalar.
#ifndef BRINDLE_HOST_JSON_CHECK_H
#define BRINDLE_HOST_JSON_CHECK_H

#include <string>

namespace json_check {

// The flattened lines of `json`; false with Python's complaint in *out when
// the document is not valid JSON.
bool flatten(const std::string &json, std::string *out);

// True when `flat` holds `expected` as a whole line.
bool has_line(const std::string &flat, const std::string &expected);

}  // namespace json_check

#endif
