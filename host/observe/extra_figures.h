// extra_figures.h: the figures a scoreboard of these games shows beside
// kills and deaths, which the statistics tree does not keep: assists,
// damage given and taken, healing, ubercharges, headshots, captures and
// the time of rounds per player, and each team's score, rounds won and the
// winner per file. Subscribed to the parse observer with log_dialect =
// source, it reads the text of every line the dialect reads (the lines
// themselves, extra_lines.h) and files each figure under the key the
// engine files the player under. It only reads: the run is unchanged.
#ifndef BRINDLE_HOST_EXTRA_FIGURES_H
#define BRINDLE_HOST_EXTRA_FIGURES_H

#include <glib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/string_index.h"
#include "host/observe/extra_lines.h"
#include "host/observe/live_play.h"
#include "host/observe/extras.h"
#include "host/observe/observers.h"

namespace brindle {

class LogDialect;  // log_dialect.h

// The key the engine files a player token under, after the parser and the
// host's adaptations (the platform split, aliases): false when the engine
// would not read the token as a player.
using TokenKey = std::function<bool(std::string_view token, std::string *key)>;

class ExtraFigures : public ParseSubscriber {
 public:
  // `dialect` is the run's (borrowed): its line as logscan read it is the
  // line read, and its live play (live_play.h) tells the rounds, for
  // live_seconds, and with [dialect] live_play whether a line's figures
  // count.
  ExtraFigures(TokenKey token_key, const LogDialect &dialect);

  unsigned parse_calls() const override { return kIsValidLogCalls | kParseLineCalls; }
  void after_is_valid_log(const gchar *line, int result) override;
  void after_parse_line(const gchar *line, ParsedEvent *event, int result) override;

  // Ends the last file: its open rounds and stays end at its last line.
  // Called once the run is over, before the figures are read.
  void finish();

  // Every player's figures over the files read, by key.
  const std::unordered_map<std::string, Extras> &players() const { return players_; }
  // The figures of `key`, zero when the player has none.
  Extras of(const std::string &key) const;
  // The teams of the last file read, in the order first named.
  const std::vector<TeamResult> &teams() const { return teams_; }

 private:
  struct Stay {
    gint32 from = 0, to = 0;
    bool open = false;
  };
  struct Present {
    std::vector<Stay> stays;  // this file's, in order
  };
  struct Round {
    gint32 from = 0, to = 0;
    bool open = false;
  };
  // A line's time, converted when first asked for.
  class LineTime {
   public:
    explicit LineTime(const char *line) : line_(line) {}
    bool get(gint32 *time) const {
      if (!tried_) {
        tried_ = true;
        gint64 at = line_prefix_time(line_);
        ok_ = at >= 0;
        time_ = ok_ ? static_cast<gint32>(at) : 0;
      }
      *time = time_;
      return ok_;
    }

   private:
    const char *line_;
    mutable bool tried_ = false, ok_ = false;
    mutable gint32 time_ = 0;
  };

  void read_line(const char *line, size_t length);
  static constexpr size_t kNoSlot = SIZE_MAX;
  struct KnownToken {
    std::string text;
    size_t slot;
  };
  // A token's slot: every token of one key (a player's tokens differ by
  // team and user number) shares one record and one list of stays.
  // kNoSlot for a token the engine would not read as a player. Inline for
  // the memo of recent tokens, which answers nearly every look-up.
  size_t slot_of(std::string_view token) {
    if (token.empty()) return kNoSlot;
    const KnownToken **recent = nullptr;
    if (token.size() >= 8) {
      guint64 first = 0, last = 0;
      std::memcpy(&first, token.data(), 8);
      std::memcpy(&last, token.data() + token.size() - 8, 8);
      guint64 mix = (first ^ (last * G_GUINT64_CONSTANT(0x9E3779B97F4A7C15)) ^ token.size()) *
                    G_GUINT64_CONSTANT(0xFF51AFD7ED558CCD);
      recent = &recent_tokens_[(mix >> 40) % kRecentTokens];
      const KnownToken *seen = *recent;
      if (seen != nullptr && seen->text.size() == token.size() &&
          std::memcmp(seen->text.data(), token.data(), token.size()) == 0) {
        return seen->slot;
      }
    }
    return slot_of_unrecent(token, recent);
  }
  // The index's answer, or a new token's, noted in *recent when not null.
  size_t slot_of_unrecent(std::string_view token, const KnownToken **recent);
  const KnownToken &learn_token(std::string_view token);
  Extras *extras_at(size_t slot) { return slot == kNoSlot ? nullptr : slot_extras_[slot]; }
  // Most lines name players who are there and stay: told without a call.
  void note_present(size_t slot, const LineTime &now, bool leaves) {
    if (slot == kNoSlot) return;
    const std::vector<Stay> &stays = present_[slot].stays;
    bool open = !stays.empty() && stays.back().open;
    if (open != leaves) return;  // still there, or gone already
    change_stay(slot, now, leaves);
  }
  void change_stay(size_t slot, const LineTime &now, bool leaves);
  size_t team_index(std::string_view name);
  void end_file();

  TokenKey token_key_;
  const LogDialect &dialect_;
  std::unordered_map<std::string, Extras> players_;
  // Each token seen with its slot (or kNoSlot), in a deque that never
  // moves them; the index files each under its own text, so a look-up
  // copies nothing.
  std::deque<KnownToken> known_tokens_;
  indexes::StringIndex token_slots_;
  // In front of the index: the token last found under each of a few
  // hundred cheap hashes (its length and its first and last words). A
  // game has a few dozen players, so nearly every look-up ends here; a
  // token that misses is looked up in the index and takes the place.
  static constexpr size_t kRecentTokens = 512;
  std::array<const KnownToken *, kRecentTokens> recent_tokens_{};
  std::vector<Extras *> slot_extras_;
  std::unordered_map<std::string, size_t> key_slots_;  // key -> slot
  std::vector<Present> present_;  // per slot, this file
  std::vector<size_t> present_slots_;  // slots with stays in this file
  std::vector<TeamResult> teams_;
  std::vector<bool> final_score_;  // per team: a final score was read
  std::unordered_map<std::string, size_t> team_slots_;  // name -> index in teams_
  std::vector<Round> rounds_;
  bool was_live_ = false;
  bool in_file_ = false;
  // The time prefix of the file's last line, NUL-terminated, when it had one.
  char last_line_[26] = {};
  bool has_last_line_ = false;
  ExtraLine line_;  // the line being read, its capper list kept between lines
};


}  // namespace brindle

#endif
