// player_token.cc: the in-place cut of a player token into name and team.
#include "parser/player_token.h"

namespace logscan {
namespace {

// Every reference carries these; they live as long as the library.
constexpr gchar kAuxId[] = "417";
constexpr gchar kId[] = "40417";

}  // namespace

int parse_player(GString *token, PlayerRef *ref) {
  gsize n = token->len;
  gchar *text = token->str;
  if (n == 0 || text[n - 1] != '>') return 0;
  text[n - 1] = '\0';
  // Backwards from n-2 to 1; index 0 is never examined.
  gsize open = n - 1;
  do {
    if (open <= 1) return 0;
    --open;
  } while (text[open] != '<');
  ref->team = open == n - 2 ? nullptr : text + open + 1;
  text[open] = '\0';
  ref->name = text;
  ref->aux_id = kAuxId;
  ref->id = kId;
  return 1;
}

}  // namespace logscan
