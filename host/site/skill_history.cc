// skill_history.cc: evenly thinned rating points per player.
#include "host/site/skill_history.h"

namespace brindle {

SkillHistory::SkillHistory(size_t capacity) : capacity_(capacity < 2 ? 2 : capacity) {}

void SkillHistory::note(Track *track, const ChartPoint &point) {
  // The stride is a power of two: a mask, not a division, on every change.
  guint64 index = track->seen++;
  track->last = point;
  if ((index & (track->stride - 1)) != 0) return;
  if (track->kept.size() == capacity_) {
    // Full: keep every other point (the multiples of the doubled stride).
    size_t out = 0;
    for (size_t i = 0; i < track->kept.size(); i += 2) track->kept[out++] = track->kept[i];
    track->kept.resize(out);
    track->stride *= 2;
    if ((index & (track->stride - 1)) != 0) return;
  }
  track->kept.push_back(point);
}

void SkillHistory::add(gint32 sequence, const ChartPoint &point) {
  if (sequence < 0) return;
  auto slot = static_cast<size_t>(sequence);
  if (slot >= tracks_.size()) tracks_.resize(slot + 1);
  note(&tracks_[slot], point);
}

void SkillHistory::add(gint32 sequence, const ChartPoint &start, const ChartPoint &point) {
  if (sequence < 0) return;
  auto slot = static_cast<size_t>(sequence);
  if (slot >= tracks_.size()) tracks_.resize(slot + 1);
  Track *track = &tracks_[slot];
  if (track->seen == 0) note(track, start);
  note(track, point);
}

const SkillHistory::Track *SkillHistory::find(gint32 sequence) const {
  if (sequence < 0 || static_cast<size_t>(sequence) >= tracks_.size()) return nullptr;
  const Track *track = &tracks_[static_cast<size_t>(sequence)];
  return track->seen == 0 ? nullptr : track;
}

bool SkillHistory::has(gint32 sequence) const { return find(sequence) != nullptr; }

std::vector<ChartPoint> SkillHistory::points(gint32 sequence) const {
  const Track *track = find(sequence);
  if (track == nullptr) return {};
  std::vector<ChartPoint> out = track->kept;
  // The latest change is kept already when it fell on the stride.
  if (((track->seen - 1) & (track->stride - 1)) != 0) out.push_back(track->last);
  return out;
}

}  // namespace brindle
