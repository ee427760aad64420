// line_counter.cc: putting libline_count in place and reading its count.
#include "host/progress/line_counter.h"

#include "host/platform/plugin_loader.h"

namespace brindle {

namespace {

// Puts a counting module in place of config->parser_module and restores the earlier one on
// destruction. The members are set only after every step that can fail has succeeded, so a null
// module_ means there is nothing to undo.
AttachLineCountFn attach_of(GModule *module, std::string *error) {
  return reinterpret_cast<AttachLineCountFn>(plugin_symbol(module, "attach_line_count", error));
}

}  // namespace

bool LineCounting::start(const std::string &folder, HostConfig *config) {
  std::string error;
  GModule *module = open_plugin(folder, "line_count", &error);
  if (module == nullptr) return false;
  // The module serves one run: attached again, it would forward to itself.
  if (module == config->parser_module) {
    close_plugin(module);
    return false;
  }
  AttachLineCountFn attach = attach_of(module, &error);
  auto count = reinterpret_cast<LineCountFn>(plugin_symbol(module, "line_count", &error));
  // The module must know its target before the config points to it; attach runs last, once both
  // symbols are found.
  if (attach == nullptr || count == nullptr || attach(config->parser_module) != 1) {
    close_plugin(module);
    return false;
  }
  module_ = module;
  config_ = config;
  parser_ = config->parser_module;
  config->parser_module = module;
  count_.store(count);
  return true;
}

guint64 LineCounting::lines() const {
  LineCountFn count = count_.load();
  return count != nullptr ? count() : 0;
}

LineCounting::~LineCounting() {
  if (module_ == nullptr) return;
  // Cleared before the module closes, so later calls of lines() return 0.
  count_.store(nullptr);
  // Restored before detaching, because a detached module rejects every line.
  config_->parser_module = parser_;
  std::string error;
  if (AttachLineCountFn attach = attach_of(module_, &error)) attach(nullptr);
  close_plugin(module_);
}

}  // namespace brindle
