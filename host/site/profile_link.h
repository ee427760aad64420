// profile_link.h: the public profile page of a player's account, for
// [site] profile_links. The address is built from the 64-bit account
// number computed from the id, never from the id's text itself.
#ifndef BRINDLE_HOST_SITE_PROFILE_LINK_H
#define BRINDLE_HOST_SITE_PROFILE_LINK_H

#include <glib.h>

#include <string>

namespace brindle {

// The 64-bit Steam account number of `id` in the form STEAM_X:Y:Z (Y 0 or
// 1, Z at most 2^31 - 1) or [U:1:N] (N at most 2^32 - 1), digits only;
// false for any other text.
bool steam64_of(const std::string &id, guint64 *number);

// https://steamcommunity.com/profiles/NUMBER, or "" when `id` names no
// Steam account.
std::string steam_profile_url(const std::string &id);

}  // namespace brindle

#endif
