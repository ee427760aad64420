// driver.h: one run over a log directory: binds the parser, lists and sorts
// the directory, reads every accepted file line by line and hands each
// recognised line to the dispatch.
#ifndef BRINDLE_ENGINE_DRIVER_H
#define BRINDLE_ENGINE_DRIVER_H

#include "plugin_api.h"

namespace tallier {

// The tree of the run over `log_dir`; `previous_stats` (untouched) when the
// directory cannot be opened. The caller owns the result.
GameStats *generate_stats(HostConfig *config, GameStats *previous_stats, const gchar *log_dir);

// A new, empty root record, made run.current_stats.
void create_game_stats();
// Reads one file into run.current_stats.
void process_log_file(const gchar *path);

}  // namespace tallier

#endif
