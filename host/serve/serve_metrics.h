// serve_metrics.h: what `brindle serve` counts, in the Prometheus text
// format for /metrics.
#ifndef BRINDLE_HOST_SERVE_SERVE_METRICS_H
#define BRINDLE_HOST_SERVE_SERVE_METRICS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/listen/collector.h"

namespace brindle {

struct ServeCounts {
  std::map<unsigned, uint64_t> replies;  // by HTTP status
  uint64_t rebuilds_ok = 0;
  uint64_t rebuilds_failed = 0;
  double last_rebuild_seconds = 0;
  uint64_t live_runs = 0;
};

// The metrics: lines received and lost per source (lost by reason: the
// collector's drop reasons, and not_written for lines that could not be
// written), the kernel's drops, rebuilds by result and the last one's
// time, live runs and replies by status.
std::string metrics_text(const ServeCounts &counts, const std::vector<SourceView> &sources,
                         uint64_t kernel_drops);

}  // namespace brindle

#endif
