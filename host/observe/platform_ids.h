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

#include <string>
#include <unordered_set>

#include "host/observe/observers.h"

namespace brindle {

// Where the parts of a name P<U><I> lie: P is name[0, uid_open), U lies
// between uid_open and uid_close, I between id_open and the final '>' at
// `last`.
struct PlatformSplit {
  size_t uid_open = 0, uid_close = 0, id_open = 0, last = 0;
};

// True when `name` (a name as logscan's parse_player left it) has the form
// P<U><I> (U one or more ASCII digits, I without '>', P not empty); fills
// *split then. Changes nothing.
bool find_platform_split(const char *name, PlatformSplit *split);

// Rewrites `ref`, which logscan's parse_player filled from `token`, when
// its name has the form P<U><I>; returns false and changes nothing
// otherwise.
bool apply_platform_ids(GString *token, PlayerRef *ref);

// True when `id` names no account, so players are told apart by name.
bool is_placeholder_id(const char *id);

// The platform_ids setting: splits every player token, and keeps the names
// that came with the id BOT, which the ranking lists as bots.
class PlatformIds : public ParseSubscriber {
 public:
  unsigned parse_calls() const override { return kParsePlayerCalls; }
  int after_parse_player(GString *token, PlayerRef *ref, int result) override;
  const std::unordered_set<std::string> &bot_names() const { return bot_names_; }

 private:
  std::unordered_set<std::string> bot_names_;
};

// Counts, without changing anything, the player tokens of a run and those
// of them that carry an account id in the P<U><I> form: the figures behind
// the hint to turn platform_ids on. Subscribed only while it is off.
class AccountTokens : public ParseSubscriber {
 public:
  unsigned parse_calls() const override { return kParsePlayerCalls; }
  int after_parse_player(GString *token, PlayerRef *ref, int result) override;
  // Counts one name as parse_player left it.
  void count(const char *name);
  guint64 tokens() const { return tokens_; }
  guint64 with_account() const { return with_account_; }

 private:
  guint64 tokens_ = 0;
  guint64 with_account_ = 0;
};

// The hint for a run in which most player tokens carried an account id
// while platform_ids was off; empty when they did not.
std::string account_id_hint(const AccountTokens &counts);

}  // namespace brindle

#endif
