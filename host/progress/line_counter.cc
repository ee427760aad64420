// line_counter.cc: counting a run's lines through the parse observer.
#include "host/progress/line_counter.h"

#include <algorithm>
#include <atomic>

#include "host/observe/observer_api.h"
#include "host/platform/plugin_loader.h"

namespace brindle {

namespace {

// Only the engine's thread writes, so a relaxed load and store is enough,
// and cheaper than an atomic increment.
std::atomic<guint64> lines{0};

void count() { lines.store(lines.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

void after_parse_line(gpointer, const gchar *, ParsedEvent *, int) { count(); }

class CountingSubscriber : public ParseSubscriber {
 public:
  void after_parse_line(const gchar *, ParsedEvent *, int) override { count(); }
};

// One for the process: an Observers set may outlive the run it counted.
CountingSubscriber subscriber;

}  // namespace

guint64 counted_lines() { return lines.load(std::memory_order_relaxed); }
void reset_counted_lines() { lines.store(0, std::memory_order_relaxed); }

bool LineCounting::start(Observers *observers, const std::string &folder, HostConfig *config) {
  std::string error;
  if (observers != nullptr) {
    const auto &subscribed = observers->parse_subscribers();
    if (std::find(subscribed.begin(), subscribed.end(), &subscriber) == subscribed.end()) {
      observers->subscribe(&subscriber);
    }
    return observers->install(folder, config, &error);
  }
  GModule *module = open_plugin(folder, "parse_observer", &error);
  if (module == nullptr) return false;
  // Already standing in for the parser for observers not given here: the
  // module serves one observer, so attaching would replace theirs (and
  // forward to itself).
  if (module == config->parser_module) {
    close_plugin(module);
    return false;
  }
  auto attach = reinterpret_cast<AttachParseObserverFn>(
      plugin_symbol(module, "attach_parse_observer", &error));
  ParseObserver observer{};
  observer.parser = config->parser_module;
  observer.after_parse_line = after_parse_line;
  if (attach == nullptr || attach(&observer) != 1) {
    close_plugin(module);
    return false;
  }
  module_ = module;
  config_ = config;
  real_parser_ = config->parser_module;
  config->parser_module = module;
  return true;
}

LineCounting::~LineCounting() {
  if (module_ == nullptr) return;
  config_->parser_module = real_parser_;
  gpointer attach = nullptr;
  if (g_module_symbol(module_, "attach_parse_observer", &attach) && attach != nullptr) {
    reinterpret_cast<AttachParseObserverFn>(attach)(nullptr);
  }
  close_plugin(module_);
}

}  // namespace brindle
