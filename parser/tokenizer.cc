// tokenizer.cc: cuts a log line's body into quoted, parenthesised and
// unquoted tokens and hands the deciding token to the classifier.
// The read position and the token counter live at module level.
#include "parser/tokenizer.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// end), and the line ends alone; the NUL stops every run. Runs are found by
// one scan and appended in one piece rather than byte by byte.
enum StopSet : guint8 { kQuotedStops = 1, kUnquotedStops = 2, kLineEnds = 4 };

struct StopTable {
  guint8 sets[256];
  constexpr StopTable() : sets() {
    sets[0] = kQuotedStops | kUnquotedStops | kLineEnds;
    sets[static_cast<guchar>('\r')] = kQuotedStops | kUnquotedStops | kLineEnds;
    sets[static_cast<guchar>('\n')] = kQuotedStops | kUnquotedStops | kLineEnds;
    sets[static_cast<guchar>('"')] = kQuotedStops | kUnquotedStops;
    sets[static_cast<guchar>('\\')] = kQuotedStops;
    sets[static_cast<guchar>('(')] = kUnquotedStops;
  }
};
constexpr StopTable kStops;

// `end` is one past the NUL of the line being cut: sixteen bytes are
// compared or moved at once from wherever that many lie before it, so
// nothing past the NUL is ever read.
bool has_block(const gchar *from, const gchar *end) { return end - from >= 16; }

#if defined(__SSE2__)
// Bit i set when byte i of the 16 at `from` is a NUL, CR, LF or one of `a`, `b`.
int stop_mask(const gchar *from, char a, char b) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
  const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()),
                                    _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                 _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
  const __m128i others =
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(a)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b)));
  return _mm_movemask_epi8(_mm_or_si128(ends, others));
}
#endif

// The first byte of `set` at or after `from`, in the line that begins at
// `start`: sixteen bytes at a time where the platform has SSE2, the last
// few through the block that ends at the NUL (its mask shifted to `from`;
// the NUL is in every set, so the shifted mask is never empty), and a byte
// at a time through the table otherwise.
template <StopSet kSet>
const gchar *find_stop(const gchar *from, const gchar *end, const gchar *start) {
#if defined(__SSE2__)
  {
    constexpr char a = kSet == kQuotedStops ? '"' : kSet == kUnquotedStops ? '"' : '\r';
    constexpr char b = kSet == kQuotedStops ? '\\' : kSet == kUnquotedStops ? '(' : '\n';
    for (; has_block(from, end); from += 16) {
      int mask = stop_mask(from, a, b);
      if (mask != 0) return from + __builtin_ctz(static_cast<unsigned>(mask));
    }
    if (end - start >= 16) {
      const gchar *block = end - 16;
      unsigned mask = static_cast<unsigned>(stop_mask(block, a, b)) >> (from - block);
      return from + __builtin_ctz(mask);
    }
  }
#else
  (void)start;
#endif
  while ((kStops.sets[static_cast<guchar>(*from)] & kSet) == 0) ++from;
  return from;
}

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

// True when the first kPrefixLength bytes hold no NUL, CR or LF. A line at
// least that long has no NUL there; a CR or LF is looked for in the two
// blocks of sixteen that cover the prefix, the second overlapping the first.
bool is_clean_prefix(const gchar *line, const gchar *end) {
  if (end - line <= static_cast<gssize>(kPrefixLength)) return false;
#if defined(__SSE2__)
  static_assert(kPrefixLength > 16 && kPrefixLength <= 32, "two blocks cover the prefix");
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line));
  const __m128i last =
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + kPrefixLength - 16));
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(first, cr), _mm_cmpeq_epi8(first, lf)),
                                    _mm_or_si128(_mm_cmpeq_epi8(last, cr), _mm_cmpeq_epi8(last, lf)));
  return _mm_movemask_epi8(hits) == 0;
#else
  return find_stop<kLineEnds>(line, end, line) - line >= static_cast<gssize>(kPrefixLength);
#endif
}

// Copies at most 16 bytes without a call: two moves that overlap in the
// middle, each within the `length` bytes on both sides.
G_ALWAYS_INLINE inline void copy_short(gchar *to, const gchar *from, gsize length) {
  if (length >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + length - 8, from + length - 8, 8);
  } else if (length >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + length - 4, from + length - 4, 4);
  } else if (length > 0) {
    to[0] = from[0];
    to[length / 2] = from[length / 2];
    to[length - 1] = from[length - 1];
  }
}

// Appends `length` bytes. Within the room the string already has this is
// what g_string_append_len does, without its general insert path; a short
// run moves as one 16-byte block when the line and the string both have
// that room (what lands after the new NUL is spare room). Beyond the room
// GLib grows the string.
G_ALWAYS_INLINE inline void append(GString *&token, const gchar *from, gsize length, const gchar *end) {
  if (token->len + length < token->allocated_len) {
    gchar *to = token->str + token->len;
    if (length <= 16 && token->allocated_len - token->len > 16 && has_block(from, end)) {
      std::memcpy(to, from, 16);
    } else if (length <= 16) {
      copy_short(to, from, length);
    } else {
#if defined(__GNUC__)
      // Checked against the string's room (the condition above keeps the
      // copy inside it), so a build that fortifies its copies checks this
      // one too: the compiler cannot know the size of a GString's buffer.
      __builtin___memcpy_chk(to, from, length, token->allocated_len - token->len);
#else
      std::memcpy(to, from, length);
#endif
    }
    token->len += length;
    token->str[token->len] = '\0';
    return;
  }
  token = g_string_append_len(token, from, static_cast<gssize>(length));
}

// Appends one byte, as g_string_append_c does.
void append_byte(GString *&token, gchar c) {
  if (token->len + 1 < token->allocated_len) {
    token->str[token->len++] = c;
    token->str[token->len] = '\0';
    return;
  }
  token = g_string_append_c(token, c);
}

// The cut of one line in progress: where reading stands and how many
// tokens are counted. Kept in locals while a line is cut and stored into
// the module-level read position and counter when parse_line returns.
struct Cut {
  const gchar *line;
  const gchar *end;  // one past the NUL
  const gchar *at;
  guint32 tokens;
  ParsedEvent *event;
};

// A double quote opens the token; the next unescaped one ends it.
// Backslash + '0'..'3' appends the byte after the digit, whatever it is,
// unless that byte is the string's NUL. Returns false when unterminated.
bool read_quoted(Cut &cut, GString *&token) {
  const gchar *p = cut.at + 1;
  for (;;) {
    const gchar *stop = find_stop<kQuotedStops>(p, cut.end, cut.line);
    append(token, p, static_cast<gsize>(stop - p), cut.end);
    p = stop;
    gchar c = *p;
    if (c == '"') {
      cut.at = p + 1;
      return true;
    }
    if (ends_line(c)) {
      cut.at = p;
      return false;
    }
    // A backslash; the byte after it is within the string.
    gchar next = p[1];
    if (next >= '0' && next <= '3') {
      gchar escaped = p[2];  // next is not NUL either
      if (escaped == '\0') {
        cut.at = p + 2;
        return false;
      }
      append_byte(token, escaped);
      p += 3;
    } else {
      append_byte(token, c);
      ++p;
    }
  }
}

// The rest of the line from '(' on; valid only when it ends in ')'. The
// read position is left at the line end either way.
bool read_parenthesised(Cut &cut, GString *&token) {
  const gchar *stop = find_stop<kLineEnds>(cut.at, cut.end, cut.line);
  append(token, cut.at, static_cast<gsize>(stop - cut.at), cut.end);
  cut.at = stop;
  return token->str[token->len - 1] == ')';
}

// Runs up to a double quote or the line end, or up to and including a byte
// that is followed by '('; what stops it is not consumed.
void read_unquoted(Cut &cut, GString *&token) {
  const gchar *stop = find_stop<kUnquotedStops>(cut.at + 1, cut.end, cut.line);
  append(token, cut.at, static_cast<gsize>(stop - cut.at), cut.end);
  cut.at = stop;
}

// Reads the token at index cut.tokens. Returns true and counts it, or
// returns false with the token left empty: no token before the line end,
// an unterminated quote, a parenthesised token without its ')'.
bool read_token(Cut &cut) {
  while (*cut.at == ' ') ++cut.at;
  gchar first = *cut.at;
  if (ends_line(first)) return false;
  GString *&token = cut.event->tokens[cut.tokens];
  bool ok = true;
  if (first == '"') {
    ok = read_quoted(cut, token);
  } else if (first == '(') {
    ok = read_parenthesised(cut, token);
  } else {
    read_unquoted(cut, token);
  }
  if (!ok) {
    empty_token(token);
    return false;
  }
  ++cut.tokens;
  return true;
}

// The tokens the shape of a line needs before it can be classified: two
// for a player line (the verb), three for a team line, one otherwise.
guint32 tokens_to_classify(gchar first) {
  return first == '"' ? 2 : first == 'T' ? 3 : 1;
}

gint32 classify(gchar first, const ParsedEvent *event) {
  if (first == '"') return classify_player_line(event->tokens[1]);
  if (first == 'T') return classify_team_line(event->tokens[2]);
  return classify_plain_line(event->tokens[0]);
}

// Cuts the body of a line whose prefix is clean; see parse_line. One loop,
// so that the scan's constants stay in registers for the whole line.
int cut_body(Cut &cut) {
  ParsedEvent *event = cut.event;
  const gchar first = *cut.at;
  const guint32 needed = tokens_to_classify(first);
  while (cut.tokens < PARSED_EVENT_TOKENS) {
    if (!read_token(cut)) {
      // Before the classification a faulty token rejects the line; after
      // it, it only ends the cutting.
      if (cut.tokens < needed) return 0;
      break;
    }
    if (cut.tokens == needed) event->code = classify(first, event);
  }
  event->token_count = cut.tokens;
  return 1;
}

}  // namespace

int parse_line(const gchar *line, ParsedEvent *event) {
  // Emptied without a test: each string has room for its NUL.
  for (GString *token : event->tokens) {
    token->len = 0;
    token->str[0] = '\0';
  }
  event->code = EVENT_NONE;
  tokens_read = 0;
  read_position = 0;
  const gchar *end = line + std::strlen(line) + 1;
  if (!is_clean_prefix(line, end)) return 0;
  Cut cut = {line, end, line + kPrefixLength, 0, event};
  int result = cut_body(cut);
  read_position = static_cast<gsize>(cut.at - cut.line);
  tokens_read = cut.tokens;
  return result;
}

}  // namespace logscan
