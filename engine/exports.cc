// exports.cc: the entry points of tallier; they only forward.
#include "engine/driver.h"
#include "engine/finalise.h"
#include "engine/run_carry.h"

// When the log directory cannot be opened, the result is previous_stats itself, so a caller must
// not free both pointers.
BRINDLE_EXPORT GameStats *generate_stats(HostConfig *config, GameStats *previous_stats,
                                         const gchar *log_dir) {
  return tallier::generate_stats(config, previous_stats, log_dir);
}

BRINDLE_EXPORT void free_stats(HostConfig *config, GameStats *stats) {
  tallier::free_stats(config, stats);
}

BRINDLE_EXPORT void keep_run_state(const gchar *path, const gchar *after_file) {
  tallier::keep_state(path, after_file);
}

BRINDLE_EXPORT int was_run_state_kept(void) { return tallier::state_kept(); }

BRINDLE_EXPORT int resume_run_state(HostConfig *config, const gchar *path, gchar **error) {
  std::string reason;
  // A null config or path stops the test before resume_state runs, so reason stays empty and the
  // fallback text below is reported.
  if (config != nullptr && path != nullptr && tallier::resume_state(config, path, &reason)) return 1;
  // The copy outlives reason and is the caller's to g_free; success leaves *error unwritten.
  if (error != nullptr) *error = g_strdup(reason.empty() ? "no state was given" : reason.c_str());
  return 0;
}
