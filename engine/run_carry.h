// run_carry.h: a run that continues another. The engine keeps the state a
// run ended in (its tree before the derived values, the last event time,
// the count of players made, the host's weapon awards) in a file, and a
// later run resumes from it, so reading files A and then, in a second run,
// files B gives the tree of one run over A and B.
#ifndef BRINDLE_ENGINE_RUN_CARRY_H
#define BRINDLE_ENGINE_RUN_CARRY_H

#include <string>

#include "plugin_api.h"

namespace tallier {

// The next generate_stats writes its state to `path` (null or empty: it
// keeps none): as it stands right after the file whose path, as the run
// builds it, is `after_file`, or after its last file when that is null or
// empty; the run then goes on as if nothing was asked. The wish lasts for
// one run.
void keep_state(const gchar *path, const gchar *after_file = nullptr);
// 1 when the last run wrote the state it was asked for, else 0.
int state_kept();

// Reads a state kept by keep_state. True when it can be trusted; it is
// then held for the next generate_stats, which starts from it instead of
// an empty tree. False with the reason otherwise (nothing is held).
// `config` must give the identity mode the state was kept with.
bool resume_state(const HostConfig *config, const gchar *path, std::string *error);

// Within generate_stats: when a state is held, makes its tree the current
// one and restores the rest of it into the run and `config`'s awards;
// returns false when nothing is held. drop_resumed_state forgets a held
// state (a run whose folder cannot be opened).
bool take_resumed_state(HostConfig *config);
void drop_resumed_state();
// Within generate_stats: after each file (with its path) and after the last
// one (with null), writes the state when that is where it was asked for.
void note_file_done(const gchar *path);
// At the start of generate_stats: nothing is kept by this run yet.
void begin_keeping();

}  // namespace tallier

#endif
