// suggestions_test.cc: which keys are offered for an unknown player, in
// which order.
#include "host/explain/suggestions.h"

#include <gtest/gtest.h>

namespace {

TEST(Suggestions, CaseThenContainingThenNearest) {
  const std::vector<std::string> keys = {
      "Alice", "ALICE_", "malice", "Alicia", "Bob", "Alcie", "\xc3\x89lodie", "alice", "Al"};
  struct Case {
    const char *wanted;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // Equal ignoring case, then containing, then one edit (a swap) away.
      {"aLiCe", {"Alice", "alice", "ALICE_", "malice", "Alcie"}},
      {"Alice", {"alice", "ALICE_", "malice", "Alcie", "Alicia"}},
      {"elodie", {"\xc3\x89lodie"}},
      {"\xc3\xa9LODIE", {"\xc3\x89lodie"}},  // folded as UTF-8
      {"Zed", {}},
      {"Bo", {"Bob"}},
      {"", {}},
      {"Al\xff", {"Al"}},  // not UTF-8: ASCII case folding, one edit
  };
  for (const Case &c : cases) {
    EXPECT_EQ(brindle::suggest_keys(keys, c.wanted), c.expected) << c.wanted;
  }
  EXPECT_EQ(brindle::suggest_keys(keys, "alice", 2), (std::vector<std::string>{"Alice", "ALICE_"}));
}

TEST(Suggestions, KeysFarLongerOrShorterAreNotCompared) {
  std::vector<std::string> keys(20, std::string(300, 'a'));
  keys.push_back("b");
  EXPECT_EQ(brindle::suggest_keys(keys, std::string(100000, 'b')), std::vector<std::string>{});
  EXPECT_EQ(brindle::suggest_keys(keys, std::string(299, 'a') + "c").size(), 1u);
}

}  // namespace
