// plugin_set.h: the three plug-ins loaded from the build as brindle loads
// them, with a HostConfig holding their handles and the defaults of an
// empty configuration, and an event record for parse_line to fill. Shared
// by the tests and the benchmark programs.
#ifndef BRINDLE_TESTS_PLUGIN_SET_H
#define BRINDLE_TESTS_PLUGIN_SET_H

#include <string>
#include <vector>

#include "host_config.h"
#include "parsed_event.h"
#include "plugin_api.h"

namespace testing_support {

// ok() is false (and error() says why) when a module or an export is
// missing; what was found stays set.
class PluginSet {
 public:
  explicit PluginSet(const std::string &dir = BRINDLE_PLUGIN_DIR);
  ~PluginSet();
  PluginSet(const PluginSet &) = delete;
  PluginSet &operator=(const PluginSet &) = delete;

  bool ok() const { return error_.empty(); }
  const std::string &error() const { return error_; }

  HostConfig config{};
  GModule *logscan = nullptr;
  GModule *tallier = nullptr;
  GModule *ranker = nullptr;
  ParseLineFn parse_line = nullptr;
  ParsePlayerFn parse_player = nullptr;
  ParseTimestampFn parse_timestamp = nullptr;
  IsValidLogFn is_valid_log = nullptr;
  PrintParseEventFn print_parse_event = nullptr;
  GenerateStatsFn generate_stats = nullptr;
  FreeStatsFn free_stats = nullptr;
  SkillPluginInitFn skill_plugin_init = nullptr;
  SkillPluginEventFn skill_plugin_event = nullptr;

 private:
  GModule *open(const std::string &dir, const char *name);
  void *find(GModule *module, const char *name);

  std::vector<GModule *> modules_;
  std::string error_;
};

// A ParsedEvent laid out as the engine makes it (ten 32-byte strings).
struct EventRecord {
  EventRecord();
  ~EventRecord();
  EventRecord(const EventRecord &) = delete;
  EventRecord &operator=(const EventRecord &) = delete;
  std::string token(int i) const;  // text up to the first NUL
  ParsedEvent event{};
};

}  // namespace testing_support

#endif
