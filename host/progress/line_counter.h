// line_counter.h: the lines a run hands the parser, counted for the
// progress thread. The engine's thread counts; any thread reads.
#ifndef BRINDLE_HOST_LINE_COUNTER_H
#define BRINDLE_HOST_LINE_COUNTER_H

#include <glib.h>
#include <gmodule.h>

#include <atomic>
#include <string>

#include "host/observe/observers.h"
#include "host/progress/line_count_api.h"
#include "host_config.h"

namespace brindle {

// Counts the lines of one run (each line of a file goes through parse_line,
// the first too after is_valid_log took it), one of two ways. A command
// that watches the run has an Observers set, and a counter joins it (it
// stays subscribed after, and is not subscribed twice). Otherwise
// libline_count stands in for the parser (line_count_api.h), so the engine
// pays as little as a stand-in allows.
class LineCounting {
 public:
  LineCounting() = default;
  ~LineCounting();  // puts the parser back into the config
  LineCounting(const LineCounting &) = delete;
  LineCounting &operator=(const LineCounting &) = delete;

  // Starts counting the run of *config; `observers` may be null, `folder`
  // holds the modules. Returns false, counting nothing and leaving the
  // parser as it was, when a module cannot be loaded or attached, or when
  // libline_count already stands in for it.
  bool start(Observers *observers, const std::string &folder, HostConfig *config);

  // The lines counted since start; 0 before. Any thread.
  guint64 lines() const;

 private:
  GModule *module_ = nullptr;  // libline_count, when it stands in
  std::atomic<LineCountFn> module_lines_{nullptr};
  HostConfig *config_ = nullptr;
  GModule *parser_ = nullptr;  // what the module forwards to
};

}  // namespace brindle

#endif
