// line_counter.h: the lines a run hands the parser, counted for the
// progress thread by libline_count (line_count_api.h), which stands in for
// the parser. The engine's thread counts; any thread reads.
#ifndef BRINDLE_HOST_LINE_COUNTER_H
#define BRINDLE_HOST_LINE_COUNTER_H

#include <glib.h>
#include <gmodule.h>

#include <atomic>
#include <string>

#include "host/progress/line_count_api.h"
#include "host_config.h"

namespace brindle {

// Counts the lines of one run: each line of a file goes through parse_line,
// the first too after is_valid_log took it. The module forwards to whatever
// config->parser_module held, the parser or a module that observes it, so
// it is put in place last, after any observers, and taken out first.
class LineCounting {
 public:
  LineCounting() = default;
  ~LineCounting();  // puts back what config->parser_module held
  LineCounting(const LineCounting &) = delete;
  LineCounting &operator=(const LineCounting &) = delete;

  // Starts counting the run of *config with the module in `folder`.
  // Returns false, counting nothing and leaving the config as it was, when
  // the module cannot be loaded or attached, or stands in already.
  bool start(const std::string &folder, HostConfig *config);

  // The lines counted since start; 0 before. Any thread.
  guint64 lines() const;

 private:
  GModule *module_ = nullptr;
  std::atomic<LineCountFn> count_{nullptr};
  HostConfig *config_ = nullptr;
  GModule *parser_ = nullptr;  // what the module forwards to
};

}  // namespace brindle

#endif
