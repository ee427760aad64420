// explanation.h: every change of one player's rating during a run, with its
// cause, collected from the rating ledger (host/observe/rating_ledger.h).
// Only the chosen player's entries are kept, the last N of them when asked,
// so memory stays flat however many logs a run reads.
#ifndef BRINDLE_HOST_EXPLANATION_H
#define BRINDLE_HOST_EXPLANATION_H

#include <glib.h>

#include <string>
#include <vector>

#include "host/explain/suggestions.h"
#include "host/observe/rating_ledger.h"

namespace brindle {

// One change of the player's values, copied out of the run.
struct ExplainChange {
  std::string file;  // base name of the file being read
  guint32 line = 0;  // the engine's line_number
  bool has_time = false;
  gint32 time = 0;
  gint32 code = 0;
  RatingRole role = RatingRole::kActor;
  std::vector<std::string> others;  // the other records' keys
  // Their names as every report shows them (display_name_of), set by
  // finish(); a key no player of the tree has stands for itself.
  std::vector<std::string> other_names;
  bool has_weapon = false;
  std::string weapon;
  bool has_weight = false;
  double weight = 0.0;
  double skill_before = 0.0, skill_after = 0.0;
  double weighted_skill_before = 0.0, weighted_skill_after = 0.0;
};

// The sum of (after - before) over the changes of one event code, or of one
// code and role, in the order they happened.
struct ExplainTotal {
  gint32 code = 0;
  RatingRole role = RatingRole::kActor;  // unused in the totals by code
  guint64 changes = 0;
  double skill = 0.0, weighted_skill = 0.0;
};

struct Explanation {
  std::string key;
  bool has_display_name = false;
  std::string display_name;
  bool has_start = false;  // false: skill_plugin_init never found the player
  double start_skill = 0.0, start_weighted_skill = 0.0;
  double final_skill = 0.0, final_weighted_skill = 0.0;
  guint64 change_count = 0;                   // every change, also those not kept
  std::vector<ExplainChange> changes;         // oldest first: all, or the last `top`
  std::vector<ExplainTotal> totals_by_code;   // by code, ascending
  std::vector<ExplainTotal> totals_by_role;   // by code, then role
  guint64 unchanged_count = 0;                // events that named the player and changed nothing
  guint64 unchanged[kUnchangedReasons] = {};  // the same by reason
};

class ExplainCollector {
 public:
  // `key` is the exact bytes the player is filed under; `top` 0 keeps every
  // change, N the last N (a ring of N entries).
  ExplainCollector(std::string key, unsigned top);
  ExplainCollector(const ExplainCollector &) = delete;
  ExplainCollector &operator=(const ExplainCollector &) = delete;

  // Subscribes the collector's ledger; the collector must outlive the run.
  void subscribe_to(Observers *observers);

  // After the run, with its tree (not yet released): fills *out with what
  // was collected and the player's final values and display name. Returns
  // false, leaving *out alone, when no player is filed under the key.
  bool finish(const GameStats *stats, Explanation *out);

 private:
  void on_change(const RatingChange &change);
  void on_start(const RatingStart &start);
  void on_unchanged(const RatingUnchanged &unchanged);
  bool is_chosen(const gchar *key) const;
  const std::string &base_name(const gchar *path);

  RatingLedger ledger_;
  unsigned top_;
  Explanation result_;
  size_t next_ = 0;  // with top_: where the next change goes once the ring is full
  std::string last_path_, last_base_;
};

// Every player of `stats` as its key (name, or id when identity_mode is 1)
// and, when that is the id, its name; in the order of the players list.
// In identity mode 1 (players keyed by id), the keys of the players that
// used the name `name` (its exact bytes), or show it; empty in the other
// modes, where the name is the key.
std::vector<std::string> keys_named(const GameStats *stats, const HostConfig *config,
                                    const std::string &name);

std::vector<KeyCandidate> key_candidates(const GameStats *stats, const HostConfig *config);

}  // namespace brindle

#endif
