// descriptor_budget.h: how many sources (each with its open file) and HTTP
// connections the collector takes, so that together they fit the file
// descriptors the process may hold. A sender beyond them is refused and
// counted rather than leaving the others without a descriptor.
#ifndef BRINDLE_HOST_LISTEN_DESCRIPTOR_BUDGET_H
#define BRINDLE_HOST_LISTEN_DESCRIPTOR_BUDGET_H

#include <cstddef>
#include <cstdint>

namespace brindle {

// Descriptors kept aside for everything else: standard streams, sockets,
// the main loop's own, the status file, a folder being read, files waiting
// to be synced, a connection being refused.
constexpr uint64_t kReservedDescriptors = 48;

struct DescriptorBudget {
  uint64_t limit = 0;  // the process's limit, after raising it
  size_t sources = 0;
  int connections = 0;
};

// The shares of `limit` descriptors, at most `max_sources` and
// `max_connections`, at least 1 each: connections take up to half of what
// is left beyond the reserve, sources the rest.
DescriptorBudget budget_for(uint64_t limit, size_t max_sources, int max_connections);

// Raises the soft descriptor limit to the hard one and returns the budget
// under the limit then in force.
DescriptorBudget plan_descriptors(size_t max_sources, int max_connections);

}  // namespace brindle

#endif
