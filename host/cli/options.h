// options.h: the brindle command line, read with GLib's option parser.
//   brindle [OPTIONS] [LOG_DIR...]              the report (text, json, sqlite)
//   brindle [OPTIONS] parse [LINE...]
//   brindle [OPTIONS] explain PLAYER [LOG_DIR...]
//   brindle [OPTIONS] check [LOG_DIR...]
//   brindle [OPTIONS] site OUT_DIR [LOG_DIR...]
//   brindle [OPTIONS] matches [FILE_NAME] [LOG_DIR...]
//   brindle [OPTIONS] listen OUT_DIR
//   brindle [OPTIONS] serve OUT_DIR [LOG_DIR...]
//   brindle [OPTIONS] init [LOG_DIR]
// Options may stand before or after the command word.
#ifndef BRINDLE_HOST_CLI_OPTIONS_H
#define BRINDLE_HOST_CLI_OPTIONS_H

#include <string>

#include "host/session/options.h"

namespace brindle {

// The command's word as the user types it ("report" for the plain run).
const char *command_name(Command command);

// Reads argv into *options. Returns true on success; false with a message
// for the user in *error on an unknown option, a bad value of --format or
// --top, a missing or surplus argument of the command, or an option that
// the command does not take, an invalid --since or --until or a --since not
// before --until. help_text is filled either way.
bool parse_options(int argc, char **argv, Options *options, std::string *error);

}  // namespace brindle

#endif
