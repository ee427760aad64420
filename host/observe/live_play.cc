// live_play.cc: rounds from the world's round lines.
#include "host/observe/live_play.h"

#include <cstring>
#include <ctime>

#include "host/observe/dialect_forms.h"

namespace brindle {

namespace {

constexpr size_t kPrefix = 25;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal field at `at`, digits as long as they run, as logscan reads it:
// the value wraps modulo 2^32 instead of overflowing, and `offset` is taken
// off the same way; mktime then rejects whatever it becomes.
int field(const char *line, size_t at, guint32 offset = 0) {
  guint32 value = 0;
  for (size_t i = at; i < kPrefix && is_digit(line[i]); i++) {
    value = value * 10u + static_cast<guint32>(line[i] - '0');
  }
  return static_cast<int>(value - offset);
}

}  // namespace

gint64 line_prefix_time(const char *line) {
  if (line[0] != 'L' || line[1] != ' ') return -1;
  for (size_t i = 2; i < kPrefix; i++) {
    if (line[i] == '\0' || line[i] == '\r' || line[i] == '\n') return -1;
  }
  std::tm fields{};
  fields.tm_mon = field(line, 2, 1);
  fields.tm_mday = field(line, 5);
  fields.tm_year = field(line, 8, 1900);
  fields.tm_hour = field(line, 15);
  fields.tm_min = field(line, 18);
  fields.tm_sec = field(line, 21);
  fields.tm_isdst = -1;
  std::time_t t = std::mktime(&fields);
  return t < 0 || t > G_MAXINT32 ? -1 : static_cast<gint64>(t);
}

void LivePlay::reset(bool enforced) {
  *this = LivePlay();
  enforced_ = enforced;
}

void LivePlay::begin_file() {
  change_ = Change::kNone;
  if (in_round_) end_round(last_prefix_[0] != '\0' ? line_prefix_time(last_prefix_) : -1);
}

void LivePlay::end_round(gint64 at) {
  in_round_ = false;
  rounds_ended_++;
  if (round_started_at_ >= 0 && at >= round_started_at_) live_seconds_ += at - round_started_at_;
  round_started_at_ = -1;
  last_prefix_[0] = '\0';
}

void LivePlay::feed(const char *line, const ParsedEvent *event) {
  change_ = Change::kNone;
  if (event->code == EVENT_ROUND_MARKER && event->token_count >= 2) {
    const GString *what = event->tokens[1];
    if (token_is(what, "Round_Start")) {
      // A round that never ended ends where the next begins.
      if (in_round_) end_round(line_prefix_time(line));
      in_round_ = true;
      rounds_started_++;
      round_started_at_ = line_prefix_time(line);
      change_ = Change::kRoundStarted;
    } else if (token_is(what, "Round_Win") || token_is(what, "Round_Stalemate")) {
      if (in_round_) {
        end_round(line_prefix_time(line));
        change_ = Change::kRoundEnded;
      }
    } else if (token_is(what, "Game_Over")) {
      if (in_round_) end_round(line_prefix_time(line));
      change_ = Change::kGameOver;
    }
    return;
  }
  if (in_round_) {
    std::memcpy(last_prefix_, line, kPrefix);  // parse_line accepted it: 25 bytes stand
    last_prefix_[kPrefix] = '\0';
  }
}

}  // namespace brindle
