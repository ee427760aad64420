// tokenizer.cc: cuts a log line's body into quoted, parenthesised and
// unquoted tokens and hands the deciding token to the classifier.
// The read position and the token counter live at module level.
//
// Each token's text is found by one search for the bytes that can end it:
// a quote and a backslash in a quoted token, a quote and '(' in an
// unquoted one, and in every kind each byte up to CR, which takes the three
// line ends in one compare (the few other control bytes are looked at and
// passed over). Sixteen bytes are compared at once where the platform has
// SSE2, and a text that is one piece of the line is stored with one or two
// moves.
#include "parser/tokenizer.h"

// LOGSCAN_BYTEWISE_SCAN leaves SSE2 out, so that the tests can run the
// byte-at-a-time search of other platforms here too.
#if defined(__SSE2__) && !defined(LOGSCAN_BYTEWISE_SCAN)
#define LOGSCAN_SSE2 1
#endif

#include <cstring>
#if defined(LOGSCAN_SSE2)
#include <emmintrin.h>
#endif

#include "parser/classifier.h"

namespace logscan {
namespace {

// Columns of the time prefix that every line begins with; the body, whose
// first byte decides the line's shape, starts right after it.
constexpr gsize kPrefixLength = 25;
constexpr gsize kBlock = 16;

// True for the bytes that end a line: NUL, CR and LF.
bool ends_line(gchar c) { return c == '\0' || c == '\r' || c == '\n'; }

// The string being cut: `nul` is its terminating NUL, more than
// kPrefixLength bytes after `start`, so that the string holds a block.
// Nothing after the NUL is read.
struct Line {
  const gchar *start;
  const gchar *nul;
};

// The kinds of token, by the bytes their search stops at besides those up
// to CR.
enum class Kind { kQuoted, kUnquoted, kParenthesised };

#if defined(LOGSCAN_SSE2)
G_ALWAYS_INLINE inline __m128i load(const gchar *from) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
}

// Bit i set when byte i of `bytes` stops the search of kKind.
template <Kind kKind>
G_ALWAYS_INLINE inline unsigned stops(__m128i bytes) {
  // min(b, 13) == b exactly when b <= 13, unsigned.
  __m128i hits = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8('\r')), bytes);
  if (kKind != Kind::kParenthesised) {
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')));
  }
  if (kKind == Kind::kQuoted) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
  if (kKind == Kind::kUnquoted) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('(')));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#else
template <Kind kKind>
bool stops(gchar c) {
  if (static_cast<guchar>(c) <= static_cast<guchar>('\r')) return true;
  if (kKind == Kind::kQuoted) return c == '"' || c == '\\';
  if (kKind == Kind::kUnquoted) return c == '"' || c == '(';
  return false;
}
#endif

// The first byte at or after `p` (p <= line.nul) that stops kKind's
// search; the NUL stops every search, so it ends there at the latest.
// Blocks of sixteen while they lie within the string; the last few bytes
// through the block that ends with the NUL, its mask shifted to `p`.
template <Kind kKind>
G_ALWAYS_INLINE inline const gchar *next_stop(const gchar *p, const Line &line) {
#if defined(LOGSCAN_SSE2)
  const gchar *const last_block = line.nul + 1 - kBlock;
  for (; p <= last_block; p += kBlock) {
    const unsigned mask = stops<kKind>(load(p));
    if (mask != 0) return p + __builtin_ctz(mask);
  }
  const unsigned mask = stops<kKind>(load(last_block)) >> (p - last_block);
  return p + __builtin_ctz(mask);
#else
  (void)line;
  while (!stops<kKind>(*p)) ++p;
  return p;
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

// Puts `length` bytes that lie in the line after the first `used` bytes of
// the string: its length to append to it, 0 to replace its text. Within the
// room the string already has this is what g_string_append_len does,
// without its general insert path. A run of at most 32 bytes moves without
// a call: as one block of sixteen when the line and the string have that
// room (what lands after the new NUL is spare room), else in moves that
// overlap within the run. Beyond the room GLib grows the string.
G_ALWAYS_INLINE inline void put(GString *&token, gsize used, const gchar *from, gsize length,
                                const Line &line) {
  GString *const text = token;  // the slot is written only when GLib grows it
  const gsize room = text->allocated_len - used;
  if (length < room) {
    gchar *to = text->str + used;
    if (length < kBlock && room >= kBlock &&
        static_cast<gsize>(line.nul - from) + 1 >= kBlock) {
      std::memcpy(to, from, kBlock);
    } else if (length < kBlock) {
      copy_short(to, from, length);
    } else if (length <= 2 * kBlock) {
      std::memcpy(to, from, kBlock);
      std::memcpy(to + length - kBlock, from + length - kBlock, kBlock);
    } else {
#if defined(__GNUC__)
      // Checked against the string's room, so a build that fortifies its
      // copies checks this one too: the compiler cannot know the size of a
      // GString's buffer.
      __builtin___memcpy_chk(to, from, length, room);
#else
      std::memcpy(to, from, length);
#endif
    }
    to[length] = '\0';
    text->len = used + length;
    return;
  }
  text->len = used;
  token = g_string_append_len(text, from, static_cast<gssize>(length));
}

G_ALWAYS_INLINE inline void append(GString *&token, const gchar *from, gsize length,
                                   const Line &line) {
  put(token, token->len, from, length, line);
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
  Line line;
  const gchar *at;
  guint32 tokens;
  ParsedEvent *event;
};

// Makes `token` the `length` bytes at `from`, a piece of the line: the
// common case, a token whose text lies in the line as it stands.
G_ALWAYS_INLINE inline void store(GString *&token, const gchar *from, gsize length,
                                  const Line &line) {
  put(token, 0, from, length, line);
}

// The rest of a quoted token whose search stopped before its closing
// quote: at a backslash, a control byte or the line end. `run` is its first
// byte, `stop` where the search stopped. Backslash + '0'..'3' appends the
// byte after the digit, whatever it is, unless that byte is the string's
// NUL. Returns false when unterminated.
bool read_quoted_rest(Cut &cut, const gchar *run, const gchar *stop, GString *&token) {
  token->len = 0;
  for (;;) {
    const gchar c = *stop;
    if (c == '"') {
      append(token, run, static_cast<gsize>(stop - run), cut.line);
      cut.at = stop + 1;
      return true;
    }
    if (ends_line(c)) {
      cut.at = stop;
      return false;
    }
    // Not the NUL, so the byte after it is within the string.
    const gchar *p = stop + 1;
    if (c == '\\' && stop[1] >= '0' && stop[1] <= '3') {
      const gchar escaped = stop[2];  // stop[1] is no NUL either
      if (escaped == '\0') {
        cut.at = stop + 2;
        return false;
      }
      append(token, run, static_cast<gsize>(stop - run), cut.line);
      append_byte(token, escaped);
      run = stop + 3;
      p = run;
    }
    // Otherwise a backslash that escapes nothing or a control byte that
    // ends nothing: part of the text.
    stop = next_stop<Kind::kQuoted>(p, cut.line);
  }
}

// The rest of the line from '(' on; valid only when it ends in ')'. The
// read position is left at the line end either way.
bool read_parenthesised(Cut &cut, const gchar *open, GString *&token) {
  const gchar *stop = next_stop<Kind::kParenthesised>(open + 1, cut.line);
  while (!ends_line(*stop)) stop = next_stop<Kind::kParenthesised>(stop + 1, cut.line);
  store(token, open, static_cast<gsize>(stop - open), cut.line);
  cut.at = stop;
  return stop[-1] == ')';
}

// Empties a token whose read failed after it had taken some text.
void empty_token(GString *token) {
  token->len = 0;
  token->str[0] = '\0';
}

// Reads the token at index cut.tokens. Returns true and counts it, or
// returns false with the token empty: no token before the line end, an
// unterminated quote, a parenthesised token without its ')'.
G_ALWAYS_INLINE inline bool read_token(Cut &cut) {
  const gchar *at = cut.at;
  while (*at == ' ') ++at;
  const gchar first = *at;
  // Once a line, at its end; tested first as the branch is then the
  // easiest to foresee.
  if (ends_line(first)) {
    cut.at = at;
    return false;
  }
  GString *&token = cut.event->tokens[cut.tokens];
  if (first == '"') {
    const gchar *run = at + 1;
    const gchar *stop = next_stop<Kind::kQuoted>(run, cut.line);
    if (G_LIKELY(*stop == '"')) {
      store(token, run, static_cast<gsize>(stop - run), cut.line);
      cut.at = stop + 1;
    } else if (!read_quoted_rest(cut, run, stop, token)) {
      empty_token(token);
      return false;
    }
  } else if (first == '(') {
    if (!read_parenthesised(cut, at, token)) {
      empty_token(token);
      return false;
    }
  } else {
    // Unquoted: up to a double quote, a '(' or the line end, which is not
    // consumed; other control bytes are text.
    const gchar *stop = next_stop<Kind::kUnquoted>(at + 1, cut.line);
    for (;;) {
      const gchar c = *stop;
      if (c == '"' || c == '(' || ends_line(c)) break;
      stop = next_stop<Kind::kUnquoted>(stop + 1, cut.line);
    }
    store(token, at, static_cast<gsize>(stop - at), cut.line);
    cut.at = stop;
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

// True when the first kPrefixLength bytes of a line longer than that hold
// no CR or LF (no NUL either, as the NUL lies beyond them): two blocks of
// sixteen, the second overlapping the first.
bool is_clean_prefix(const gchar *line) {
#if defined(LOGSCAN_SSE2)
  static_assert(kPrefixLength > kBlock && kPrefixLength <= 2 * kBlock, "two blocks cover the prefix");
  const __m128i first = load(line);
  const __m128i last = load(line + kPrefixLength - kBlock);
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(first, cr), _mm_cmpeq_epi8(first, lf)),
                                    _mm_or_si128(_mm_cmpeq_epi8(last, cr), _mm_cmpeq_epi8(last, lf)));
  return _mm_movemask_epi8(hits) == 0;
#else
  for (gsize i = 0; i < kPrefixLength; ++i) {
    if (ends_line(line[i])) return false;
  }
  return true;
#endif
}

// Cuts the body of a line whose prefix is clean; see parse_line. Returns
// the result and sets `code` once the deciding token is read.
int cut_body(Cut &cut, gint32 &code) {
  const gchar first = *cut.at;
  const guint32 needed = tokens_to_classify(first);
  while (cut.tokens < PARSED_EVENT_TOKENS) {
    if (!read_token(cut)) {
      // Before the classification a faulty token rejects the line; after
      // it, it only ends the cutting.
      return cut.tokens < needed ? 0 : 1;
    }
    if (cut.tokens == needed) code = classify(first, cut.event);
  }
  return 1;
}

// Meaningful only during one parse_line; reset at the start of each call.
gsize read_position = 0;
guint32 tokens_read = 0;

}  // namespace

int parse_line(const gchar *line, ParsedEvent *event) {
  // All ten emptied without a test, every line alike: a loop whose length
  // followed the line's tokens would be mispredicted. Each string has room
  // for its NUL.
  for (GString *token : event->tokens) {
    token->len = 0;
    token->str[0] = '\0';
  }
  tokens_read = 0;
  read_position = 0;
  const gsize length = std::strlen(line);
  int result = 0;
  gint32 code = EVENT_NONE;
  guint32 count = 0;
  // A line of the prefix alone has no token to classify.
  if (length > kPrefixLength && is_clean_prefix(line)) {
    const Line cut_line = {line, line + length};
    const gchar *body = line + kPrefixLength;
    Cut cut = {cut_line, body, 0, event};
    result = cut_body(cut, code);
    count = cut.tokens;
    read_position = static_cast<gsize>(cut.at - line);
    tokens_read = count;
  }
  if (result == 0) {
    event->code = EVENT_NONE;
    return 0;
  }
  event->code = code;
  event->token_count = count;
  return 1;
}

}  // namespace logscan
