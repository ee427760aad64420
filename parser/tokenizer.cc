// tokenizer.cc: cuts a log line's body into quoted, parenthesised and
// unquoted tokens and hands the deciding token to the classifier.
// The read position and the token counter live at module level.
#include "parser/tokenizer.h"

#include <cstring>

#include "parser/classifier.h"

namespace logscan {
namespace {

// Columns of the time prefix that every line begins with; the body, whose
// first byte decides the line's shape, starts right after it.
constexpr gsize kPrefixLength = 25;

// True for the bytes that end a line: NUL, CR and LF.
bool ends_line(gchar c) { return c == '\0' || c == '\r' || c == '\n'; }

// Bytes that stop a run of plain bytes inside a quoted token (a quote, a
// backslash, a line end) and inside an unquoted one (a quote, '(' or a line
// end); the NUL always stops strcspn. Runs are appended in one piece rather
// than byte by byte.
constexpr char kQuotedStops[] = "\"\\\r\n";
constexpr char kUnquotedStops[] = "\"(\r\n";
constexpr char kLineEnds[] = "\r\n";

gsize run_length(const gchar *from, const char *stops) { return std::strcspn(from, stops); }

// Meaningful only during one parse_line; reset at the start of each call.
gsize read_position = 0;
guint32 tokens_read = 0;

// What g_string_truncate(token, 0) does, without the call per token.
void empty_token(GString *token) {
  if (token->len != 0) {
    token->len = 0;
    token->str[0] = '\0';
  }
}

// True when the first `length` bytes hold no NUL, CR or LF. One scan up to
// the first of them, which for a line read from a file is its end.
bool is_clean_prefix(const gchar *line, gsize length) {
  return run_length(line, kLineEnds) >= length;
}

// Appends `length` bytes. Within the room the string already has this is
// what g_string_append_len does, without its general insert path; beyond it
// GLib grows the string.
void append(GString *&token, const gchar *from, gsize length) {
  if (token->len + length < token->allocated_len) {
    std::memcpy(token->str + token->len, from, length);
    token->len += length;
    token->str[token->len] = '\0';
    return;
  }
  token = g_string_append_len(token, from, static_cast<gssize>(length));
}

// A double quote opens the token; the next unescaped one ends it.
// Backslash + '0'..'3' appends the byte after the digit, whatever it is,
// unless that byte is the string's NUL. Returns false when unterminated.
bool read_quoted(const gchar *line, GString *&token) {
  ++read_position;
  for (;;) {
    gsize plain = run_length(line + read_position, kQuotedStops);
    append(token, line + read_position, plain);
    read_position += plain;
    gchar c = line[read_position];
    if (c == '"') {
      ++read_position;
      return true;
    }
    if (ends_line(c)) return false;
    // A backslash; the byte after it is within the string.
    gchar next = line[read_position + 1];
    if (next >= '0' && next <= '3') {
      gchar escaped = line[read_position + 2];  // next is not NUL either
      if (escaped == '\0') return false;
      append(token, &escaped, 1);
      read_position += 3;
    } else {
      append(token, &c, 1);
      ++read_position;
    }
  }
}

// The rest of the line from '(' on; valid only when it ends in ')'. The
// read position is left at the line end either way.
bool read_parenthesised(const gchar *line, GString *&token) {
  gsize start = read_position;
  while (!ends_line(line[read_position])) ++read_position;
  append(token, line + start, read_position - start);
  return token->str[token->len - 1] == ')';
}

// Runs up to a double quote or the line end, or up to and including a byte
// that is followed by '('; what stops it is not consumed.
void read_unquoted(const gchar *line, GString *&token) {
  gsize start = read_position;
  read_position += 1 + run_length(line + start + 1, kUnquotedStops);
  append(token, line + start, read_position - start);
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
  for (GString *token : event->tokens) empty_token(token);
  event->code = EVENT_NONE;
  tokens_read = 0;
  if (!is_clean_prefix(line, kPrefixLength)) return 0;
  read_position = kPrefixLength;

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
