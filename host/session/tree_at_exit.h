// tree_at_exit.h: the statistics tree of a program that is about to exit.
// Releasing a large tree record by record takes about as long as building
// it, and the operating system takes the whole heap back at once anyway, so
// the tree is left to it, kept reachable from a static pointer: a leak
// checker counts it as still reachable, never as lost.
// BRINDLE_FREE_AT_EXIT=1 (any value but empty or 0) releases it with the
// engine's free_stats instead, as a host that keeps running must; the leak
// tests set it to check that free_stats releases everything.
#ifndef BRINDLE_HOST_SESSION_TREE_AT_EXIT_H
#define BRINDLE_HOST_SESSION_TREE_AT_EXIT_H

#include "plugin_api.h"

namespace brindle {

// Hands `stats` to `release` when BRINDLE_FREE_AT_EXIT asks for it;
// otherwise keeps it, first releasing a tree kept by an earlier call, so
// that at most one tree is ever left behind.
void release_before_exit(FreeStatsFn release, HostConfig *config, GameStats *stats);

// The tree kept by the last call, or null.
const GameStats *tree_kept_at_exit();

}  // namespace brindle

#endif
