// tree_at_exit.cc: keeping the last tree of the program, or releasing it.
#include "host/session/tree_at_exit.h"

#include <cstring>

namespace brindle {
namespace {

// Reachable until the process ends, which is what leak checkers look for.
GameStats *kept_tree = nullptr;

bool free_at_exit() {
  const gchar *value = g_getenv("BRINDLE_FREE_AT_EXIT");
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

void release_before_exit(FreeStatsFn release, HostConfig *config, GameStats *stats) {
  if (free_at_exit()) {
    release(config, stats);
    return;
  }
  if (kept_tree != nullptr && kept_tree != stats) release(config, kept_tree);
  kept_tree = stats;
}

const GameStats *tree_kept_at_exit() { return kept_tree; }

}  // namespace brindle
