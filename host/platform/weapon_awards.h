// weapon_awards.h: the host's per-weapon award records, the table of
// HostConfig.weapon_awards that the engine updates while it counts kills.
#ifndef BRINDLE_HOST_WEAPON_AWARDS_H
#define BRINDLE_HOST_WEAPON_AWARDS_H

#include <string>
#include <vector>

#include "host_config.h"

namespace brindle {

// A new table (weapon name -> WeaponAward) with one award per distinct name,
// best_kills 0 and holder null. The table owns the awards and their names:
// g_hash_table_destroy releases everything.
GHashTable *new_weapon_awards(const std::vector<std::string> &weapons);

// The awards of config->weapon_awards sorted bytewise by weapon name; empty
// when the table is null.
std::vector<const WeaponAward *> sorted_weapon_awards(const HostConfig *config);

}  // namespace brindle

#endif
