// descriptor_budget_test.cc: sources and connections within the limit.
#include "host/listen/descriptor_budget.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

// Runs budget_for on limits from ample to tiny, with caps of 1000 sources and 64 connections, and
// checks both shares and that they fit the limit together with the reserve.
TEST(DescriptorBudget, SourcesAndConnectionsFitTheLimit) {
  struct Case {
    uint64_t limit;
    size_t sources;
    int connections;
  } cases[] = {
      {1024, 1024 - kReservedDescriptors - 64, 64},  // a shell's limit
      {20000, 1000, 64},                             // room for everything
      {UINT64_MAX, 1000, 64},
      {kReservedDescriptors + 20, 10, 10},
      {kReservedDescriptors + 1, 1, 1},
      {10, 1, 1},  // never none
  };
  for (const Case &c : cases) {
    DescriptorBudget budget = budget_for(c.limit, 1000, 64);
    EXPECT_EQ(budget.sources, c.sources) << c.limit;
    EXPECT_EQ(budget.connections, c.connections) << c.limit;
    // At 49 the floor of 1 each already needs 48 + 1 + 1 = 50, so the sum is checked from 50 up.
    if (c.limit > kReservedDescriptors + 1) {
      EXPECT_LE(budget.sources + static_cast<uint64_t>(budget.connections) + kReservedDescriptors,
                c.limit);
    }
  }
}

}  // namespace
}  // namespace brindle
