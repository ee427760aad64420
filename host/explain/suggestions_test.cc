// suggestions_test.cc: which keys are offered for an unknown player, in
// which order.
#include "host/explain/suggestions.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> keys_of(const std::vector<brindle::KeyCandidate> &candidates) {
  std::vector<std::string> keys;
  for (const auto &c : candidates) keys.push_back(c.key);
  return keys;
}

std::vector<brindle::KeyCandidate> by_name(const std::vector<std::string> &names) {
  std::vector<brindle::KeyCandidate> out;
  for (const auto &name : names) out.push_back({name, ""});
  return out;
}

TEST(Suggestions, CaseThenContainingThenNearest) {
  const auto keys = by_name(
      {"Alice", "ALICE_", "malice", "Alicia", "Bob", "Alcie", "\xc3\x89lodie", "alice", "Al"});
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
    EXPECT_EQ(keys_of(brindle::suggest_keys(keys, c.wanted)), c.expected) << c.wanted;
  }
  EXPECT_EQ(keys_of(brindle::suggest_keys(keys, "alice", 2)),
            (std::vector<std::string>{"Alice", "ALICE_"}));
}

// Keyed by id, a player is also found by its name; the better of the two
// matches decides its place.
TEST(Suggestions, IdKeysAreFoundByName) {
  const std::vector<brindle::KeyCandidate> keys = {
      {"STEAM_0:1:7", "Kenji"}, {"STEAM_0:1:8", "Kenjo"}, {"Bot_Kenji", ""}};
  auto found = brindle::suggest_keys(keys, "kenji");
  EXPECT_EQ(keys_of(found), (std::vector<std::string>{"STEAM_0:1:7", "Bot_Kenji", "STEAM_0:1:8"}));
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].name, "Kenji");
  EXPECT_EQ(keys_of(brindle::suggest_keys(keys, "STEAM_0:1:9")),
            (std::vector<std::string>{"STEAM_0:1:7", "STEAM_0:1:8"}));
}

TEST(Suggestions, KeysFarLongerOrShorterAreNotCompared) {
  auto keys = by_name(std::vector<std::string>(20, std::string(300, 'a')));
  keys.push_back({"b", ""});
  EXPECT_TRUE(brindle::suggest_keys(keys, std::string(100000, 'b')).empty());
  EXPECT_EQ(brindle::suggest_keys(keys, std::string(299, 'a') + "c").size(), 1u);
}

}  // namespace
