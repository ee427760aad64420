// aliases.cc: aliases of a player read as its canonical name or id.
#include "host/observe/aliases.h"

#include <cstdint>
#include <cstring>

namespace brindle {

Aliases::Aliases(const std::vector<std::pair<std::string, std::vector<std::string>>> &aliases,
                 gint32 identity_mode)
    : by_id_(identity_mode == 1) {
  for (const auto &alias : aliases) {
    for (const std::string &other : alias.second) canonical_.emplace(other, alias.first);
  }
}

void rename_in_token(GString *token, PlayerRef *ref, const std::string &name) {
  char *old = token->str;
  size_t old_name = std::strlen(old);
  size_t used = token->len > old_name ? token->len : old_name + 1;
  // What lies after the name's NUL, kept with the offsets into it.
  std::string rest(old + old_name + 1, used > old_name + 1 ? used - old_name - 1 : 0);
  // Pointers that may lie elsewhere (logscan's constants) are compared as
  // addresses: ordering unrelated pointers is not defined in C++.
  auto offset_of = [&](const char *p, ptrdiff_t *at) {
    auto address = reinterpret_cast<uintptr_t>(p), begin = reinterpret_cast<uintptr_t>(old);
    if (p == nullptr || address < begin || address > begin + used) return false;
    *at = static_cast<ptrdiff_t>(address - begin);
    return true;
  };
  ptrdiff_t team = 0, aux = 0, id = 0;
  bool team_in = offset_of(ref->team, &team), aux_in = offset_of(ref->aux_id, &aux),
       id_in = offset_of(ref->id, &id);
  size_t needed = name.size() + 1 + rest.size();
  // The recorded length only grows: the engine tests a token's length and
  // reads its text up to the first NUL.
  if (needed > token->len) g_string_set_size(token, needed);
  char *now = token->str;
  std::memcpy(now, name.c_str(), name.size() + 1);
  std::memcpy(now + name.size() + 1, rest.data(), rest.size());
  ptrdiff_t shift = static_cast<ptrdiff_t>(name.size()) - static_cast<ptrdiff_t>(old_name);
  auto moved = [&](ptrdiff_t at) -> char * {
    // A pointer to the name (an id that names no account) stays on it.
    return at == 0 ? now : now + at + shift;
  };
  ref->name = now;
  if (team_in) ref->team = moved(team);
  if (aux_in) ref->aux_id = moved(aux);
  if (id_in) ref->id = moved(id);
}

int Aliases::after_parse_player(GString *token, PlayerRef *ref, int result) {
  if (result != 1) return result;
  const char *key = by_id_ ? ref->id : ref->name;
  if (key == nullptr) return result;
  auto found = canonical_.find(key);
  if (found == canonical_.end()) return result;
  if (by_id_) {
    // The id lives as long as this setting; the engine copies what it keeps.
    ref->id = found->second.c_str();
  } else if (ref->name == token->str) {
    rename_in_token(token, ref, found->second);
  } else {
    ref->name = found->second.c_str();  // defensive: a name not in its token
  }
  return result;
}

}  // namespace brindle
