// session.cc: the plug-ins and the engine run that the commands share.
#include "host/cli/session.h"

#include "host/platform/error_stream.h"
#include "host/platform/plugin_loader.h"

namespace brindle {

Modules::~Modules() {
  close_plugin(ranker);
  close_plugin(tallier);
  close_plugin(logscan);
}

bool bind_engine(const Session &session, Engine *engine) {
  std::string error;
  engine->generate = reinterpret_cast<GenerateStatsFn>(
      plugin_symbol(session.modules.tallier, "generate_stats", &error));
  engine->release = engine->generate == nullptr
                        ? nullptr
                        : reinterpret_cast<FreeStatsFn>(
                              plugin_symbol(session.modules.tallier, "free_stats", &error));
  if (engine->generate == nullptr || engine->release == nullptr) {
    report_error("the stats engine lacks an export: %s", error.c_str());
    return false;
  }
  return true;
}

GameStats *run_engine(Session *session, const Engine &engine) {
  if (session->settings.platform_ids) session->observers.subscribe_front(&session->platform_ids);
  std::string error;
  if (session->observers.wanted() &&
      !session->observers.install(session->plugin_folder, &session->config, &error)) {
    report_error("cannot load an observer module: %s", error.c_str());
    return nullptr;
  }
  session->config.log_dir = session->log_dir.c_str();
  GameStats *stats = engine.generate(&session->config, nullptr, session->config.log_dir);
  if (stats == nullptr) {
    report_error("no statistics: cannot read the log directory \"%s\"; check that it exists "
                 "and is readable, or give another one as LOG_DIR or as log_dir in the "
                 "configuration file",
                 session->log_dir.c_str());
  }
  return stats;
}

}  // namespace brindle
