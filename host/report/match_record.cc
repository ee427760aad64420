// match_record.cc: the totals of a match.
#include "host/report/match_record.h"

namespace brindle {

guint64 Match::kills() const {
  guint64 total = 0;
  for (const MatchPlayer &player : players) total += player.kills;
  return total;
}

}  // namespace brindle
