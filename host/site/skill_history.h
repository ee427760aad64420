// skill_history.h: each player's skill and weighted skill over a run, as
// the points of the chart on the player's page. Memory stays flat however
// long the run: a player keeps at most `capacity` points, thinned evenly
// (every k-th change, k doubling whenever the points fill up), plus the
// latest values, so a chart always ends where the rating ended.
#ifndef BRINDLE_HOST_SITE_SKILL_HISTORY_H
#define BRINDLE_HOST_SITE_SKILL_HISTORY_H

#include <glib.h>

#include <cstddef>
#include <vector>

#include "stats.h"

namespace brindle {

struct ChartPoint {
  gint32 time;  // calendar seconds
  double skill;
  double weighted_skill;
};

class SkillHistory {
 public:
  explicit SkillHistory(size_t capacity = 500);

  // Notes the values of the player numbered `sequence` (from 0 up, as the
  // engine numbers players; a negative one is ignored) at `time`, in the
  // order the changes happened. `start` is noted first when the player has
  // no point yet: the values before the first change.
  void add(gint32 sequence, const ChartPoint &point);
  void add(gint32 sequence, const ChartPoint &start, const ChartPoint &point);

  // The same for a change whose number `index` the caller counts (from 0,
  // rising; numbers may be skipped). Returns the player's stride after it:
  // a caller that only offers the multiples of it loses no kept point.
  guint64 add_numbered(gint32 sequence, guint64 index, const ChartPoint &start,
                       const ChartPoint &point);

  // The kept points of `sequence` in order, ending with the latest values
  // noted; empty when none was noted.
  std::vector<ChartPoint> points(gint32 sequence) const;

  // Whether any point of `sequence` was noted.
  bool has(gint32 sequence) const;

 private:
  struct Track {
    std::vector<ChartPoint> kept;  // changes 0, stride, 2 * stride, ...
    ChartPoint last{};
    bool noted = false;      // any change noted
    bool last_kept = false;  // `last` is kept.back()
    guint64 next = 0;        // the number of the next change, for add()
    guint64 stride = 1;      // every stride-th change is kept; a power of two
  };
  Track *track_of(gint32 sequence);
  void note(Track *track, guint64 index, const ChartPoint &point);
  const Track *find(gint32 sequence) const;

  size_t capacity_;
  // By sequence: the engine numbers its players densely, and a change is
  // noted for every rating change of a run, so no hashing here.
  std::vector<Track> tracks_;
};

// The chart of `player`: the kept points, ending at the player's final
// values. A watch that offers only some changes may not have noted the
// last; then the final values stand at the player's last activity.
std::vector<ChartPoint> chart_points(const SkillHistory &history, const PlayerStats *player);

}  // namespace brindle

#endif
