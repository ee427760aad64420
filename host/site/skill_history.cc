// skill_history.cc: evenly thinned rating points per player.
#include "host/site/skill_history.h"

namespace brindle {

SkillHistory::SkillHistory(size_t capacity) : capacity_(capacity < 2 ? 2 : capacity) {}

void SkillHistory::add(gint32 sequence, const ChartPoint &point) {
  Track &track = tracks_[sequence];
  guint64 index = track.seen++;
  track.last = point;
  if (index % track.stride != 0) return;
  if (track.kept.size() == capacity_) {
    // Full: keep every other point (the multiples of the doubled stride).
    size_t out = 0;
    for (size_t i = 0; i < track.kept.size(); i += 2) track.kept[out++] = track.kept[i];
    track.kept.resize(out);
    track.stride *= 2;
    if (index % track.stride != 0) return;
  }
  track.kept.push_back(point);
}

std::vector<ChartPoint> SkillHistory::points(gint32 sequence) const {
  auto found = tracks_.find(sequence);
  if (found == tracks_.end()) return {};
  const Track &track = found->second;
  std::vector<ChartPoint> out = track.kept;
  // The latest change is kept already when it fell on the stride.
  if ((track.seen - 1) % track.stride != 0) out.push_back(track.last);
  return out;
}

}  // namespace brindle
