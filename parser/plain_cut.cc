// plain_cut.cc: the line cutter's rules, one byte at a time.
#include "parser/plain_cut.h"

#include "parser/classifier.h"

namespace logscan {
namespace {

// Splits what follows a line's 25-byte prefix into tokens and gives it an event code. plain_cut
// calls read_token until the tokens are full or none can be read, and calls classify once, when
// the kind of line has enough of them. cut_of puts a ParsedEvent into the same form for
// comparison.
constexpr int kPrefixLength = 25;

bool ends_line(char c) { return c == '\0' || c == '\r' || c == '\n'; }

// Reads one token at `p` into `out`; false, with `out` empty, when there
// is none before the line end or it is faulty.
bool read_token(const char *&p, std::string &out) {
  out.clear();
  while (*p == ' ') ++p;
  char c = *p;
  if (ends_line(c)) return false;
  if (c == '"') {
    ++p;
    for (;;) {
      c = *p;
      if (c == '"') {
        ++p;
        return true;
      }
      if (ends_line(c)) break;
      // The byte after the digit is taken unchecked, so \1" adds a quote without closing the
      // token, and even CR or LF is kept; only a NUL there is faulty.
      if (c == '\\' && p[1] >= '0' && p[1] <= '3') {
        if (p[2] == '\0') break;
        out += p[2];
        p += 3;
        continue;
      }
      out += c;
      ++p;
    }
    out.clear();
    return false;
  }
  if (c == '(') {
    while (!ends_line(*p)) out += *p++;
    // Never empty here, since the opening parenthesis was copied first.
    if (out.back() == ')') return true;
    out.clear();
    return false;
  }
  do {
    out += *p++;
  } while (*p != '"' && *p != '(' && !ends_line(*p));
  return true;
}

gint32 classify(char first, const std::vector<std::string> &tokens) {
  const std::string &word = tokens[first == '"' ? 1 : first == 'T' ? 2 : 0];
  GString *text = g_string_new_len(word.data(), static_cast<gssize>(word.size()));
  gint32 code = first == '"'   ? classify_player_line(text)
                : first == 'T' ? classify_team_line(text)
                               : classify_plain_line(text);
  g_string_free(text, TRUE);
  return code;
}

}  // namespace

PlainCut plain_cut(const char *line) {
  PlainCut cut;
  for (int i = 0; i < kPrefixLength; ++i) {
    if (ends_line(line[i])) return cut;
  }
  const char *p = line + kPrefixLength;
  const char first = *p;
  // One more than the index classify reads: 1, 2 or 0.
  const guint32 needed = first == '"' ? 2 : first == 'T' ? 3 : 1;
  guint32 count = 0;
  gint32 code = EVENT_NONE;
  while (count < PARSED_EVENT_TOKENS) {
    if (!read_token(p, cut.tokens[count])) {
      // Too few tokens reject the line, though those already read stay in the cut; a later failure
      // only ends the list.
      if (count < needed) return cut;
      break;
    }
    ++count;
    if (count == needed) code = classify(first, cut.tokens);
  }
  cut.result = 1;
  cut.code = code;
  cut.token_count = count;
  return cut;
}

PlainCut cut_of(int result, const ParsedEvent &event) {
  PlainCut cut;
  cut.result = result;
  cut.code = event.code;
  cut.token_count = result == 1 ? event.token_count : 0;
  for (int i = 0; i < PARSED_EVENT_TOKENS; ++i) {
    // Copied by recorded length, so bytes after an embedded NUL count too.
    cut.tokens[i].assign(event.tokens[i]->str, event.tokens[i]->len);
  }
  return cut;
}

}  // namespace logscan
