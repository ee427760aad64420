// descriptor_budget.cc: sources and connections within the descriptor limit.
#include "host/listen/descriptor_budget.h"

#include <sys/resource.h>

#include <algorithm>

namespace brindle {

// Raises the soft descriptor limit as far as the process may, then divides what lies beyond the
// reserve: connections take their share first and sources get what remains, so a limit of 1024
// with 64 connections leaves 976 - 64 = 912 sources.
DescriptorBudget budget_for(uint64_t limit, size_t max_sources, int max_connections) {
  DescriptorBudget budget;
  budget.limit = limit;
  uint64_t left = limit > kReservedDescriptors ? limit - kReservedDescriptors : 0;
  uint64_t connections = std::min<uint64_t>(static_cast<uint64_t>(max_connections), left / 2);
  budget.connections = static_cast<int>(std::max<uint64_t>(connections, 1));
  // Uses the share before it was lifted to 1: with one descriptor left, connections is 0 and the
  // source gets it.
  uint64_t sources = left > connections ? left - connections : 0;
  budget.sources = static_cast<size_t>(std::max<uint64_t>(std::min<uint64_t>(sources, max_sources), 1));
  return budget;
}

DescriptorBudget plan_descriptors(size_t max_sources, int max_connections) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return budget_for(1024, max_sources, max_connections);
  }
  if (limit.rlim_cur != limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  // With no limit set, the two caps alone decide.
  uint64_t current = limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : limit.rlim_cur;
  return budget_for(current, max_sources, max_connections);
}

}  // namespace brindle
