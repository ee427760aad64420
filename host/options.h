// options.h: the brindle command line, read with GLib's option parser.
//   brindle [OPTIONS] [LOG_DIR]
//   brindle [OPTIONS] parse [LINE...]
#ifndef BRINDLE_HOST_OPTIONS_H
#define BRINDLE_HOST_OPTIONS_H

#include <string>
#include <vector>

namespace brindle {

enum class ReportFormat { kText, kJson };

struct Options {
  std::string config_path;  // empty: built-in defaults
  ReportFormat format = ReportFormat::kText;
  std::string output_path;  // empty: standard output
  unsigned top = 20;
  std::string plugin_dir;   // empty: the default search
  std::string log_dir;      // empty: the configuration's log_dir
  bool show_help = false;
  bool show_version = false;
  bool parse_command = false;
  std::vector<std::string> parse_lines;  // parse: the lines given
  std::string help_text;
};

// Reads argv into *options. Returns true on success; false with a message
// for the user in *error on an unknown option, a bad value of --format or
// --top, or more than one LOG_DIR. help_text is filled either way.
bool parse_options(int argc, char **argv, Options *options, std::string *error);

}  // namespace brindle

#endif
