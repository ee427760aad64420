// skill_history.cc: evenly thinned rating points per player.
#include "host/site/skill_history.h"

#include <cstring>

namespace brindle {

// Keeps a bounded list of rating points for each player, indexed by sequence number. The add
// methods find the player's track and hand numbered changes to note(), which keeps the multiples
// of the track's stride and doubles the stride when the list is full. points() reads that list
// back, and chart_points() extends it to the player's final values.
SkillHistory::SkillHistory(size_t capacity) : capacity_(capacity < 2 ? 2 : capacity) {}

SkillHistory::Track *SkillHistory::track_of(gint32 sequence) {
  if (sequence < 0) return nullptr;
  auto slot = static_cast<size_t>(sequence);
  // Growing may move the tracks, so a Track pointer holds only until the next call.
  if (slot >= tracks_.size()) tracks_.resize(slot + 1);
  return &tracks_[slot];
}

void SkillHistory::note(Track *track, guint64 index, const ChartPoint &point) {
  track->noted = true;
  track->next = index + 1;
  track->last = point;
  track->last_kept = false;
  // The stride is a power of two: a mask, not a division, on every change.
  if ((index & (track->stride - 1)) != 0) return;
  // With capacity 4 and points 0, 1, 2, 3 kept, change 4 leaves 0 and 2, doubles the stride to 2
  // and is then kept itself.
  if (track->kept.size() >= capacity_) {
    // Full: keep every other point (the multiples of the doubled stride).
    size_t out = 0;
    for (size_t i = 0; i < track->kept.size(); i += 2) track->kept[out++] = track->kept[i];
    track->kept.resize(out);
    track->stride *= 2;
    if ((index & (track->stride - 1)) != 0) return;
  }
  track->kept.push_back(point);
  track->last_kept = true;
}

void SkillHistory::add(gint32 sequence, const ChartPoint &point) {
  Track *track = track_of(sequence);
  if (track != nullptr) note(track, track->next, point);
}

void SkillHistory::add(gint32 sequence, const ChartPoint &start, const ChartPoint &point) {
  Track *track = track_of(sequence);
  if (track == nullptr) return;
  if (!track->noted) note(track, track->next, start);
  note(track, track->next, point);
}

guint64 SkillHistory::add_numbered(gint32 sequence, guint64 index, const ChartPoint &start,
                                   const ChartPoint &point) {
  Track *track = track_of(sequence);
  if (track == nullptr) return 1;
  if (!track->noted) {
    // The values before the first change noted stand just before it.
    note(track, index, start);
    index++;
  } else if (index < track->next) {
    // The start point used up a number: if the first change came as 0, it was noted as 1, so the
    // caller's 1 becomes 2 here.
    index = track->next;  // numbers only rise
  }
  note(track, index, point);
  return track->stride;
}

bool SkillHistory::has(gint32 sequence) const {
  return sequence >= 0 && static_cast<size_t>(sequence) < tracks_.size() &&
         tracks_[static_cast<size_t>(sequence)].noted;
}

std::vector<ChartPoint> SkillHistory::points(gint32 sequence) const {
  if (!has(sequence)) return {};
  const Track &track = tracks_[static_cast<size_t>(sequence)];
  std::vector<ChartPoint> out = track.kept;
  // The result can thus hold one point more than the capacity.
  if (!track.last_kept) out.push_back(track.last);
  return out;
}

std::vector<ChartPoint> chart_points(const SkillHistory &history, const PlayerStats *player) {
  std::vector<ChartPoint> points = history.points(player->sequence);
  if (points.empty()) return points;
  const ChartPoint &end = points.back();
  // Comparing bytes lets a NaN match an identical NaN, which == would not.
  if (std::memcmp(&end.skill, &player->skill, sizeof(double)) != 0 ||
      std::memcmp(&end.weighted_skill, &player->weighted_skill, sizeof(double)) != 0) {
    gint32 time = end.time;
    if (player->detail != nullptr && player->detail->last_activity > time) {
      time = player->detail->last_activity;
    }
    points.push_back({time, player->skill, player->weighted_skill});
  }
  return points;
}

}  // namespace brindle
