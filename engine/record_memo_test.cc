// record_memo_test.cc: the memo answers by the pair of addresses only, keeps
// the first record remembered, survives its own growth and forgets on clear.
#include "engine/record_memo.h"

#include <gtest/gtest.h>

#include <vector>

namespace tallier {
namespace {

TEST(RecordMemoTest, FindsByBothAddressesThroughGrowthUntilCleared) {
  RecordMemo memo;
  int lists[3];
  std::vector<int> keys(5000);
  std::vector<int> records(keys.size() * 3);
  EXPECT_EQ(memo.find(&lists[0], &keys[0]), nullptr);  // empty, nothing allocated

  // Enough entries to grow the table several times; the same key under
  // another list is another entry.
  for (size_t l = 0; l < 3; l++) {
    for (size_t k = 0; k < keys.size(); k++) memo.remember(&lists[l], &keys[k], &records[l * keys.size() + k]);
  }
  for (size_t l = 0; l < 3; l++) {
    for (size_t k = 0; k < keys.size(); k++) {
      ASSERT_EQ(memo.find(&lists[l], &keys[k]), &records[l * keys.size() + k]) << l << " " << k;
    }
  }
  int stranger = 0;
  EXPECT_EQ(memo.find(&lists[0], &stranger), nullptr);
  EXPECT_EQ(memo.find(&stranger, &keys[0]), nullptr);

  // A second remember of a pair keeps the first record.
  memo.remember(&lists[1], &keys[7], &stranger);
  EXPECT_EQ(memo.find(&lists[1], &keys[7]), &records[keys.size() + 7]);

  memo.clear();
  EXPECT_EQ(memo.find(&lists[1], &keys[7]), nullptr);
  memo.remember(&lists[1], &keys[7], &stranger);
  EXPECT_EQ(memo.find(&lists[1], &keys[7]), &stranger);
}

TEST(RecordMemoTest, StopsRememberingAtItsBound) {
  RecordMemo memo;
  int list = 0;
  std::vector<int> keys(RecordMemo::kMaxEntries + 10);
  for (size_t k = 0; k < keys.size(); k++) memo.remember(&list, &keys[k], &keys[k]);
  EXPECT_EQ(memo.find(&list, &keys[0]), &keys[0]);
  EXPECT_EQ(memo.find(&list, &keys[RecordMemo::kMaxEntries - 1]), &keys[RecordMemo::kMaxEntries - 1]);
  EXPECT_EQ(memo.find(&list, &keys[RecordMemo::kMaxEntries]), nullptr);
  EXPECT_EQ(memo.find(&list, &keys.back()), nullptr);
}

}  // namespace
}  // namespace tallier
