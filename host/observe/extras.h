// extras.h: the scoreboard's extra figures as values: each player's
// members (assists, damage ... live_seconds) and a file's teams with their
// scores and rounds. Plain records: the extra figures (extra_figures.h)
// count them, the outputs above read them.
#ifndef BRINDLE_HOST_OBSERVE_EXTRAS_H
#define BRINDLE_HOST_OBSERVE_EXTRAS_H

#include <glib.h>

#include <array>
#include <string>
#include <vector>

namespace brindle {

// The members, in the order every output lists them.
enum ExtraMember : size_t {
  kAssists,
  kDamage,
  kDamageTaken,
  kHealing,
  kHealingReceived,
  kUbercharges,
  kMedicDeaths,
  kUberDrops,
  kHeadshots,
  kBackstabs,
  kCaptures,
  kCaptureBlocks,
  kDominations,
  kRevenges,
  kLiveSeconds,
  kExtraMembers,
};

// The member's name in the JSON and the database ("assists" ...).
inline const char *extra_member_name(size_t member) {
  static constexpr const char *kNames[kExtraMembers] = {
      "assists",     "damage",       "damage_taken", "healing",     "healing_received",
      "ubercharges", "medic_deaths", "uber_drops",   "headshots",   "backstabs",
      "captures",    "capture_blocks", "dominations", "revenges",   "live_seconds",
  };
  return member < kExtraMembers ? kNames[member] : "";
}

struct Extras {
  std::array<guint64, kExtraMembers> values{};
  guint64 &operator[](size_t member) { return values[member]; }
  guint64 operator[](size_t member) const { return values[member]; }
  void add(const Extras &other) {
    for (size_t i = 0; i < kExtraMembers; i++) values[i] += other.values[i];
  }
  bool any() const {
    for (guint64 v : values) {
      if (v != 0) return true;
    }
    return false;
  }
};

// A team of a file, named by a score or round line.
struct TeamResult {
  std::string name;
  bool has_score = false;  // false: no score line named it
  gint64 score = 0;        // the last final score, else the last current score
  guint64 rounds_won = 0;
};

// The team with the higher score among `teams`, or -1 when none has a
// score or the highest is shared.
inline int winning_team(const std::vector<TeamResult> &teams) {
  int best = -1;
  bool shared = false;
  for (size_t i = 0; i < teams.size(); i++) {
    if (!teams[i].has_score) continue;
    if (best < 0 || teams[i].score > teams[static_cast<size_t>(best)].score) {
      best = static_cast<int>(i);
      shared = false;
    } else if (teams[i].score == teams[static_cast<size_t>(best)].score) {
      shared = true;
    }
  }
  return shared ? -1 : best;
}

}  // namespace brindle

#endif
