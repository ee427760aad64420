// connection_table_test.cc: who keeps an HTTP connection when one address
// holds them all, and when headers are overdue.
#include "host/listen/connection_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace brindle {
namespace {

constexpr int64_t kSecond = 1000 * 1000;

TEST(ConnectionTable, OneAddressMayFillTheRoomButNotKeepAnotherOut) {
  ConnectionTable table(64);
  // Several servers behind one address: all 64 places while nobody waits.
  for (uintptr_t id = 1; id <= 64; id++) {
    ConnectionTable::Admission admission = table.admit(id, "crowd", 0);
    EXPECT_TRUE(admission.admitted);
    EXPECT_EQ(admission.evicted, 0u);
  }
  EXPECT_EQ(table.held_by("crowd"), 64u);
  // One more from the same address: refused, nobody is closed for it.
  ConnectionTable::Admission more = table.admit(65, "crowd", 0);
  EXPECT_FALSE(more.admitted);
  EXPECT_EQ(more.evicted, 0u);
  // The oldest waiting for headers goes first, before one in a request.
  table.headers_done(1);
  ConnectionTable::Admission server = table.admit(100, "server", kSecond);
  EXPECT_TRUE(server.admitted);
  EXPECT_EQ(server.evicted, 2u);
  EXPECT_EQ(table.held_by("crowd"), 63u);
  // The crowd cannot win its place back: it holds the most.
  EXPECT_FALSE(table.admit(66, "crowd", kSecond).admitted);
  // Each further address gets in while the crowd holds more than it.
  EXPECT_EQ(table.admit(101, "second", kSecond).evicted, 3u);
  EXPECT_EQ(table.admit(102, "server", kSecond).evicted, 4u);
  EXPECT_EQ(table.size(), 64u);
  EXPECT_EQ(table.held_by("server"), 2u);
  // A place freed is anyone's again.
  table.remove(102);
  EXPECT_TRUE(table.admit(67, "crowd", kSecond).admitted);
}

TEST(ConnectionTable, AllInRequestsTheOldestGoes) {
  ConnectionTable table(3);
  for (uintptr_t id = 1; id <= 3; id++) {
    table.admit(id, "crowd", 0);
    table.headers_done(id);
  }
  EXPECT_EQ(table.admit(10, "server", 0).evicted, 1u);
  // Between two addresses holding the same number, a newcomer with fewer
  // takes from one of them; one with as many as the most is refused.
  ConnectionTable even(4);
  even.admit(1, "a", 0);
  even.admit(2, "a", 0);
  even.admit(3, "b", 0);
  even.admit(4, "b", 0);
  EXPECT_FALSE(even.admit(5, "a", 0).admitted);
  ConnectionTable::Admission c = even.admit(6, "c", 0);
  EXPECT_TRUE(c.admitted);
  EXPECT_TRUE(c.evicted == 1 || c.evicted == 3) << c.evicted;
}

TEST(ConnectionTable, HeadersAreDueTenSecondsAfterTheOpeningOrTheLastReply) {
  ConnectionTable table(8);
  table.admit(1, "a", 0);             // trickles its headers
  table.admit(2, "a", 0);             // sends them at once, then is answered
  table.admit(3, "a", 5 * kSecond);   // opened later
  table.admit(4, "a", 0);             // in a request (its body comes slowly)
  table.headers_done(2);
  table.replied(2, 4 * kSecond);
  table.headers_done(4);
  EXPECT_EQ(table.take_overdue(kHeadersWithinUs - 1), std::vector<uintptr_t>{});
  EXPECT_EQ(table.take_overdue(kHeadersWithinUs), std::vector<uintptr_t>{1});
  std::vector<uintptr_t> later = table.take_overdue(5 * kSecond + kHeadersWithinUs);
  std::sort(later.begin(), later.end());
  EXPECT_EQ(later, (std::vector<uintptr_t>{2, 3}));
  // Taken out of the table; the one in a request stays.
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.take_overdue(100 * kSecond), std::vector<uintptr_t>{});
}

}  // namespace
}  // namespace brindle
