// platform_ids.cc: NAME<uid><ID> player names split into name, user number
// and account id.
#include "host/observe/platform_ids.h"

#include <cstring>

namespace brindle {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_placeholder_id(const char *id) {
  static const char *const kNoAccount[] = {"", "BOT", "HLTV", "Console"};
  for (const char *word : kNoAccount) {
    if (std::strcmp(id, word) == 0) return true;
  }
  return std::strncmp(id, "STEAM_ID_", 9) == 0 || std::strncmp(id, "VALVE_ID_", 9) == 0;
}

bool find_platform_split(const char *name, PlatformSplit *split) {
  size_t length = std::strlen(name);
  if (length < 6 || name[length - 1] != '>') return false;  // shortest: P<0><>
  size_t last = length - 1;  // the final '>'
  size_t id_open = last;     // the '<' that opens I
  while (id_open > 0 && name[id_open - 1] != '<') {
    if (name[id_open - 1] == '>') return false;  // I holds no '>'
    id_open--;
  }
  if (id_open == 0) return false;
  id_open--;
  if (id_open < 3 || name[id_open - 1] != '>') return false;
  size_t uid_close = id_open - 1;
  size_t uid_open = uid_close;  // the nearest '<' before <U>'s '>'
  while (uid_open > 0 && name[uid_open - 1] != '<') uid_open--;
  if (uid_open == 0) return false;
  uid_open--;
  if (uid_open == 0 || uid_close == uid_open + 1) return false;  // P and U not empty
  for (size_t i = uid_open + 1; i < uid_close; i++) {
    if (!is_digit(name[i])) return false;
  }
  split->uid_open = uid_open;
  split->uid_close = uid_close;
  split->id_open = id_open;
  split->last = last;
  return true;
}

bool apply_platform_ids(GString *token, PlayerRef *ref) {
  // logscan's name is the token's own text from its first byte, ended by
  // the NUL it wrote at the last '<'.
  if (ref->name != token->str) return false;
  char *name = token->str;
  PlatformSplit split;
  if (!find_platform_split(name, &split)) return false;
  name[split.uid_open] = '\0';
  name[split.uid_close] = '\0';
  name[split.last] = '\0';
  ref->name = name;
  ref->aux_id = name + split.uid_open + 1;
  const char *id = name + split.id_open + 1;
  ref->id = is_placeholder_id(id) ? name : id;
  return true;
}

int PlatformIds::after_parse_player(GString *token, PlayerRef *ref, int result) {
  if (result != 1 || !apply_platform_ids(token, ref)) return result;
  // The id is the name when it names no account; the token still holds it
  // after the name's NUL and the user number's.
  if (ref->id == ref->name) {
    const char *id = ref->aux_id + std::strlen(ref->aux_id) + 2;  // past "\0<"
    if (std::strcmp(id, "BOT") == 0) bot_names_.insert(ref->name);
  }
  return result;
}

void AccountTokens::count(const char *name) {
  tokens_++;
  PlatformSplit split;
  if (!find_platform_split(name, &split)) return;
  std::string id(name + split.id_open + 1, split.last - split.id_open - 1);
  if (!is_placeholder_id(id.c_str())) with_account_++;
}

int AccountTokens::after_parse_player(GString * /*token*/, PlayerRef *ref, int result) {
  if (result == 1 && ref->name != nullptr) count(ref->name);
  return result;
}

std::string account_id_hint(const AccountTokens &counts) {
  if (counts.tokens() == 0 || counts.with_account() * 2 <= counts.tokens()) return "";
  guint64 percent = counts.with_account() * 100 / counts.tokens();
  return std::to_string(counts.with_account()) + " of " + std::to_string(counts.tokens()) +
         " player tokens (" + std::to_string(percent) +
         " %) carry an account id (NAME<uid><ID>) but platform_ids is off, so every "
         "reconnect counts as another player: set platform_ids = true and identity_mode = 1, "
         "or let brindle init write a configuration for these logs";
}

}  // namespace brindle
