// run_scope.cc: the folders and period of a run, in text and JSON.
#include "host/report/run_scope.h"

#include "host/text/terminal_text.h"

namespace brindle {

namespace {

// Turns the scope of a run into lines for the text header and into members of a JSON object.
// scope_text and scope_json leave out the folders unless there are several and the period unless
// one was given, so both outputs agree on when these appear. The text side passes folder names,
// paths and the period through terminal_safe, while the JSON side hands the raw strings to the
// writer.
std::string safe(const std::string &text) { return terminal_safe(text.data(), text.size()); }

std::string files(unsigned n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

}  // namespace

// When localtime_r cannot convert the time, the text stays "?", so the caller still has something
// to print.
std::string local_time_text(std::time_t t) {
  struct tm local;
  char text[32] = "?";
  if (localtime_r(&t, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  return text;
}

// Builds two strings side by side, the resolved times and the options as typed, and joins them at
// the end. With neither bound set the result would be " ()", which is why scope_text tests given()
// first.
std::string period_text(const Period &period) {
  std::string words, given;
  if (period.has_since) {
    words = "from " + local_time_text(period.since);
    given = "--since " + period.since_text;
  }
  if (period.has_until) {
    // The space is added only after a "from" part; with --until alone the text starts at "before".
    words += (words.empty() ? "" : " ") + std::string("before ") + local_time_text(period.until);
    given += (given.empty() ? "" : " ") + std::string("--until ") + period.until_text;
  }
  return words + " (" + given + ")";
}

std::string scope_text(const RunScope &scope) {
  std::string out;
  if (scope.several_folders()) {
    for (const FolderScope &folder : scope.folders) {
      out += "  folder      " + safe(folder.name) + ": " + files(folder.files) + " in " +
             safe(folder.path) + '\n';
    }
  }
  if (scope.period.given()) {
    out += "  period      " + safe(period_text(scope.period)) + "; " +
           files(scope.outside_period) + " outside it\n";
  }
  if (!scope.no_time.empty()) {
    out += "  no time     " + files(static_cast<unsigned>(scope.no_time.size())) +
           " not read: no valid time on the first line\n";
  }
  return out;
}

void scope_json(JsonWriter *json, const RunScope &scope) {
  if (scope.several_folders()) {
    json->key("folders");
    json->begin_array();
    for (const FolderScope &folder : scope.folders) {
      json->begin_object();
      json->key("name");
      json->string_value(folder.name.c_str(), folder.name.size());
      json->key("path");
      json->string_value(folder.path.c_str(), folder.path.size());
      json->key("files");
      json->uint_value(folder.files);
      json->end_object();
    }
    json->end_array();
  }
  if (scope.period.given()) {
    const Period &period = scope.period;
    json->key("period");
    json->begin_object();
    json->key("since");
    // An unset bound is written as null, so the period object has the same keys whichever options
    // were given.
    period.has_since ? json->int_value(period.since) : json->null_value();
    json->key("until");
    period.has_until ? json->int_value(period.until) : json->null_value();
    json->key("since_text");
    period.has_since ? json->string_value(period.since_text.c_str(), period.since_text.size())
                     : json->null_value();
    json->key("until_text");
    period.has_until ? json->string_value(period.until_text.c_str(), period.until_text.size())
                     : json->null_value();
    json->key("files_outside");
    json->uint_value(scope.outside_period);
    json->end_object();
  }
  // Written even when no file lacks a time; the array is then empty.
  json->key("files_without_time");
  json->begin_array();
  for (const LogFile &file : scope.no_time) {
    // g_build_filename returns a new string, which has to be freed on each pass.
    gchar *path = g_build_filename(file.folder.c_str(), file.name.c_str(), nullptr);
    json->string_value(path);
    g_free(path);
  }
  json->end_array();
}

}  // namespace brindle
