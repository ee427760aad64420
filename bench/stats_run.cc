// stats_run.cc: one generate_stats and free_stats over a directory with the
// real plug-ins and no report, for profiling the plug-ins on their own.
//   stats_run DIR    prints players, kills and the engine's elapsed time
#include <cstdio>

#include "bench/dir_program.h"
#include "stats.h"

namespace {

int count_directory(testing_support::PluginSet &plugins, const char *log_dir) {
  GameStats *stats = plugins.generate_stats(&plugins.config, nullptr, log_dir);
  if (stats == nullptr) return 1;
  unsigned long kills = 0, players = 0;
  for (GSList *it = stats->players.list; it != nullptr; it = it->next) {
    kills += static_cast<PlayerStats *>(it->data)->kills;
    players++;
  }
  std::printf("%lu players, %lu kills, %u bytes, %.3f s\n", players, kills, stats->total_bytes,
              stats->elapsed_seconds);
  plugins.free_stats(&plugins.config, stats);
  return 0;
}

}  // namespace

int main(int argc, char **argv) { return run_on_directory(argc, argv, count_directory); }
