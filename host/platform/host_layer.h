// host_layer.h: the settings behind the host functions of host_api.h, set by
// the brindle program from its configuration and by tests directly.
// One set per process; not thread-safe, like the plug-ins it serves.
#ifndef BRINDLE_HOST_LAYER_H
#define BRINDLE_HOST_LAYER_H

#include <string>
#include <vector>

#include "host_api.h"

namespace brindle {

// Forgets every setting: nobody banned, no weights, the real file system.
void host_reset();
void host_ban_name(const std::string &name);
void host_ban_id(const std::string &id);
void host_set_weapon_weight(const std::string &weapon, double weight);

// Test seam: when set, opendir ignores the file system and lists `names`
// in this order (or fails when `fail` is true).
void host_fake_listing(const std::vector<std::string> &names, bool fail = false);

// How often the plug-ins asked is_banned and get_weapon_weight since the
// last host_reset, and how many regular files not named with a leading dot
// readdir offered from the file system (the log files a run reads).
struct HostCallCounts {
  unsigned is_banned = 0;
  unsigned get_weapon_weight = 0;
  unsigned listed_files = 0;
};
HostCallCounts host_call_counts();

}  // namespace brindle

#endif
