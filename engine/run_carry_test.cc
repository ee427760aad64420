// run_carry_test.cc: a run resumed from a kept state gives the tree of one
// run over all the files, byte for byte in the JSON report, and a state
// that cannot be trusted is refused with its reason.
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/state_bytes.h"
#include "host/platform/weapon_awards.h"
#include "host/report/report_json.h"
#include "tests/test_support.h"

namespace {

using testing_support::Plugins;
using testing_support::TempDir;

const std::string kSamples = std::string(BRINDLE_SOURCE_DIR) + "/samples/logs";

std::vector<std::string> sample_names() {
  return {"L1103000.log", "L1104001.log", "L1105002.log",
          "L1106003.log", "L1107004.log", "L1108005.log"};
}

class RunCarry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plugins.ok()) << plugins.error();
    plugins.config.max_log_age_months = 11;
    plugins.config.min_rate_seconds = 60;
    plugins.config.weapon_awards_enabled = 1;
    keep = reinterpret_cast<KeepRunStateFn>(testing_support::symbol(plugins.tallier, "keep_run_state"));
    kept = reinterpret_cast<WasRunStateKeptFn>(
        testing_support::symbol(plugins.tallier, "was_run_state_kept"));
    resume = reinterpret_cast<ResumeRunStateFn>(
        testing_support::symbol(plugins.tallier, "resume_run_state"));
    ASSERT_TRUE(keep != nullptr && kept != nullptr && resume != nullptr);
  }

  // Puts exactly `names` of the samples into the log folder.
  void hold(const std::vector<std::string> &names) {
    for (const std::string &name : sample_names()) g_remove((logs.path + "/" + name).c_str());
    for (const std::string &name : names) {
      logs.write(name, testing_support::read_file(kSamples + "/" + name));
    }
  }

  // One run over the folder as it is, with a new awards table, reported as
  // JSON (the run's duration set aside: it is the clock's).
  std::string report() { return report_of(logs.path); }
  std::string report_of(const std::string &folder) {
    if (plugins.config.weapon_awards != nullptr) g_hash_table_destroy(plugins.config.weapon_awards);
    plugins.config.weapon_awards = brindle::new_weapon_awards({"rocket", "knife", "shotgun"});
    GameStats *stats = plugins.generate(folder);
    if (stats == nullptr) return "no tree";
    stats->elapsed_seconds = 0;
    std::string json = brindle::render_json_report(stats, &plugins.config);
    plugins.free(stats);
    return json;
  }

  std::string resumed_from(const std::string &state) {
    gchar *error = nullptr;
    int fine = resume(&plugins.config, state.c_str(), &error);
    std::string reason = error != nullptr ? error : "";
    g_free(error);
    return fine == 1 ? "" : reason.empty() ? "refused without a reason" : reason;
  }

  // The samples read in runs of the given sizes, each resuming the last.
  std::string in_steps(const std::vector<size_t> &sizes) {
    std::vector<std::string> names = sample_names();
    size_t done = 0;
    std::string json;
    std::string state = work.path + "/state";
    for (size_t i = 0; i < sizes.size(); i++) {
      hold(std::vector<std::string>(names.begin() + static_cast<long>(done),
                                    names.begin() + static_cast<long>(done + sizes[i])));
      done += sizes[i];
      if (i > 0) {
        EXPECT_EQ(resumed_from(state), "");
      }
      bool last = i + 1 == sizes.size();
      if (!last) keep(state.c_str(), nullptr);
      json = report();
      if (!last) {
        EXPECT_EQ(kept(), 1);
      }
    }
    return json;
  }

  std::string whole() {
    hold(sample_names());
    return report();
  }

  Plugins plugins;
  TempDir logs, work;
  KeepRunStateFn keep = nullptr;
  WasRunStateKeptFn kept = nullptr;
  ResumeRunStateFn resume = nullptr;
};

TEST_F(RunCarry, ResumedRunsGiveTheReportOfOneRunInEitherIdentityMode) {
  for (int mode : {0, 1}) {
    plugins.config.identity_mode = mode;
    std::string expected = whole();
    ASSERT_NE(expected.find("\"players\""), std::string::npos);
    const std::vector<std::vector<size_t>> splits = {
        {1, 5}, {3, 3}, {5, 1}, {2, 2, 2}, {1, 1, 1, 1, 1, 1}, {6, 0}};
    for (const auto &sizes : splits) {
      std::string label = "mode " + std::to_string(mode) + ", steps";
      for (size_t size : sizes) label += " " + std::to_string(size);
      EXPECT_EQ(in_steps(sizes), expected) << label;
    }
  }
}

TEST_F(RunCarry, AStateKeptAfterAFileIsTheRunAsItStoodThereAndTheRunGoesOn) {
  std::vector<std::string> names = sample_names();
  const std::string expected_whole = whole();
  std::vector<std::string> first(names.begin(), names.begin() + 3);
  hold(first);
  const std::string expected_first = report();
  hold(names);
  std::string state = work.path + "/state";
  keep(state.c_str(), (logs.path + "/" + names[2]).c_str());
  EXPECT_EQ(report(), expected_whole);
  ASSERT_EQ(kept(), 1);
  // Resumed over no file: the tree of the first three files alone. The
  // last file read is the third in both.
  ASSERT_EQ(resumed_from(state), "");
  TempDir empty;
  EXPECT_EQ(report_of(empty.path), expected_first);
  // After a file that the run does not read nothing is kept.
  g_remove(state.c_str());
  keep(state.c_str(), (logs.path + "/no such file.log").c_str());
  report();
  EXPECT_EQ(kept(), 0);
  EXPECT_FALSE(g_file_test(state.c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(RunCarry, AStateIsUsedByOneRunOnly) {
  hold({"L1103000.log"});
  std::string state = work.path + "/state";
  keep(state.c_str(), nullptr);
  report();
  ASSERT_EQ(kept(), 1);
  hold({"L1104001.log"});
  std::string alone = report();  // nothing resumed: the file on its own
  ASSERT_EQ(resumed_from(state), "");
  std::string continued = report();
  EXPECT_NE(continued, alone);
  EXPECT_EQ(report(), alone);
  // Nothing asked for: nothing kept.
  EXPECT_EQ(kept(), 0);
}

TEST_F(RunCarry, AStateThatCannotBeTrustedIsRefusedWithItsReason) {
  hold({"L1103000.log", "L1104001.log"});
  std::string state = work.path + "/state";
  keep(state.c_str(), nullptr);
  report();
  ASSERT_EQ(kept(), 1);
  const std::string good = testing_support::read_file(state);
  ASSERT_GT(good.size(), 100u);
  hold({"L1105002.log"});
  const std::string alone = report();

  std::string flipped = good;
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x10);
  std::string other_version = good;
  other_version[18] = static_cast<char>(other_version[18] + 1);
  struct Case {
    const char *what;
    std::string bytes;
    const char *reason;
  };
  const std::vector<Case> cases = {
      {"empty", "", "not a state"},
      {"cut short", good.substr(0, good.size() - 7), "cut short"},
      {"one byte cut", good.substr(0, good.size() - 1), "cut short"},
      {"bytes after its end", good + "x", "after its end"},
      {"a byte changed", flipped, "checksum"},
      {"another version", other_version, "another version"},
      {"another file", "tallier is not here\n", "not a state"},
  };
  for (const Case &c : cases) {
    std::string path = work.write("bad", c.bytes);
    std::string reason = resumed_from(path);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    // Nothing is held: the next run starts from an empty tree.
    EXPECT_EQ(report(), alone) << c.what;
  }
  EXPECT_NE(resumed_from(work.path + "/missing").find("cannot be read"), std::string::npos);

  plugins.config.identity_mode = 1;
  EXPECT_NE(resumed_from(state).find("identity mode"), std::string::npos);
  plugins.config.identity_mode = 0;
  // The good state still resumes after all that.
  EXPECT_EQ(resumed_from(state), "");
  EXPECT_NE(report(), alone);
}

// A state whose frame is whole but whose records are not (cut, or with a
// changed byte, framed anew so the checksum matches) is refused or read
// as a consistent tree, never read past its end: the run and the report
// over whatever it resumed still work.
TEST_F(RunCarry, ARecordLayerThatIsDamagedUnderAGoodFrameIsNeverMisread) {
  hold({"L1103000.log"});
  std::string state = work.path + "/state";
  keep(state.c_str(), nullptr);
  report();
  ASSERT_EQ(kept(), 1);
  const std::string good = testing_support::read_file(state);
  const std::string payload = good.substr(tallier::kStateFrameSize);
  auto framed = [&](const std::string &bytes) {
    std::string path = work.path + "/framed";
    FILE *file = std::fopen(path.c_str(), "wb");
    tallier::StateWriter out(file);
    out.bytes(bytes.data(), bytes.size());
    std::string error;
    EXPECT_TRUE(out.finish(&error)) << error;
    std::fclose(file);
    return path;
  };
  ASSERT_EQ(testing_support::read_file(framed(payload)), good);
  TempDir empty;
  size_t refused = 0, resumed = 0;
  const size_t step = payload.size() / 150 + 1;
  for (size_t at = 0; at < payload.size(); at += step) {
    for (int change : {-1, 0x01, 0x80, 0xFF}) {
      std::string bytes = payload;
      if (change < 0) {
        bytes.resize(at);
      } else {
        bytes[at] = static_cast<char>(bytes[at] ^ change);
      }
      std::string reason = resumed_from(framed(bytes));
      if (!reason.empty()) {
        refused++;
        continue;
      }
      resumed++;
      EXPECT_NE(report_of(empty.path), "no tree") << at;
    }
  }
  EXPECT_GT(refused, 150u);
  EXPECT_GT(resumed, 0u);
}

TEST_F(RunCarry, AFolderThatCannotBeOpenedKeepsNothingAndDropsAHeldState) {
  hold({"L1103000.log"});
  std::string state = work.path + "/state";
  keep(state.c_str(), nullptr);
  report();
  ASSERT_EQ(kept(), 1);
  ASSERT_EQ(resumed_from(state), "");
  std::string other = work.path + "/other";
  keep(other.c_str(), nullptr);
  testing_support::CaptureGlibOutput quiet;
  GameStats *none = plugins.generate(work.path + "/no such folder");
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(kept(), 0);
  EXPECT_FALSE(g_file_test(other.c_str(), G_FILE_TEST_EXISTS));
  hold({"L1104001.log"});
  std::string after = report();
  std::string alone = report();
  EXPECT_EQ(after, alone);
}

}  // namespace
