// finalise.h: settling balances after each file, the derived values at the
// end of a run, and the release of a whole tree.
#ifndef BRINDLE_ENGINE_FINALISE_H
#define BRINDLE_ENGINE_FINALISE_H

#include "plugin_api.h"

namespace tallier {

// Settles every player of run.current_stats.
void settle_all_balances();
// Ratios, rates and display fields of every player of run.current_stats;
// does nothing without a record. Running it twice gives the same values.
void finalise_stats();
// Releases `stats` and everything it owns; null only records the arguments.
void free_stats(HostConfig *config, GameStats *stats);

}  // namespace tallier

#endif
