// player_address.cc: a player's page name from the exact bytes of its key.
#include "host/site/player_address.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/report/tree_text.h"
#include "host/site/log_name.h"

namespace brindle {

namespace {

// The readable part: ASCII letters and digits of the shown name,
// lower-cased; everything else between them one '-'.
std::string slug_of(const char *key) {
  // The slug comes from the shown name, so an ID that shown_name() splits off does not appear in
  // it.
  std::string name = shown_name(key).name;
  std::string slug;
  bool gap = false;
  for (char c : name) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
      letter = true;
    }
    if (!letter) {
      // The gap is only noted here and written once another letter or digit follows, so the slug
      // neither starts nor ends with '-': "[A] Bob!" gives "a-bob".
      gap = true;
      continue;
    }
    if (slug.size() >= kPlayerSlugLength) break;
    if (gap && !slug.empty()) {
      // A '-' needs room for the character behind it. At 31 characters it would take the last
      // place, so the slug ends there.
      if (slug.size() + 1 >= kPlayerSlugLength) break;
      slug += '-';
    }
    gap = false;
    slug += c;
  }
  return slug.empty() ? std::string("player") : slug;
}

}  // namespace

const char *player_key(const PlayerStats *player, const HostConfig *config) {
  // A null config keys by name, like any mode other than 1.
  const char *key = config != nullptr && config->identity_mode == 1 ? player->id : player->name;
  return key != nullptr ? key : "";
}

std::string player_page_path(const char *key, size_t hash_digits) {
  if (key == nullptr) key = "";
  gchar *hash = g_compute_checksum_for_data(G_CHECKSUM_SHA256,
                                            reinterpret_cast<const guchar *>(key),
                                            std::strlen(key));
  // The hex text of a SHA-256 has 64 characters, so the count is held within 1 to 64: 0 gives 1,
  // and 100 gives 64.
  size_t digits = std::min<size_t>(std::max<size_t>(hash_digits, 1), std::strlen(hash));
  std::string path = "players/" + slug_of(key) + "-" + std::string(hash, digits) + ".html";
  g_free(hash);
  return path;
}

PlayerAddresses::PlayerAddresses(const GameStats *stats, const HostConfig *config,
                                 size_t hash_digits) {
  // Players are grouped by their short path first, because a clash shows only when the whole tree
  // has been seen.
  std::unordered_map<std::string, std::vector<const PlayerStats *>> by_path;
  for (const PlayerStats *p : records<PlayerStats>(stats->players)) {
    by_path[player_page_path(player_key(p, config), hash_digits)].push_back(p);
  }
  for (const auto &entry : by_path) {
    for (const PlayerStats *p : entry.second) {
      // A group of two or more moves to the long form as a whole, so no address depends on which
      // player came first in the list.
      paths_[p] = entry.second.size() == 1 ? entry.first
                                           : player_page_path(player_key(p, config), 64);
    }
  }
}

// Lookup is by the record's pointer, so a copy of a player is not found and runs into the
// assertion. The returned reference is valid as long as this object lives.
const std::string &PlayerAddresses::path(const PlayerStats *player) const {
  auto found = paths_.find(player);
  g_assert(found != paths_.end());
  return found->second;
}

}  // namespace brindle
