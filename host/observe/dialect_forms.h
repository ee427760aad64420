// dialect_forms.h: lines of the standard server log format that logscan
// misreads, read as the game means them. Two rewrite the line before
// logscan cuts it: a player token whose name holds double quotes, and a
// bracketed tail followed by spaces. The others classify the event logscan
// made of a line again; LogDialect (log_dialect.h) calls them and keeps
// the state they need (the current map, each player's role).
#ifndef BRINDLE_HOST_DIALECT_FORMS_H
#define BRINDLE_HOST_DIALECT_FORMS_H

#include <glib.h>

#include <cstring>
#include <string>

#include "parsed_event.h"

namespace brindle {

// A token's text is exactly `text`, or begins with it.
inline bool token_is(const GString *token, const char *text) {
  size_t length = std::strlen(text);
  return token->len == length && std::memcmp(token->str, text, length) == 0;
}
inline bool token_begins(const GString *token, const char *text) {
  size_t length = std::strlen(text);
  return token->len >= length && std::memcmp(token->str, text, length) == 0;
}

// Sets a token's text to the `length` bytes at `text` (which lie outside
// the token), in place when they fit, as they nearly always do: the
// parser's tokens keep their memory from line to line.
inline void assign_token(GString *token, const char *text, size_t length) {
  if (length < token->allocated_len) {
    std::memcpy(token->str, text, length);
    token->str[length] = '\0';
    token->len = length;
    return;
  }
  g_string_truncate(token, 0);
  g_string_append_len(token, text, static_cast<gssize>(length));
}

// The line as logscan is to read it, when it differs from `line` (a line
// after the position groups are out): a player token ("NAME<uid><id><team>",
// NAME holding double quotes) is taken whole, to the `>"` that closes its
// team bracket, its inner quotes escaped as logscan's `\1"`
// (adapt_quoted_names); and when only spaces, tabs or a carriage return
// follow the line's last `)`, the line ends there (adapt_tail). Writes *out
// and returns true when anything changed; reads no byte past the line's
// NUL. A player token stands first in a player line, and after a verb that
// names a player next (killed, attacked, against, assisted killing).
bool adapt_quotes_and_tail(const char *line, std::string *out);
bool adapt_quoted_names(const char *line, std::string *out);
// `length`: the bytes before the line's NUL.
bool adapt_tail(const char *line, size_t length, std::string *out);

// True when the unquoted token is a verb that a player token follows.
bool token_names_a_player_next(const GString *token);

// The team of a player token (the text of its last bracket pair) when the
// token has the form NAME<uid><id><team>; false otherwise.
bool standard_team(const GString *token, const char **team, size_t *length);

// The key a player's held role is kept under: the account id of a token
// NAME<uid><id><team>, or NAME when the id names no account; the token
// without its team bracket otherwise.
std::string role_key(const GString *token);

// The text of a token in ASCII lower case.
std::string lower_text(const GString *token);

// True when one of the tokens from `first` on holds `text`.
bool some_token_holds(const ParsedEvent *event, guint32 first, const char *text);

}  // namespace brindle

#endif
