// check_json.cc: brindle check's report as JSON.
#include "host/check/check_json.h"

#include <map>
#include <string>

#include "host/report/json_writer.h"
#include "host/report/run_scope.h"

namespace brindle {

namespace {

void string_member(JsonWriter *json, const char *key, const std::string &text) {
  json->key(key);
  json->string_value(text.data(), text.size());
}

void text_or_null(JsonWriter *json, const char *key, const std::string &text) {
  json->key(key);
  if (text.empty()) {
    json->null_value();
  } else {
    json->string_value(text.data(), text.size());
  }
}

void count_member(JsonWriter *json, const char *key, guint64 value) {
  json->key(key);
  json->uint_value(value);
}

void counts_member(JsonWriter *json, const char *key,
                   const std::map<std::string, guint64> &counts) {
  json->key(key);
  json->begin_object();
  for (const auto &entry : counts) count_member(json, entry.first.c_str(), entry.second);
  json->end_object();
}

void file_object(JsonWriter *json, const FileCheck &file) {
  json->begin_object();
  string_member(json, "file", file.name);
  json->key("accepted");
  json->bool_value(file.accepted);
  json->key("reason");
  json->string_value(skip_reason_name(file.reason));
  text_or_null(json, "hint", file.hint);
  text_or_null(json, "detail", file.detail);
  count_member(json, "lines", file.lines);
  count_member(json, "long_lines", file.long_lines);
  count_member(json, "recognised", file.recognised);
  json->key("codes");
  json->begin_object();
  for (const auto &code : file.codes) {
    std::string key = std::to_string(code.first);
    count_member(json, key.c_str(), code.second);
  }
  json->end_object();
  count_member(json, "unrecognised", file.unrecognised);
  json->key("unrecognised_shapes");
  json->begin_array();
  for (const LineShape &shape : file.shapes) {
    json->begin_object();
    string_member(json, "shape", shape.shape);
    count_member(json, "count", shape.count);
    count_member(json, "example_line", shape.example_line);
    json->end_object();
  }
  json->end_array();
  json->key("first_time");
  if (file.has_time) {
    json->int_value(file.first_time);
  } else {
    json->null_value();
  }
  json->key("last_time");
  if (file.has_time) {
    json->int_value(file.last_time);
  } else {
    json->null_value();
  }
  count_member(json, "clock_backwards", file.clock_backwards);
  json->key("largest_step_back");
  json->int_value(file.largest_step_back);
  counts_member(json, "dialect_rules", file.dialect_rules);
  json->end_object();
}

}  // namespace

std::string render_check_json(const CheckReport &report) {
  JsonWriter json;
  json.begin_object();
  string_member(&json, "log_dir", report.log_dir);
  json.key("passed_over");
  json.begin_array();
  for (const PassedOver &entry : report.passed_over) {
    json.begin_object();
    string_member(&json, "name", entry.name);
    json.key("reason");
    json.string_value(pass_reason_name(entry.reason));
    text_or_null(&json, "detail", entry.detail);
    json.end_object();
  }
  json.end_array();
  json.key("hints");
  json.begin_array();
  for (const std::string &hint : report.hints) json.string_value(hint.data(), hint.size());
  json.end_array();
  json.key("duplicates");
  json.begin_array();
  for (const std::vector<std::string> &group : report.duplicates) {
    json.begin_array();
    for (const std::string &name : group) json.string_value(name.data(), name.size());
    json.end_array();
  }
  json.end_array();
  json.key("files");
  json.begin_array();
  for (const FileCheck &file : report.files) file_object(&json, file);
  json.end_array();
  json.key("totals");
  json.begin_object();
  count_member(&json, "files_read", report.files_read());
  count_member(&json, "files_skipped", report.files_skipped());
  count_member(&json, "lines", report.lines());
  count_member(&json, "recognised", report.recognised());
  counts_member(&json, "dialect_rules", report.dialect_rules());
  json.end_object();
  if (report.scope) scope_json(&json, *report.scope);
  json.end_object();
  return json.text();
}

}  // namespace brindle
