// session.h: what every command of brindle shares once its command line is
// read: the settings of the configuration file, the loaded plug-ins and the
// HostConfig that is handed to the engine.
#ifndef BRINDLE_HOST_SESSION_H
#define BRINDLE_HOST_SESSION_H

#include <gmodule.h>

#include <string>

#include "host/cli/config_file.h"
#include "host/cli/options.h"
#include "host/observe/log_dialect.h"
#include "host/observe/observers.h"
#include "host/observe/platform_ids.h"
#include "host_config.h"
#include "plugin_api.h"

namespace brindle {

enum ExitStatus {
  kExitReport = 0,     // the command did its work (a report was written)
  kExitNoReport = 1,   // no statistics, or the output could not be written
  kExitUsage = 2,      // usage, configuration or plug-in error
  kExitSkipped = 3,    // check --strict: a file was not read
};

// The loaded plug-ins; closes whatever was opened.
struct Modules {
  GModule *logscan = nullptr;
  GModule *tallier = nullptr;
  GModule *ranker = nullptr;
  Modules() = default;
  Modules(const Modules &) = delete;
  Modules &operator=(const Modules &) = delete;
  ~Modules();
};

struct Session {
  Options options;
  Settings settings;
  std::string plugin_folder;  // where the plug-ins were loaded from
  Modules modules;
  // Set up from the settings; parser_module and skill_module hold logscan
  // and ranker, or the observer modules while `observers` is installed.
  HostConfig config{};
  std::string log_dir;  // LOG_DIR, or the configuration's log_dir
  // A command that watches the run subscribes here before run_engine,
  // which installs the observer modules when anything subscribed.
  // Declared after `config`, which its destructor restores.
  Observers observers;
  PlatformIds platform_ids;  // subscribed first when the setting is on
  // log_dialect and accept_partial_logs; the observers' when either is on.
  LogDialect dialect;
};

// The dialect's options from the configuration.
DialectOptions dialect_options(const Settings &settings);

// The engine's two exports, bound from the loaded tallier.
struct Engine {
  GenerateStatsFn generate = nullptr;
  FreeStatsFn release = nullptr;
};

// Binds generate_stats and free_stats. Returns false after reporting the
// missing export on standard error.
bool bind_engine(const Session &session, Engine *engine);

// One run of the engine over session->log_dir with session->config, with
// the observers installed when a command subscribed or platform_ids,
// log_dialect or accept_partial_logs is on, and its progress on standard
// error as the options ask. Returns the tree, or null after reporting on
// standard error why there is none (the log directory cannot be read or is
// a file, or an observer module cannot be loaded).
GameStats *run_engine(Session *session, const Engine &engine);

}  // namespace brindle

#endif
