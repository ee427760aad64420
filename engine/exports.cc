// exports.cc: the entry points of tallier; they only forward.
#include "engine/driver.h"
#include "engine/finalise.h"

BRINDLE_EXPORT GameStats *generate_stats(HostConfig *config, GameStats *previous_stats,
                                         const gchar *log_dir) {
  return tallier::generate_stats(config, previous_stats, log_dir);
}

BRINDLE_EXPORT void free_stats(HostConfig *config, GameStats *stats) {
  tallier::free_stats(config, stats);
}
