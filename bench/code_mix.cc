// code_mix.cc: checks a generated log directory against logscan. Reads the
// files as the engine does (sorted, fgets with 512 bytes), classifies every
// line with the real parse_line and compares the lines per event code with
// the ".make_logs" record that make_logs.py wrote beside them.
//   code_mix DIR     exit 0 when they agree, 1 when not, 2 on usage errors
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/dir_program.h"

namespace {

constexpr int kLineBufferSize = 512;
constexpr int kRejected = -1;  // parse_line returned 0

// Lines per code as make_logs.py recorded them; false when unreadable.
bool read_expected(const std::string &dir, std::map<int, unsigned long> *codes) {
  std::ifstream in(dir + "/.make_logs");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    int code = 0;
    unsigned long count = 0;
    if (words >> key >> code >> count && key == "code") (*codes)[code] = count;
  }
  return !codes->empty();
}

// The names of `dir` that the engine reads (no dot-names), in the engine's
// order (byte order); false when the folder cannot be listed.
bool log_names(const std::string &dir, std::vector<std::string> *names) {
  GDir *listing = g_dir_open(dir.c_str(), 0, nullptr);
  if (listing == nullptr) return false;
  while (const gchar *name = g_dir_read_name(listing)) {
    if (name[0] != '.') names->push_back(name);
  }
  g_dir_close(listing);
  std::sort(names->begin(), names->end());
  return true;
}

// Lines per code of every file; counts first lines that is_valid_log rejects.
bool classify(testing_support::PluginSet &plugins, const std::string &dir,
              std::map<int, unsigned long> *codes, unsigned *rejected_files) {
  std::vector<std::string> names;
  if (!log_names(dir, &names)) return false;
  ParsedEvent event{};
  for (GString *&token : event.tokens) token = g_string_sized_new(32);
  char line[kLineBufferSize];
  for (const std::string &name : names) {
    FILE *file = std::fopen((dir + "/" + name).c_str(), "r");
    if (file == nullptr) return false;
    bool first = true;
    while (std::fgets(line, sizeof line, file) != nullptr) {
      if (first && plugins.is_valid_log(line, &plugins.config) == 0) ++*rejected_files;
      first = false;
      int code = plugins.parse_line(line, &event, &plugins.config) != 0 ? event.code : kRejected;
      ++(*codes)[code];
    }
    std::fclose(file);
  }
  for (GString *token : event.tokens) g_string_free(token, TRUE);
  return true;
}

int check_directory(testing_support::PluginSet &plugins, const std::string &dir) {
  std::map<int, unsigned long> expected, found;
  unsigned rejected_files = 0;
  if (!read_expected(dir, &expected)) {
    std::fprintf(stderr, "%s/.make_logs: no expected codes\n", dir.c_str());
    return 2;
  }
  if (!classify(plugins, dir, &found, &rejected_files)) {
    std::fprintf(stderr, "%s: cannot read the logs\n", dir.c_str());
    return 2;
  }
  std::map<int, bool> codes;
  for (const auto &entry : expected) codes[entry.first] = true;
  for (const auto &entry : found) codes[entry.first] = true;
  unsigned long total = 0;
  for (const auto &entry : found) total += entry.second;
  bool same = rejected_files == 0;
  std::printf("code  expected     found  share\n");
  for (const auto &entry : codes) {
    unsigned long want = expected[entry.first], got = found[entry.first];
    same = same && want == got;
    std::printf("%4d %9lu %9lu %5.1f %%%s\n", entry.first, want, got,
                total ? 100.0 * static_cast<double>(got) / static_cast<double>(total) : 0.0,
                want == got ? "" : "  MISMATCH");
  }
  if (rejected_files != 0) std::printf("%u files whose first line is rejected\n", rejected_files);
  std::printf("%lu lines: %s\n", total, same ? "as generated" : "NOT as generated");
  return same ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) { return run_on_directory(argc, argv, check_directory); }
