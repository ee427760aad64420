// platform_ids.h: player tokens as real servers write them,
// NAME<uid><ID><TEAM>. logscan keeps everything before the last bracket
// pair as the name, so the user number and the account id stay part of it
// and every reconnect makes another player. With the platform_ids setting
// the host reads them out of the name logscan produced: the name becomes
// NAME, aux_id the user number and id the account id (or NAME itself for
// ids that name no account: bots, HLTV, the console, LAN and pending
// placeholders, an empty id), cut in place in the token as logscan cuts
// it, so the token reads as NAME afterwards.
#ifndef BRINDLE_HOST_PLATFORM_IDS_H
#define BRINDLE_HOST_PLATFORM_IDS_H

#include "host/observe/observers.h"

namespace brindle {

// Rewrites `ref`, which logscan's parse_player filled from `token`, when
// its name has the form P<U><I> (U one or more ASCII digits, I without
// '>', P not empty); returns false and changes nothing otherwise.
bool apply_platform_ids(GString *token, PlayerRef *ref);

// True when `id` names no account, so players are told apart by name.
bool is_placeholder_id(const char *id);

class PlatformIds : public ParseSubscriber {
 public:
  unsigned parse_calls() const override { return kParsePlayerCalls; }
  int after_parse_player(GString *token, PlayerRef *ref, int result) override {
    if (result == 1) apply_platform_ids(token, ref);
    return result;
  }
};

}  // namespace brindle

#endif
