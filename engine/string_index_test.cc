// string_index_test.cc: keys are matched by their text, whatever their
// address, across the word boundaries of the hash and through growth.
#include "common/string_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace indexes {
namespace {

TEST(StringIndexTest, FindsByTextAcrossLengthsAndGrowth) {
  StringIndex index;
  EXPECT_EQ(index.find("Ann"), nullptr);  // nothing allocated yet

  // Lengths around the 8-byte words, prefixes of one another, the empty
  // text, bytes above 127, and enough keys to grow several times.
  std::vector<std::string> keys = {"", "A", "Ann", "Anna", "ABCDEFG", "ABCDEFGH", "ABCDEFGHI",
                                   "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQ", "\xc3\xa9t\xc3\xa9",
                                   "AxB", "AB", "ABCDEF", "ABCDEFGHIJKL"};
  for (int i = 0; i < 2000; i++) keys.push_back("player " + std::to_string(i));
  std::vector<int> values(keys.size());
  for (size_t i = 0; i < keys.size(); i++) index.insert(keys[i].c_str(), &values[i]);

  for (size_t i = 0; i < keys.size(); i++) {
    std::string copy = keys[i];  // same text, another address
    ASSERT_EQ(index.find(copy.c_str()), &values[i]) << '"' << keys[i] << '"';
  }
  // Texts that differ from a key in one byte only, wherever the words of
  // the hash and the comparison overlap.
  for (const char *absent : {"An", "Annb", "ABCDEFGHIJKLMNOQ", "player 2000", "ABCDEFGH ", "AyB",
                             "AC", "ABCXEF", "ABDDEF", "ABCDEFGHIJKM", "ABCDEFXHIJKL",
                             "ABCDEFGHXJKL"}) {
    EXPECT_EQ(index.find(absent), nullptr) << absent;
  }

  // An equal key takes the new value, as g_hash_table_insert does.
  int other = 0;
  std::string again = "Anna";
  index.insert(again.c_str(), &other);
  EXPECT_EQ(index.find("Anna"), &other);

  index.clear();
  EXPECT_EQ(index.find("Ann"), nullptr);
}

}  // namespace
}  // namespace indexes
