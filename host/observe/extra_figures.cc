// extra_figures.cc: counting the scoreboard's figures from the lines of a
// run.
#include "host/observe/extra_figures.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <utility>

#include "host/observe/log_dialect.h"

namespace brindle {

namespace {

// Amounts of up to 18 digits, added without wrapping: a figure that
// would pass 2^64 stays at the most a member holds.
void add_amount(guint64 *member, gint64 amount) {
  guint64 value = static_cast<guint64>(amount);
  *member = *member > G_MAXUINT64 - value ? G_MAXUINT64 : *member + value;
}

}  // namespace

ExtraFigures::ExtraFigures(TokenKey token_key, const LogDialect &dialect)
    : token_key_(std::move(token_key)), dialect_(dialect) {}

Extras ExtraFigures::of(const std::string &key) const {
  auto found = players_.find(key);
  return found == players_.end() ? Extras() : found->second;
}

void ExtraFigures::after_is_valid_log(const gchar *, int result) {
  end_file();
  if (result == 0) return;
  in_file_ = true;
  teams_.clear();
  final_score_.clear();
  team_slots_.clear();
  was_live_ = false;
}

void ExtraFigures::after_parse_line(const gchar *line, ParsedEvent *, int) {
  if (!in_file_) return;
  // The line as the dialect handed it to logscan: without a byte-order
  // mark and position groups.
  const char *read = dialect_.line_read();
  if (read != nullptr) {
    read_line(read, dialect_.line_read_length());
  } else {
    read_line(line, std::strlen(line));
  }
}

void ExtraFigures::finish() { end_file(); }

// A token the memo did not answer: the index's entry, or a new one.
size_t ExtraFigures::slot_of_unrecent(std::string_view token, const KnownToken **recent) {
  const auto *known = static_cast<const KnownToken *>(token_slots_.find(token.data(), token.size()));
  if (known == nullptr) known = &learn_token(token);
  if (recent != nullptr) *recent = known;
  return known->slot;
}

// A token not seen before, given its slot and kept.
const ExtraFigures::KnownToken &ExtraFigures::learn_token(std::string_view token) {
  size_t slot = kNoSlot;
  std::string key;
  // The dialect escapes a name's inner quotes for logscan as \1", which
  // logscan reads as the quote alone.
  std::string unescaped;
  std::string_view text = token;
  if (token.find("\\1\"") != std::string_view::npos) {
    for (size_t i = 0; i < token.size(); i++) {
      if (token.compare(i, 3, "\\1\"") == 0) i += 2;  // to the quote
      unescaped += token[i];
    }
    text = unescaped;
  }
  if (token_key_(text, &key)) {
    auto known = key_slots_.find(key);
    if (known != key_slots_.end()) {
      slot = known->second;
    } else {
      slot = slot_extras_.size();
      slot_extras_.push_back(&players_[key]);
      present_.emplace_back();
      key_slots_.emplace(key, slot);
    }
  }
  known_tokens_.push_back(KnownToken{std::string(token), slot});
  const KnownToken &kept = known_tokens_.back();
  token_slots_.insert(kept.text.data(), kept.text.size(), const_cast<KnownToken *>(&kept));
  return kept;
}

// A stay opens at the first line that names the player and closes at its
// disconnect or at the file's last line.
void ExtraFigures::change_stay(size_t slot, const LineTime &now, bool leaves) {
  std::vector<Stay> &stays = present_[slot].stays;
  bool open = !stays.empty() && stays.back().open;
  gint32 time = 0;
  if (!now.get(&time)) return;
  if (stays.empty()) present_slots_.push_back(slot);  // to close at the file's end
  if (!open) stays.push_back(Stay{time, time, true});
  if (leaves) {
    stays.back().to = time;
    stays.back().open = false;
  }
}

// Teams by name: a hostile log may name any number of them.
size_t ExtraFigures::team_index(std::string_view name) {
  std::string key(name);
  auto found = team_slots_.find(key);
  if (found != team_slots_.end()) return found->second;
  teams_.push_back(TeamResult{key});
  final_score_.push_back(false);
  team_slots_.emplace(std::move(key), teams_.size() - 1);
  return teams_.size() - 1;
}

void ExtraFigures::read_line(const char *text, size_t length) {
  ExtraLine &line = line_;
  bool read = read_extra_line(text, length, &line);
  // The dialect followed the rounds up to this line before it came here.
  const LivePlay &play = dialect_.live_play();
  bool live = play.in_round();
  // The line's time is converted only when something starts or ends at it;
  // the file's last line is kept to end what is still open.
  LineTime now(text);
  if (text[0] == 'L' && length > 25) {
    std::memcpy(last_line_, text, 25);
    has_last_line_ = true;
  }
  // A round runs from the timed line that found play live to the timed
  // line that found it over (or the file's last line).
  gint32 time = 0;
  if (live != was_live_ && now.get(&time)) {
    if (live) {
      rounds_.push_back(Round{time, time, true});
    } else if (!rounds_.empty()) {
      rounds_.back().to = time;
      rounds_.back().open = false;
    }
    was_live_ = live;
  }
  if (!read) return;
  size_t actor_slot = slot_of(line.actor), target_slot = slot_of(line.target);
  note_present(actor_slot, now, line.kind == ExtraKind::kDisconnect);
  note_present(target_slot, now, false);
  for (std::string_view capper : line.cappers) note_present(slot_of(capper), now, false);
  // Team results are read from every line; the players' figures from live
  // play alone when live_play is on.
  switch (line.kind) {
    case ExtraKind::kFinalScore:
    case ExtraKind::kCurrentScore: {
      // The last final score, else the last current score.
      size_t at = team_index(line.team);
      bool final_score = line.kind == ExtraKind::kFinalScore;
      if (final_score || !final_score_[at]) {
        teams_[at].has_score = true;
        teams_[at].score = line.amount;
        final_score_[at] = final_score_[at] || final_score;
      }
      return;
    }
    case ExtraKind::kRoundWin:
      if (!line.team.empty()) teams_[team_index(line.team)].rounds_won++;
      return;
    case ExtraKind::kTeamRoundWin:
      teams_[team_index(line.team)].rounds_won++;
      return;
    default:
      break;
  }
  if (!play.counts()) return;
  Extras *actor = extras_at(actor_slot);
  Extras *target = extras_at(target_slot);
  bool same = actor != nullptr && actor == target;
  switch (line.kind) {
    case ExtraKind::kAssist:
      if (actor != nullptr && !same) (*actor)[kAssists]++;
      break;
    case ExtraKind::kDamage:
      if (same) break;  // damage to oneself counts for nobody
      if (actor != nullptr) add_amount(&(*actor)[kDamage], line.amount);
      if (target != nullptr) add_amount(&(*target)[kDamageTaken], line.amount);
      break;
    case ExtraKind::kHealed:
      if (same) break;
      if (actor != nullptr) add_amount(&(*actor)[kHealing], line.amount);
      if (target != nullptr) add_amount(&(*target)[kHealingReceived], line.amount);
      break;
    case ExtraKind::kChargeDeployed:
      if (actor != nullptr) (*actor)[kUbercharges]++;
      break;
    case ExtraKind::kMedicDeath:
      if (target == nullptr) break;
      (*target)[kMedicDeaths]++;
      if (line.uber_dropped) (*target)[kUberDrops]++;
      break;
    case ExtraKind::kKill:
      if (actor == nullptr || same) break;
      if (line.headshot) (*actor)[kHeadshots]++;
      if (line.backstab) (*actor)[kBackstabs]++;
      break;
    case ExtraKind::kCapture:
      if (actor != nullptr) (*actor)[kCaptures]++;
      break;
    case ExtraKind::kPointCaptured:
      for (std::string_view capper : line.cappers) {
        Extras *p = extras_at(slot_of(capper));
        if (p != nullptr) (*p)[kCaptures]++;
      }
      break;
    case ExtraKind::kCaptureBlock:
      if (actor != nullptr) (*actor)[kCaptureBlocks]++;
      break;
    case ExtraKind::kDomination:
      if (actor != nullptr && !same) (*actor)[kDominations]++;
      break;
    case ExtraKind::kRevenge:
      if (actor != nullptr && !same) (*actor)[kRevenges]++;
      break;
    default:
      break;
  }
}

// The seconds of rounds in each stay of the file, added to its player's
// live_seconds; open rounds and stays end at the file's last line.
void ExtraFigures::end_file() {
  if (!in_file_) return;
  in_file_ = false;
  gint64 at = has_last_line_ ? line_prefix_time(last_line_) : -1;
  if (at >= 0) {
    gint32 last = static_cast<gint32>(at);
    for (size_t slot : present_slots_) {
      std::vector<Stay> &stays = present_[slot].stays;
      if (!stays.empty() && stays.back().open) stays.back().to = last;
    }
    if (!rounds_.empty() && rounds_.back().open) rounds_.back().to = last;
  }
  for (size_t slot : present_slots_) {
    guint64 seconds = 0;
    for (const Stay &stay : present_[slot].stays) {
      for (const Round &round : rounds_) {
        gint64 from = std::max<gint64>(stay.from, round.from);
        gint64 to = std::min<gint64>(stay.to, round.to);
        if (to > from) seconds += static_cast<guint64>(to - from);
      }
    }
    (*slot_extras_[slot])[kLiveSeconds] += seconds;
    present_[slot].stays.clear();
  }
  present_slots_.clear();
  rounds_.clear();
  was_live_ = false;
  has_last_line_ = false;
}

}  // namespace brindle
