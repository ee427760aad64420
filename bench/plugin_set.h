// plugin_set.h: the benchmark programs' way into the plug-ins: loads
// logscan, tallier and ranker from the build as brindle does and fills a
// HostConfig with their handles and the defaults of an empty configuration.
#ifndef BRINDLE_BENCH_PLUGIN_SET_H
#define BRINDLE_BENCH_PLUGIN_SET_H

#include <string>
#include <vector>

#include "host_config.h"
#include "plugin_api.h"

namespace bench {

// The three plug-ins and their exports. ok() is false (and error() says
// why) when a module or an export is missing; nothing is usable then.
class PluginSet {
 public:
  explicit PluginSet(const std::string &dir = BRINDLE_PLUGIN_DIR);
  ~PluginSet();
  PluginSet(const PluginSet &) = delete;
  PluginSet &operator=(const PluginSet &) = delete;

  bool ok() const { return error_.empty(); }
  const std::string &error() const { return error_; }

  HostConfig config{};
  ParseLineFn parse_line = nullptr;
  ParsePlayerFn parse_player = nullptr;
  ParseTimestampFn parse_timestamp = nullptr;
  IsValidLogFn is_valid_log = nullptr;
  GenerateStatsFn generate_stats = nullptr;
  FreeStatsFn free_stats = nullptr;
  SkillPluginEventFn skill_plugin_event = nullptr;

 private:
  GModule *open(const std::string &dir, const char *name);
  void *find(GModule *module, const char *name);

  std::vector<GModule *> modules_;
  std::string error_;
};

// The names of `dir` that the engine reads (no dot-names), in the engine's
// order (byte order); false when the folder cannot be listed.
bool log_names(const std::string &dir, std::vector<std::string> *names);

}  // namespace bench

#endif
