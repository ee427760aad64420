// repeat_test.cc: a hundred runs of generate_stats and free_stats in one
// process must give the same statistics every time and hold no more memory
// after the hundredth than after the fiftieth.
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>

#include "host/platform/host_layer.h"
#include "host/report/report_json.h"
#include "host/platform/weapon_awards.h"
#include "tests/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define BRINDLE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRINDLE_UNDER_ASAN 1
#endif
#endif

namespace {

using testing_support::Plugins;
using testing_support::TempDir;

const std::string kSamples = BRINDLE_SOURCE_DIR "/samples/logs";

// The whole tree as the JSON report writes it, every field in order, with
// the one value that differs between runs (the run's duration) left out.
std::string digest(GameStats *stats, const HostConfig *config) {
  gdouble elapsed = stats->elapsed_seconds;
  stats->elapsed_seconds = 0.0;
  std::string json = brindle::render_json_report(stats, config);
  stats->elapsed_seconds = elapsed;
  gchar *sum = g_compute_checksum_for_string(G_CHECKSUM_SHA256, json.c_str(),
                                             static_cast<gssize>(json.size()));
  std::string result = sum;
  g_free(sum);
  return result;
}

size_t heap_in_use() { return mallinfo2().uordblks; }

class RepeatTest : public ::testing::Test {
 protected:
  RepeatTest() {
    // The sample configuration: a ban, weights and awards in play.
    brindle::host_ban_name("Cheater");
    brindle::host_set_weapon_weight("rocket", 1.5);
    brindle::host_set_weapon_weight("knife", 2.0);
    plugins.config.min_rate_seconds = 60;
    plugins.config.weapon_awards_enabled = 1;
    // Its first line is accepted but is no log start, so no time is parsed
    // before the penalty: it takes the time the previous run parsed last.
    carried.write("a.log",
                  "L 06/15/2026 - 12:00:00: Xog file started (carried over)\n"
                  "L 00/00/0000 - 00:00:00: \"Ann<Red>\" endangered hostages\n");
  }

  // One run with fresh weapon awards (their holders point into the tree);
  // returns the tree's digest and releases the tree.
  std::string run_once(const std::string &dir, gint32 *ann_activity = nullptr) {
    plugins.config.weapon_awards = brindle::new_weapon_awards({"rocket", "knife", "shotgun"});
    GameStats *stats = plugins.generate(dir);
    std::string result = stats ? digest(stats, &plugins.config) : "no tree";
    if (ann_activity != nullptr && stats != nullptr) {
      auto *ann = static_cast<PlayerStats *>(g_hash_table_lookup(stats->players.table, "Ann"));
      *ann_activity = ann ? ann->detail->last_activity : -1;
    }
    plugins.free(stats);
    g_hash_table_destroy(plugins.config.weapon_awards);
    plugins.config.weapon_awards = nullptr;
    return result;
  }

  Plugins plugins;
  TempDir carried;
};

TEST_F(RepeatTest, HundredRunsGiveTheSameTreeAndHoldNoMoreMemory) {
  // The time of the samples' last line, "Log file closed", is what the
  // carried-over penalty must get every time.
  gint32 last_sample_time = 0;
  ASSERT_EQ(plugins.parse_timestamp("L 11/08/2025 - 20:36:03: Log file closed\n",
                                    &last_sample_time, &plugins.config),
            1);

  const std::string samples_first = run_once(kSamples);
  gint32 activity = 0;
  const std::string carried_first = run_once(carried.path, &activity);
  EXPECT_EQ(activity, last_sample_time);

  size_t in_use_after_50 = 0;
  int differing = 0;
  for (int run = 2; run <= 100; run++) {
    if (run_once(kSamples) != samples_first) differing++;
    activity = 0;
    if (run_once(carried.path, &activity) != carried_first || activity != last_sample_time) {
      differing++;
    }
    if (run == 50) in_use_after_50 = heap_in_use();
  }
  EXPECT_EQ(differing, 0) << "runs whose tree differed from the first";

#ifdef BRINDLE_UNDER_ASAN
  // AddressSanitizer keeps its own heap; LeakSanitizer checks it at exit.
  (void)in_use_after_50;
#else
  // The first runs fill malloc's per-thread caches (about 1 KiB here, all
  // before run 30); after that a record or string kept per run would add
  // at least 32 bytes fifty times over.
  size_t in_use_after_100 = heap_in_use();
  EXPECT_LE(in_use_after_100, in_use_after_50 + 1024)
      << "heap in use grew from " << in_use_after_50 << " to " << in_use_after_100;
#endif
}

}  // namespace
