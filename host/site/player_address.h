// player_address.h: where a player's page lives in the site. The address
// comes from what identifies the player (the key of the identity mode: the
// id when identity_mode is 1, the name otherwise), never from the run's
// order, so it stays the same from one build to the next while the player
// exists, whichever players come and go:
//
//   players/<slug>-<hash>.html
//
// <slug> is a readable hint: the lower-case ASCII letters and digits of the
// key's shown name (log_name.h), other runs of bytes one '-', at most
// kPlayerSlugLength characters, "player" when nothing is left. <hash> is
// the first kPlayerHashDigits hex digits of the SHA-256 of the key's exact
// bytes: it keeps "Oskar" and "oskar" apart. Only [a-z0-9-] come out of
// the key, so no log text names a file. Every page that links a player
// (the leaderboard, player pages, and any page added later) links through
// PlayerAddresses.
#ifndef BRINDLE_HOST_SITE_PLAYER_ADDRESS_H
#define BRINDLE_HOST_SITE_PLAYER_ADDRESS_H

#include <cstddef>
#include <string>
#include <unordered_map>

#include "host_config.h"
#include "stats.h"

namespace brindle {

constexpr size_t kPlayerSlugLength = 32;
constexpr size_t kPlayerHashDigits = 12;

// The player's key in the run's players table: `id` when the identity mode
// is 1, `name` otherwise (never null for a player of a tree; "" if it were).
const char *player_key(const PlayerStats *player, const HostConfig *config);

// "players/<slug>-<hash>.html" for `key` (null reads as ""), relative to
// the site folder, with `hash_digits` (1 to 64) hex digits of the hash.
std::string player_page_path(const char *key, size_t hash_digits = kPlayerHashDigits);

// Every player's address in one tree. Two keys with the same slug and the
// same short hash (a chance of about one in 2^48 per pair) both take the
// whole 64-digit hash, so every address is unique and still depends only
// on the keys that share it. `hash_digits` is for tests that make such a
// pair happen.
class PlayerAddresses {
 public:
  PlayerAddresses(const GameStats *stats, const HostConfig *config,
                  size_t hash_digits = kPlayerHashDigits);

  // "players/....html" relative to the site folder; the player must be one
  // of the tree's.
  const std::string &path(const PlayerStats *player) const;

  // The link to the player's page from a page whose way back to the site
  // folder is `root` ("" for a page at the top, "../" for one a folder down).
  std::string href(const PlayerStats *player, const std::string &root) const {
    return root + path(player);
  }

 private:
  std::unordered_map<const PlayerStats *, std::string> paths_;
};

}  // namespace brindle

#endif
