// skill_history.h: each player's skill and weighted skill over a run, as
// the points of the chart on the player's page. Memory stays flat however
// long the run: a player keeps at most `capacity` points, thinned evenly
// (every k-th change, k doubling whenever the points fill up), plus the
// latest values, so a chart always ends where the rating ended.
#ifndef BRINDLE_HOST_SITE_SKILL_HISTORY_H
#define BRINDLE_HOST_SITE_SKILL_HISTORY_H

#include <glib.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace brindle {

struct ChartPoint {
  gint32 time;  // calendar seconds
  double skill;
  double weighted_skill;
};

class SkillHistory {
 public:
  explicit SkillHistory(size_t capacity = 500);

  // Notes the values of the player numbered `sequence` at `time`, in the
  // order the changes happened.
  void add(gint32 sequence, const ChartPoint &point);

  // The kept points of `sequence` in order, ending with the latest values;
  // empty when none was noted.
  std::vector<ChartPoint> points(gint32 sequence) const;

  // Whether any point of `sequence` was noted.
  bool has(gint32 sequence) const { return tracks_.count(sequence) != 0; }

 private:
  struct Track {
    std::vector<ChartPoint> kept;  // changes 0, stride, 2 * stride, ...
    ChartPoint last{};
    guint64 seen = 0;    // changes noted so far
    guint64 stride = 1;  // every stride-th change is kept
  };
  size_t capacity_;
  std::unordered_map<gint32, Track> tracks_;
};

}  // namespace brindle

#endif
