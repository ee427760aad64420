// line_counter.h: the lines a run hands the parser, counted through the
// parse observer module for the progress thread. The engine's thread
// counts; any thread reads.
#ifndef BRINDLE_HOST_LINE_COUNTER_H
#define BRINDLE_HOST_LINE_COUNTER_H

#include <glib.h>
#include <gmodule.h>

#include <string>

#include "host/observe/observers.h"
#include "host_config.h"

namespace brindle {

// The lines counted since the last reset: the lines of the files read
// (each goes through parse_line, the first too after is_valid_log took it).
guint64 counted_lines();
void reset_counted_lines();

// Counts while alive, through one of two ways in. A command that watches
// the run has an Observers set, and the counter joins it (it stays
// subscribed after, and is not subscribed twice). A run watched by nothing
// else gets the parse observer module alone with only the callback the
// count needs, so the engine pays as little as the module allows.
class LineCounting {
 public:
  LineCounting() = default;
  ~LineCounting();  // puts the real parser back into the config
  LineCounting(const LineCounting &) = delete;
  LineCounting &operator=(const LineCounting &) = delete;

  // Starts counting the run of *config; `observers` may be null, `folder`
  // holds the observer module. Returns false, counting nothing and leaving
  // the parser as it was, when the module cannot be loaded or attached, or
  // when it already stands in for the parser for observers not given.
  bool start(Observers *observers, const std::string &folder, HostConfig *config);

 private:
  GModule *module_ = nullptr;  // the module attached directly, if any
  HostConfig *config_ = nullptr;
  GModule *real_parser_ = nullptr;
};

}  // namespace brindle

#endif
