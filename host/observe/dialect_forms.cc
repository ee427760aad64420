// dialect_forms.cc: player tokens with quotes inside, bracketed tails with
// spaces after them, and the token tests of the rules for misread lines.
#include "host/observe/dialect_forms.h"

#include <cstring>

#include "host/observe/platform_ids.h"

namespace brindle {

namespace {

constexpr size_t kTimePrefix = 25;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A byte that may follow the closing quote of a token: logscan's tokens
// are separated by spaces, and a quoted value inside a tail ends at `")`.
bool ends_token(char c) { return c == ' ' || c == ')' || c == '\0' || c == '\r' || c == '\n'; }

// True when [name, close) ends in <digits><id><team> after a NAME that is
// not empty, the brackets holding no quote or angle bracket; `close`
// points at the team bracket's '>'.
bool player_shaped(const char *name, const char *close) {
  const char *p = close;
  for (int group = 0; group < 3; group++) {
    if (p <= name || *p != '>') return false;
    const char *q = p - 1;
    while (q > name && *q != '<' && *q != '>' && *q != '"') {
      if (group == 2 && !is_digit(*q)) return false;
      q--;
    }
    if (q <= name || *q != '<' || (group == 2 && q == p - 1)) return false;
    p = q - 1;  // the '>' of the group before, or the name's last byte
  }
  return p >= name;
}

// The closing quote of the quoted token whose text begins at `text`, as
// the game means it: the first quote, unless it stands inside a player's
// name (neither after a '>' nor before a token's end) and a player-shaped
// token ends at a later `>"`. Null when the token has no closing quote.
const char *closing_quote(const char *text, bool player_position, bool *inner) {
  *inner = false;
  const char *close = std::strchr(text, '"');
  if (close == nullptr || !player_position) return close;
  if ((close > text && close[-1] == '>') || ends_token(close[1])) return close;
  for (const char *end = std::strstr(close, ">\""); end != nullptr;
       end = std::strstr(end + 1, ">\"")) {
    if (!ends_token(end[2])) continue;
    if (!player_shaped(text, end)) return close;
    *inner = true;
    return end + 1;
  }
  return close;
}

// The length to keep when only spaces, tabs or a carriage return stand
// between the line's last ')' and its end; 0 when nothing is to be cut.
size_t tail_length(const char *line, size_t length) {
  size_t end = length;
  if (end > 0 && line[end - 1] == '\n') end--;
  size_t plain = end;
  if (plain > 0 && line[plain - 1] == '\r') plain--;
  while (end > kTimePrefix &&
         (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) {
    end--;
  }
  if (end == plain || end <= kTimePrefix || line[end - 1] != ')') return 0;
  return end;
}

// True when the unquoted token [from, to) is a verb that a player follows:
// the victim of a kill or an attack, the one assisted or acted against.
bool names_a_player_next(const char *from, const char *to) {
  static const char *const kVerbEnds[] = {"killed ", "attacked ", "against ", "killing "};
  size_t length = static_cast<size_t>(to - from);
  for (const char *end : kVerbEnds) {
    size_t n = std::strlen(end);
    if (length >= n && std::memcmp(to - n, end, n) == 0) return true;
  }
  return false;
}

}  // namespace

bool adapt_quotes_and_tail(const char *line, std::string *out) {
  std::string named;
  bool changed = adapt_quoted_names(line, &named);
  const char *text = changed ? named.c_str() : line;
  if (adapt_tail(text, changed ? named.size() : std::strlen(line), out)) return true;
  if (changed) out->swap(named);
  return changed;
}

bool adapt_tail(const char *line, size_t length, std::string *out) {
  size_t keep = length > kTimePrefix ? tail_length(line, length) : 0;
  if (keep == 0) return false;
  out->assign(line, keep);
  *out += '\n';
  return true;
}

bool adapt_quoted_names(const char *line, std::string *out) {
  // Player lines only: the actor, and a player after a verb that names one.
  if (std::strlen(line) <= kTimePrefix || line[kTimePrefix] != '"') return false;
  bool changed = false;
  const char *p = line + kTimePrefix;
  const char *copied = line;
  bool player_next = true;  // the actor
  for (int token = 0; token < 5 && *p != '\0';) {
    while (*p == ' ') p++;
    if (*p == '"') {
      bool inner = false;
      const char *close = closing_quote(p + 1, player_next, &inner);
      player_next = false;
      if (close == nullptr) break;
      if (inner) {
        if (!changed) out->clear();
        changed = true;
        out->append(copied, static_cast<size_t>(p + 1 - copied));
        for (const char *q = p + 1; q < close; q++) {
          if (*q == '"') *out += "\\1";
          *out += *q;
        }
        copied = close;
      }
      p = close + 1;
      token++;
    } else if (*p == '(' || *p == '\0' || *p == '\r' || *p == '\n') {
      break;
    } else {
      // An unquoted token runs to a quote, a '(' or the line's end.
      const char *from = p;
      while (*p != '"' && *p != '(' && *p != '\0' && *p != '\r' && *p != '\n') p++;
      player_next = names_a_player_next(from, p);
      token++;
    }
  }
  if (changed) out->append(copied);
  return changed;
}

bool token_names_a_player_next(const GString *token) {
  return names_a_player_next(token->str, token->str + token->len);
}

bool standard_team(const GString *token, const char **team, size_t *length) {
  // NAME<uid><id><team>, read from the end without a copy: the team's
  // bracket, the id's (no angle brackets inside), the user number's (ASCII
  // digits), and a name that is not empty.
  const char *begin = token->str;
  const char *p = begin + token->len;
  if (token->len < 8 || p[-1] != '>') return false;
  const char *close = p - 1;
  const char *open = close;
  while (open > begin && open[-1] != '<' && open[-1] != '>') open--;
  if (open <= begin + 1 || open[-1] != '<') return false;
  const char *team_open = open - 1;
  const char *q = team_open;  // the id's '>'
  if (q <= begin || q[-1] != '>') return false;
  q--;
  while (q > begin && q[-1] != '<' && q[-1] != '>') q--;
  if (q <= begin + 1 || q[-1] != '<') return false;
  q--;                        // the id's '<'
  if (q <= begin || q[-1] != '>') return false;
  const char *digits_end = q - 1;
  const char *d = digits_end;
  while (d > begin && d[-1] >= '0' && d[-1] <= '9') d--;
  if (d == digits_end || d <= begin + 1 || d[-1] != '<') return false;
  *team = team_open + 1;
  *length = static_cast<size_t>(close - (team_open + 1));
  return true;
}

std::string role_key(const GString *token) {
  std::string name(token->str, token->len);
  size_t last = name.rfind('<');
  if (last != std::string::npos && last > 0 && name.back() == '>') name.resize(last);
  PlatformSplit split;
  if (!find_platform_split(name.c_str(), &split)) return name;
  std::string id = name.substr(split.id_open + 1, split.last - split.id_open - 1);
  return is_placeholder_id(id.c_str()) ? name.substr(0, split.uid_open) : id;
}

std::string lower_text(const GString *token) {
  std::string text(token->str, token->len);
  for (char &c : text) c = g_ascii_tolower(c);
  return text;
}

bool some_token_holds(const ParsedEvent *event, guint32 first, const char *text) {
  for (guint32 i = first; i < event->token_count && i < PARSED_EVENT_TOKENS; i++) {
    const GString *token = event->tokens[i];
    if (g_strstr_len(token->str, static_cast<gssize>(token->len), text) != nullptr) return true;
  }
  return false;
}

}  // namespace brindle
