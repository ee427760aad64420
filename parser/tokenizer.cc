// tokenizer.cc: cuts a log line's body into quoted, parenthesised and
// unquoted tokens and hands the deciding token to the classifier.
// The read position and the token counter live at module level.
#include "parser/tokenizer.h"

#include "parser/classifier.h"

namespace logscan {
namespace {

// Columns of the time prefix that every line begins with; the body, whose
// first byte decides the line's shape, starts right after it.
constexpr gsize kPrefixLength = 25;

// True for the bytes that end a line: NUL, CR and LF.
bool ends_line(gchar c) { return c == '\0' || c == '\r' || c == '\n'; }

// Meaningful only during one parse_line; reset at the start of each call.
gsize read_position = 0;
guint32 tokens_read = 0;

// Every GLib string operation returns the string it worked on; the slot
// keeps whatever it returns.
void empty_token(GString *&token) { token = g_string_truncate(token, 0); }

// A double quote opens the token; the next unescaped one ends it.
// Backslash + '0'..'3' appends the byte after the digit, whatever it is,
// unless that byte is the string's NUL. Returns false when unterminated.
bool read_quoted(const gchar *line, GString *&token) {
  ++read_position;
  for (;;) {
    gchar c = line[read_position];
    if (c == '"') {
      ++read_position;
      return true;
    }
    if (ends_line(c)) return false;
    gchar next = line[read_position + 1];  // c is not NUL, so this is in the string
    if (c == '\\' && next >= '0' && next <= '3') {
      gchar escaped = line[read_position + 2];  // next is not NUL either
      if (escaped == '\0') return false;
      token = g_string_append_c(token, escaped);
      read_position += 3;
      continue;
    }
    token = g_string_append_c(token, c);
    ++read_position;
  }
}

// The rest of the line from '(' on; valid only when it ends in ')'. The
// read position is left at the line end either way.
bool read_parenthesised(const gchar *line, GString *&token) {
  gsize start = read_position;
  while (!ends_line(line[read_position])) ++read_position;
  token = g_string_append_len(token, line + start, static_cast<gssize>(read_position - start));
  return token->str[token->len - 1] == ')';
}

// Runs up to a double quote or the line end, or up to and including a byte
// that is followed by '('; what stops it is not consumed.
void read_unquoted(const gchar *line, GString *&token) {
  gsize start = read_position;
  do {
    ++read_position;
  } while (!ends_line(line[read_position]) && line[read_position] != '"' &&
           line[read_position] != '(');
  token = g_string_append_len(token, line + start, static_cast<gssize>(read_position - start));
}

// Reads the token at index tokens_read. Returns true and counts it, or
// returns false with the token left empty: no token before the line end,
// an unterminated quote, a parenthesised token without its ')'.
bool read_token(const gchar *line, ParsedEvent *event) {
  while (line[read_position] == ' ') ++read_position;
  gchar first = line[read_position];
  if (ends_line(first)) return false;
  GString *&token = event->tokens[tokens_read];
  bool ok = true;
  if (first == '"') {
    ok = read_quoted(line, token);
  } else if (first == '(') {
    ok = read_parenthesised(line, token);
  } else {
    read_unquoted(line, token);
  }
  if (!ok) {
    empty_token(token);
    return false;
  }
  ++tokens_read;
  return true;
}

// Reads `count` tokens; false at the first that fails.
bool read_tokens(const gchar *line, ParsedEvent *event, guint32 count) {
  for (guint32 i = 0; i < count; ++i) {
    if (!read_token(line, event)) return false;
  }
  return true;
}

}  // namespace

int parse_line(const gchar *line, ParsedEvent *event) {
  for (GString *&token : event->tokens) empty_token(token);
  event->code = EVENT_NONE;
  tokens_read = 0;
  for (read_position = 0; read_position < kPrefixLength; ++read_position) {
    if (ends_line(line[read_position])) return 0;
  }

  gint32 code;
  switch (line[kPrefixLength]) {
    case '"':
      if (!read_tokens(line, event, 2)) return 0;
      code = classify_player_line(event->tokens[1]);
      break;
    case 'T':
      if (!read_tokens(line, event, 3)) return 0;
      code = classify_team_line(event->tokens[2]);
      break;
    default:
      if (!read_tokens(line, event, 1)) return 0;
      code = classify_plain_line(event->tokens[0]);
      break;
  }
  event->code = code;

  // From here a faulty token only ends the cutting.
  while (tokens_read < PARSED_EVENT_TOKENS && read_token(line, event)) {
  }
  event->token_count = tokens_read;
  return 1;
}

}  // namespace logscan
