// tree_at_exit_test.cc: the tree of an exiting program is kept, one at a
// time, unless BRINDLE_FREE_AT_EXIT asks for the release.
#include "host/session/tree_at_exit.h"

#include <gtest/gtest.h>

#include <vector>

namespace brindle {
namespace {

std::vector<GameStats *> released;
void record_release(HostConfig * /*config*/, GameStats *stats) { released.push_back(stats); }

TEST(TreeAtExit, KeptOneAtATimeOrReleasedWhenAsked) {
  GameStats first{}, second{}, third{};
  HostConfig config{};
  released.clear();
  g_unsetenv("BRINDLE_FREE_AT_EXIT");
  release_before_exit(record_release, &config, &first);
  EXPECT_TRUE(released.empty());
  EXPECT_EQ(tree_kept_at_exit(), &first);
  // A second tree in the same process: the first is released, the second kept.
  release_before_exit(record_release, &config, &second);
  EXPECT_EQ(released, std::vector<GameStats *>{&first});
  EXPECT_EQ(tree_kept_at_exit(), &second);

  struct Case {
    const char *value;
    bool releases;
  };
  for (const Case &c : {Case{"0", false}, Case{"", false}, Case{"1", true}, Case{"yes", true}}) {
    released.clear();
    g_setenv("BRINDLE_FREE_AT_EXIT", c.value, TRUE);
    release_before_exit(record_release, &config, &third);
    if (c.releases) {
      EXPECT_EQ(released, std::vector<GameStats *>{&third}) << c.value;
    } else {
      // The second is released for the third once; a repeat keeps it.
      EXPECT_TRUE(released.empty() || released == std::vector<GameStats *>{&second}) << c.value;
      EXPECT_EQ(tree_kept_at_exit(), &third) << c.value;
    }
  }
  g_unsetenv("BRINDLE_FREE_AT_EXIT");
}

}  // namespace
}  // namespace brindle
