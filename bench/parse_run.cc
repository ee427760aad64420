// parse_run.cc: the parser's share of a run, for the benchmark's breakdown
// between the fgets floor and a whole run. Reads every file of a directory
// as the engine does (sorted names, dot-names left out, fgets with 512
// bytes), judges the first line with is_valid_log, hands every further line
// to parse_line and the lines it recognises to parse_timestamp. Nothing is
// counted but lines and recognised lines.
//   parse_run DIR
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/dir_program.h"

namespace {

int parse_directory(testing_support::PluginSet &plugins, const char *log_dir) {
  GDir *dir = g_dir_open(log_dir, 0, nullptr);
  if (dir == nullptr) {
    std::fprintf(stderr, "parse_run: cannot list %s\n", log_dir);
    return 1;
  }
  std::vector<std::string> names;
  while (const gchar *name = g_dir_read_name(dir)) {
    if (name[0] != '.') names.emplace_back(name);
  }
  g_dir_close(dir);
  std::sort(names.begin(), names.end());

  testing_support::EventRecord record;
  char line[512];
  unsigned long long lines = 0, recognised = 0;
  for (const std::string &name : names) {
    std::string path = std::string(log_dir) + "/" + name;
    FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr) continue;
    if (std::fgets(line, sizeof line, file) != nullptr &&
        plugins.is_valid_log(line, &plugins.config) != 0) {
      lines++;
      while (std::fgets(line, sizeof line, file) != nullptr) {
        lines++;
        if (plugins.parse_line(line, &record.event, &plugins.config) == 0) continue;
        recognised++;
        gint32 time = 0;
        plugins.parse_timestamp(line, &time, &plugins.config);
      }
    }
    std::fclose(file);
  }
  std::printf("%llu lines, %llu recognised\n", lines, recognised);
  return 0;
}

}  // namespace

int main(int argc, char **argv) { return run_on_directory(argc, argv, parse_directory); }
