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

bool apply_platform_ids(GString *token, PlayerRef *ref) {
  // logscan's name is the token's own text from its first byte, ended by
  // the NUL it wrote at the last '<'.
  if (ref->name != token->str) return false;
  char *name = token->str;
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
  name[uid_open] = '\0';
  name[uid_close] = '\0';
  name[last] = '\0';
  ref->name = name;
  ref->aux_id = name + uid_open + 1;
  const char *id = name + id_open + 1;
  ref->id = is_placeholder_id(id) ? name : id;
  return true;
}

}  // namespace brindle
