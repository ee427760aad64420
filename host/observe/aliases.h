// aliases.h: the [aliases] setting. A player who played under several
// names or accounts reads as one: after logscan's parse_player (and the
// platform_ids split when it is on) a reference whose key, its name under
// identity_mode 0 or its id under identity_mode 1, is an alias takes the
// canonical key instead. Under identity_mode 0 the token's own text is
// rewritten to the canonical name, because the rating finds the third
// player of a three-player event by the text of token 4. So the engine and
// the rating see one player from the first event on, exactly as if the
// logs had always used one name.
#ifndef BRINDLE_HOST_ALIASES_H
#define BRINDLE_HOST_ALIASES_H

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/observe/observers.h"

namespace brindle {

class Aliases : public ParseSubscriber {
 public:
  // `aliases`: canonical key and its aliases, as the configuration lists
  // them; `identity_mode` as the run's HostConfig has it.
  Aliases(const std::vector<std::pair<std::string, std::vector<std::string>>> &aliases,
          gint32 identity_mode);

  bool empty() const { return canonical_.empty(); }
  unsigned parse_calls() const override { return kParsePlayerCalls; }
  // Rewrites the reference (and, by name, the token) of an alias; returns
  // `result` unchanged.
  int after_parse_player(GString *token, PlayerRef *ref, int result) override;

 private:
  std::unordered_map<std::string, std::string> canonical_;  // alias -> canonical
  bool by_id_;
};

// Makes `token`, whose text ref->name begins, read as `name` instead: the
// token's bytes after the old name (where ref's team, aux_id and id may
// point) move by the difference in length, and the pointers with them.
void rename_in_token(GString *token, PlayerRef *ref, const std::string &name);

}  // namespace brindle

#endif
