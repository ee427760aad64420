// plugin_set.cc: loading the plug-ins for the tests and the benchmark.
#include "tests/plugin_set.h"

namespace testing_support {

// Nothing here throws: a module that fails to open leaves a null handle, find() turns that into
// null function pointers, and the constructor still runs to its end.
PluginSet::PluginSet(const std::string &dir) {
  logscan = open(dir, "logscan");
  tallier = open(dir, "tallier");
  ranker = open(dir, "ranker");
  // The cast is unchecked, so each function type must match the signature the plug-in was built
  // with.
  parse_line = reinterpret_cast<ParseLineFn>(find(logscan, "parse_line"));
  parse_player = reinterpret_cast<ParsePlayerFn>(find(logscan, "parse_player"));
  parse_timestamp = reinterpret_cast<ParseTimestampFn>(find(logscan, "parse_timestamp"));
  is_valid_log = reinterpret_cast<IsValidLogFn>(find(logscan, "is_valid_log"));
  print_parse_event = reinterpret_cast<PrintParseEventFn>(find(logscan, "print_parse_event"));
  generate_stats = reinterpret_cast<GenerateStatsFn>(find(tallier, "generate_stats"));
  free_stats = reinterpret_cast<FreeStatsFn>(find(tallier, "free_stats"));
  skill_plugin_init = reinterpret_cast<SkillPluginInitFn>(find(ranker, "skill_plugin_init"));
  skill_plugin_event = reinterpret_cast<SkillPluginEventFn>(find(ranker, "skill_plugin_event"));
  // An empty configuration: players keyed by name, logs of any age read.
  config.max_log_age_months = 11;
  // The configuration only borrows these handles; modules_ keeps the ones to close, so a copy of
  // config must not outlive this object.
  config.parser_module = logscan;
  config.skill_module = ranker;
}

PluginSet::~PluginSet() {
  // Closes in reverse order of opening. Only handles that opened were stored, so none is null
  // here.
  for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) g_module_close(*it);
}

GModule *PluginSet::open(const std::string &dir, const char *name) {
  gchar *path = g_module_build_path(dir.c_str(), name);
  // Local binding keeps a plug-in's symbols out of the global namespace, so equal names in two
  // plug-ins don't clash.
  GModule *module = g_module_open(path, G_MODULE_BIND_LOCAL);
  // The first failure is kept, since later ones often follow from it. The message is copied before
  // another GModule call can replace it.
  if (module == nullptr && error_.empty()) error_ = std::string(path) + ": " + g_module_error();
  g_free(path);
  if (module != nullptr) modules_.push_back(module);
  return module;
}

void *PluginSet::find(GModule *module, const char *name) {
  gpointer address = nullptr;
  // A lookup can succeed and still yield a null address, hence the separate test.
  if (module == nullptr || !g_module_symbol(module, name, &address) || address == nullptr) {
    if (error_.empty()) error_ = std::string("missing export ") + name;
    return nullptr;
  }
  return address;
}

EventRecord::EventRecord() {
  event.code = -1;
  event.token_count = 0xdeadu;
  // The loop variable is a reference so that the new pointer lands in the array. 32 is the
  // reserved size, not a limit: a GString grows when appended to.
  for (auto &token : event.tokens) token = g_string_sized_new(32);
}

EventRecord::~EventRecord() {
  for (auto &token : event.tokens) g_string_free(token, TRUE);
}

// The index is not checked; it must be 0 to 9.
std::string EventRecord::token(int i) const { return std::string(event.tokens[i]->str); }

}  // namespace testing_support
