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

// A field of the time prefix: the digits from `at`, as many as there are.
int prefix_field(const char *line, size_t length, size_t at) {
  int value = 0;
  for (size_t i = at; i < length && line[i] >= '0' && line[i] <= '9'; i++) {
    if (value > 100000) return -1;  // no time has such a field
    value = value * 10 + (line[i] - '0');
  }
  return value;
}

}  // namespace

bool line_time(const char *line, gint32 *time) {
  size_t length = strnlen(line, 25);
  if (length < 23 || line[0] != 'L' || line[1] != ' ') return false;
  int fields[6];
  const size_t columns[6] = {2, 5, 8, 15, 18, 21};
  for (int i = 0; i < 6; i++) {
    fields[i] = prefix_field(line, length, columns[i]);
    if (fields[i] < 0) return false;
  }
  std::tm parts{};
  parts.tm_mon = fields[0] - 1;
  parts.tm_mday = fields[1];
  parts.tm_year = fields[2] - 1900;
  parts.tm_hour = fields[3];
  parts.tm_min = fields[4];
  parts.tm_sec = fields[5];
  parts.tm_isdst = -1;
  std::time_t t = std::mktime(&parts);
  if (t < 0 || t > G_MAXINT32) return false;
  *time = static_cast<gint32>(t);
  return true;
}

void RoundMarkers::read(const ExtraLine &line) {
  switch (line.kind) {
    case ExtraKind::kRoundStart: in_round_ = true; break;
    case ExtraKind::kRoundWin: case ExtraKind::kRoundEnd: in_round_ = false; break;
    default: break;
  }
}

ExtraFigures::ExtraFigures(TokenKey token_key, bool live_play)
    : token_key_(std::move(token_key)), live_play_(live_play) {}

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
  play_->start_file();
  was_live_ = false;
}

void ExtraFigures::after_parse_line(const gchar *line, ParsedEvent *, int) {
  if (!in_file_) return;
  const char *read = without_byte_order_mark(line);
  if (has_position_group(read) && strip_position_groups(read, &line_)) read = line_.c_str();
  read_line(read);
}

void ExtraFigures::finish() { end_file(); }

// A token's player: every token of one key (a player's tokens differ by
// team and user number) shares one record and one list of stays.
Extras *ExtraFigures::player(std::string_view token, Present **present) {
  lookup_.assign(token.data(), token.size());
  auto found = token_slots_.find(lookup_);
  size_t slot = 0;
  if (found != token_slots_.end()) {
    slot = found->second;
  } else {
    std::string key;
    if (!token_key_(token, &key)) {
      slot = SIZE_MAX;
    } else {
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
    token_slots_.emplace(lookup_, slot);
  }
  if (slot == SIZE_MAX) return nullptr;
  if (present != nullptr) *present = &present_[slot];
  return slot_extras_[slot];
}

void ExtraFigures::note_present(std::string_view token, gint32 now, bool leaves) {
  Present *present = nullptr;
  if (token.empty() || player(token, &present) == nullptr) return;
  std::vector<Stay> &stays = present->stays;
  if (stays.empty()) {
    // The slot of this stay's player, to close at the file's end.
    present_slots_.push_back(static_cast<size_t>(present - present_.data()));
  }
  if (stays.empty() || !stays.back().open) stays.push_back(Stay{now, now, true});
  stays.back().to = now;
  if (leaves) stays.back().open = false;
}

size_t ExtraFigures::team_index(std::string_view name) {
  for (size_t i = 0; i < teams_.size(); i++) {
    if (teams_[i].name == name) return i;
  }
  teams_.push_back(TeamResult{std::string(name)});
  final_score_.push_back(false);
  return teams_.size() - 1;
}

void ExtraFigures::read_line(const char *text) {
  ExtraLine line;
  bool read = read_extra_line(text, &line);
  play_->read(line);
  bool live = play_->in_round();
  gint32 now = 0;
  bool timed = line_time(text, &now);
  // A round runs from the timed line that found play live to the timed
  // line that found it over (or the file's last line).
  if (timed) {
    has_last_time_ = true;
    last_time_ = now;
    if (live && !was_live_) {
      rounds_.push_back(Round{now, now});
    } else if (was_live_ && !rounds_.empty()) {
      rounds_.back().to = now;
    }
    was_live_ = live;
  }
  if (!read) return;
  if (timed) {
    note_present(line.actor, now, line.kind == ExtraKind::kDisconnect);
    note_present(line.target, now, false);
    for (std::string_view capper : line.cappers) note_present(capper, now, false);
  }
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
  if (live_play_ && !live) return;
  Extras *actor = line.actor.empty() ? nullptr : player(line.actor);
  Extras *target = line.target.empty() ? nullptr : player(line.target);
  bool same = actor != nullptr && actor == target;
  switch (line.kind) {
    case ExtraKind::kAssist:
      if (actor != nullptr && !same) (*actor)[kAssists]++;
      break;
    case ExtraKind::kDamage:
      if (same) break;  // damage to oneself counts for nobody
      if (actor != nullptr) (*actor)[kDamage] += static_cast<guint64>(line.amount);
      if (target != nullptr) (*target)[kDamageTaken] += static_cast<guint64>(line.amount);
      break;
    case ExtraKind::kHealed:
      if (same) break;
      if (actor != nullptr) (*actor)[kHealing] += static_cast<guint64>(line.amount);
      if (target != nullptr) (*target)[kHealingReceived] += static_cast<guint64>(line.amount);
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
        Extras *p = player(capper);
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
  if (has_last_time_) {
    for (size_t slot : present_slots_) {
      std::vector<Stay> &stays = present_[slot].stays;
      if (!stays.empty() && stays.back().open) stays.back().to = last_time_;
    }
    if (was_live_ && !rounds_.empty()) rounds_.back().to = last_time_;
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
  has_last_time_ = false;
}

}  // namespace brindle
