// line_counter.cc: counting a run's lines through an observer.
#include "host/progress/line_counter.h"

#include <algorithm>

#include "host/platform/plugin_loader.h"

namespace brindle {

namespace {

// One for the process: an Observers set may outlive the run it counted.
// Only the engine's thread writes (see line_count_module.cc).
class CountingSubscriber : public ParseSubscriber {
 public:
  void after_parse_line(const gchar *, ParsedEvent *, int) override {
    lines.store(lines.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  std::atomic<guint64> lines{0};
};

CountingSubscriber subscriber;

AttachLineCountFn attach_of(GModule *module, std::string *error) {
  return reinterpret_cast<AttachLineCountFn>(plugin_symbol(module, "attach_line_count", error));
}

}  // namespace

bool LineCounting::start(Observers *observers, const std::string &folder, HostConfig *config) {
  std::string error;
  if (observers != nullptr) {
    const auto &subscribed = observers->parse_subscribers();
    if (std::find(subscribed.begin(), subscribed.end(), &subscriber) == subscribed.end()) {
      observers->subscribe(&subscriber);
    }
    subscriber.lines.store(0, std::memory_order_relaxed);
    return observers->install(folder, config, &error);
  }
  GModule *module = open_plugin(folder, "line_count", &error);
  if (module == nullptr) return false;
  // Attached already (the module serves one run): attaching again would
  // forward to itself.
  if (module == config->parser_module) {
    close_plugin(module);
    return false;
  }
  AttachLineCountFn attach = attach_of(module, &error);
  auto count = reinterpret_cast<LineCountFn>(plugin_symbol(module, "line_count", &error));
  if (attach == nullptr || count == nullptr || attach(config->parser_module) != 1) {
    close_plugin(module);
    return false;
  }
  module_ = module;
  config_ = config;
  parser_ = config->parser_module;
  config->parser_module = module;
  module_lines_.store(count);
  return true;
}

guint64 LineCounting::lines() const {
  LineCountFn count = module_lines_.load();
  return count != nullptr ? count() : subscriber.lines.load(std::memory_order_relaxed);
}

LineCounting::~LineCounting() {
  if (module_ == nullptr) return;
  module_lines_.store(nullptr);
  config_->parser_module = parser_;
  std::string error;
  if (AttachLineCountFn attach = attach_of(module_, &error)) attach(nullptr);
  close_plugin(module_);
}

}  // namespace brindle
