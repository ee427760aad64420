// observers_test.cc: the observer modules forward exactly, and the rating
// ledger accounts for every change of every player's rating.
#include "host/observe/observers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/observe/rating_ledger.h"
#include "host/platform/host_layer.h"
#include "host/report/report_json.h"
#include "tests/test_support.h"

namespace {

using testing_support::Plugins;
using testing_support::TempDir;

const std::string kSamples = BRINDLE_SOURCE_DIR "/samples/logs";

// The JSON report without the run's duration, which differs between runs.
std::string report_of(GameStats *stats, const HostConfig *config) {
  stats->elapsed_seconds = 0.0;
  return brindle::render_json_report(stats, config);
}

void sample_settings(Plugins *plugins) {
  brindle::host_ban_name("Cheater");
  brindle::host_set_weapon_weight("rocket", 1.5);
  plugins->config.min_rate_seconds = 60;
}

struct CountingSubscriber : brindle::ParseSubscriber, brindle::SkillSubscriber {
  int lines = 0, accepted = 0, players = 0, events = 0;
  void after_is_valid_log(const gchar *, int result) override { accepted += result; }
  void after_parse_line(const gchar *, ParsedEvent *, int) override { lines++; }
  int after_parse_player(GString *, PlayerRef *, int result) override {
    players++;
    return result;
  }
  void after_event(HostConfig *, GameStats *, ParsedEvent *, PlayerRef *, PlayerRef *) override {
    events++;
  }
};

TEST(Observers, ForwardingLeavesEveryResultUnchanged) {
  for (gint32 mode : {0, 1}) {
    Plugins plain;
    sample_settings(&plain);
    plain.config.identity_mode = mode;
    GameStats *expected = plain.generate(kSamples);
    ASSERT_NE(expected, nullptr);
    std::string want = report_of(expected, &plain.config);
    plain.free(expected);

    Plugins watched;
    sample_settings(&watched);
    watched.config.identity_mode = mode;
    CountingSubscriber counter;
    {
      brindle::Observers observers;
      observers.subscribe(static_cast<brindle::ParseSubscriber *>(&counter));
      observers.subscribe(static_cast<brindle::SkillSubscriber *>(&counter));
      std::string error;
      ASSERT_TRUE(observers.install(BRINDLE_PLUGIN_DIR, &watched.config, &error)) << error;
      EXPECT_NE(watched.config.parser_module, watched.logscan);
      EXPECT_NE(watched.config.skill_module, watched.ranker);
      GameStats *got = watched.generate(kSamples);
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(report_of(got, &watched.config), want) << "identity_mode " << mode;
      watched.free(got);
    }
    // Gone with the observers: the real plug-ins are back.
    EXPECT_EQ(watched.config.parser_module, watched.logscan);
    EXPECT_EQ(watched.config.skill_module, watched.ranker);
    EXPECT_GT(counter.lines, 100);
    EXPECT_GT(counter.accepted, 0);
    EXPECT_GT(counter.players, counter.events);
    EXPECT_GT(counter.events, 0);
  }
}

// A subscriber hears only the calls it asked for, unless another asked for
// them too; the run is the same either way.
TEST(Observers, OnlyTheCallsSomeSubscriberWantsAreReported) {
  struct FilesOnly : CountingSubscriber {
    unsigned parse_calls() const override { return brindle::kIsValidLogCalls; }
  };
  for (bool with_all : {false, true}) {
    Plugins plugins;
    FilesOnly files;
    CountingSubscriber all;
    brindle::Observers observers;
    observers.subscribe(static_cast<brindle::ParseSubscriber *>(&files));
    if (with_all) observers.subscribe(static_cast<brindle::ParseSubscriber *>(&all));
    std::string error;
    ASSERT_TRUE(observers.install(BRINDLE_PLUGIN_DIR, &plugins.config, &error)) << error;
    GameStats *stats = plugins.generate(kSamples);
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(files.accepted, 6);
    EXPECT_EQ(files.lines > 0, with_all);
    EXPECT_EQ(files.players > 0, with_all);
    plugins.free(stats);
  }
}

TEST(Observers, ClearedObserversPutThePlugInsBackAndWatchTheNextRunAnew) {
  Plugins plugins;
  CountingSubscriber first, second;
  brindle::Observers observers;
  observers.subscribe(static_cast<brindle::ParseSubscriber *>(&first));
  std::string error;
  ASSERT_TRUE(observers.install(BRINDLE_PLUGIN_DIR, &plugins.config, &error)) << error;
  GameStats *stats = plugins.generate(kSamples);
  ASSERT_NE(stats, nullptr);
  plugins.free(stats);
  int seen = first.lines;
  EXPECT_GT(seen, 100);
  observers.clear();
  EXPECT_FALSE(observers.wanted());
  EXPECT_EQ(plugins.config.parser_module, plugins.logscan);
  // A run after clear() reaches no old subscriber; a new one, installed
  // for the skill calls as well this time, hears everything of its run.
  observers.subscribe(static_cast<brindle::ParseSubscriber *>(&second));
  observers.subscribe(static_cast<brindle::SkillSubscriber *>(&second));
  ASSERT_TRUE(observers.install(BRINDLE_PLUGIN_DIR, &plugins.config, &error)) << error;
  EXPECT_NE(plugins.config.skill_module, plugins.ranker);
  stats = plugins.generate(kSamples);
  ASSERT_NE(stats, nullptr);
  plugins.free(stats);
  EXPECT_EQ(first.lines, seen);
  EXPECT_EQ(second.lines, seen);
  EXPECT_GT(second.events, 0);
  observers.clear();
  EXPECT_EQ(plugins.config.skill_module, plugins.ranker);
}

TEST(Observers, ModuleWithoutItsRealPluginFails) {
  Plugins plugins;
  brindle::Observers observers;
  CountingSubscriber counter;
  observers.subscribe(static_cast<brindle::SkillSubscriber *>(&counter));
  // The parser stands where the rating should: its skill exports are missing.
  plugins.config.skill_module = plugins.logscan;
  std::string error;
  EXPECT_FALSE(observers.install(BRINDLE_PLUGIN_DIR, &plugins.config, &error));
  EXPECT_NE(error.find("lacks an export"), std::string::npos) << error;
  EXPECT_FALSE(observers.install("/nonexistent", &plugins.config, &error));
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A run over `dir` with `ledger` watching through `observers`; null (after
// a failure) when the observers cannot be installed or the run fails.
GameStats *watched_run(Plugins *plugins, brindle::RatingLedger *ledger,
                       brindle::Observers *observers, const std::string &dir) {
  ledger->subscribe_to(observers);
  std::string error;
  if (!observers->install(BRINDLE_PLUGIN_DIR, &plugins->config, &error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  GameStats *stats = plugins->generate(dir);
  EXPECT_NE(stats, nullptr);
  return stats;
}

struct Chain {
  bool started = false;
  double skill = 0.0, weighted = 0.0;  // the last value seen
  int changes = 0;
};

// On the samples, in both identity modes: every player's chain of changes
// starts at its start values, links each change to the one before, and ends
// at the values in the tree, bit for bit; each change changes something.
TEST(RatingLedger, ChainsEndAtTheTreesValues) {
  for (gint32 mode : {0, 1}) {
    Plugins plugins;
    sample_settings(&plugins);
    plugins.config.identity_mode = mode;
    std::map<std::string, Chain> chains;
    int broken = 0, total = 0;
    brindle::RatingLedger ledger(
        [&](const brindle::RatingChange &c) {
          Chain &chain = chains[c.key];
          total++;
          if (!chain.started || !same_bits(chain.skill, c.skill_before) ||
              !same_bits(chain.weighted, c.weighted_skill_before) ||
              (same_bits(c.skill_before, c.skill_after) &&
               same_bits(c.weighted_skill_before, c.weighted_skill_after))) {
            broken++;
          }
          chain.skill = c.skill_after;
          chain.weighted = c.weighted_skill_after;
          chain.changes++;
        },
        [&](const brindle::RatingStart &s) {
          Chain &chain = chains[s.key];
          EXPECT_FALSE(chain.started) << s.key;
          chain.started = true;
          chain.skill = s.skill;
          chain.weighted = s.weighted_skill;
        });
    brindle::Observers observers;
    ledger.subscribe_to(&observers);
    std::string error;
    ASSERT_TRUE(observers.install(BRINDLE_PLUGIN_DIR, &plugins.config, &error)) << error;
    GameStats *stats = plugins.generate(kSamples);
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(broken, 0);
    EXPECT_GT(total, 50);
    size_t players = 0;
    for (GSList *it = stats->players.list; it != nullptr; it = it->next, players++) {
      auto *p = static_cast<PlayerStats *>(it->data);
      const gchar *key = brindle::RatingLedger::key_of(&plugins.config, p);
      const Chain &chain = chains[key];
      EXPECT_TRUE(chain.started) << key;
      EXPECT_TRUE(same_bits(chain.skill, p->skill)) << key << " " << chain.skill << " " << p->skill;
      EXPECT_TRUE(same_bits(chain.weighted, p->weighted_skill)) << key;
    }
    EXPECT_EQ(chains.size(), players);
    plugins.free(stats);
  }
}

// One line per rule's shape: who is reported, in which role, with which
// others, time, weapon and weight.
TEST(RatingLedger, ReportsRolesOthersTimeAndWeapon) {
  TempDir dir;
  std::time_t t = testing_support::base_time();
  dir.write("a.log", testing_support::log_start(t) +
                         testing_support::line(t + 1, "\"Ann<Red>\" killed \"Bob<Blue>\" with \"rocket\"") +
                         testing_support::line(t + 2, "\"Ann<Red>\" committed suicide with \"world\"") +
                         testing_support::line(t + 3, "\"Ann<Red>\" killed \"Cheater<Blue>\" with \"rocket\""));
  Plugins plugins;
  sample_settings(&plugins);
  std::vector<std::string> seen;
  brindle::RatingLedger ledger([&](const brindle::RatingChange &c) {
    std::string row = std::string(c.key) + " " + brindle::rating_role_name(c.role) + " code " +
                      std::to_string(c.code) + " line " + std::to_string(c.line) + " others";
    for (int i = 0; i < c.other_count; i++) row += std::string(" ") + c.other_keys[i];
    row += c.has_time ? " t+" + std::to_string(c.time - t) : " no-time";
    if (c.weapon != nullptr) row += std::string(" ") + c.weapon;
    if (c.has_weight) row += " w" + std::to_string(c.weight);
    row += " " + std::to_string(c.skill_before) + "->" + std::to_string(c.skill_after);
    seen.push_back(row);
  });
  brindle::Observers observers;
  GameStats *stats = watched_run(&plugins, &ledger, &observers, dir.path);
  ASSERT_NE(stats, nullptr);
  const std::vector<std::string> expected = {
      "Ann actor code 19 line 2 others Bob t+1 rocket w1.500000 1000.000000->1010.000000",
      "Bob second code 19 line 2 others Ann t+1 rocket w1.500000 1000.000000->990.000000",
      "Ann actor code 15 line 3 others no-time 1010.000000->1007.980000",
  };
  EXPECT_EQ(seen, expected);
  plugins.free(stats);
}

// Each record a call names but leaves as it was is reported once, with the
// rule's reason; "key role code reason" per report, in mode 0 then mode 1.
TEST(RatingLedger, ReportsWhyANamedRecordStayedTheSame) {
  std::time_t t = testing_support::base_time();
  auto l = [&](int s, const char *body) { return testing_support::line(t + s, body); };
  std::string log = testing_support::log_start(t) +
                    l(1, "\"Ann<Red>\" connected, address \"10.0.0.2:27005\"") +
                    l(2, "\"Ann<Red>\" killed \"Cheater<Blue>\" with \"rocket\"") +
                    l(3, "\"Ann<Red>\" hurt \"Bob<Blue>\" for 30.0") +
                    l(4, "\"Ann<Red>\" hurt \"Ann<Blue>\" for 30.0") +
                    l(5, "\"Ann<Red>\" killed \"Cid<Red>\" with \"knife\"") +
                    l(6, "\"Ann<Red>\" hurt \"Bob<Blue>\" for 0") +
                    l(7, "\"Ann<Red>\" killed \"Bot<NOTEAMBOT>\" with \"rocket\"") +
                    l(8, "\"Ann<Red>\" assisted \"Bob<Red>\" killing \"Cid<Blue>\"");
  struct Row {
    gint32 mode;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {0,
       {"Ann actor 12 no_rule", "Ann actor 19 banned", "Cheater second 19 banned",
        "Bob second 36 not_moved", "Ann actor 36 same_player", "Cid second 19 not_moved",
        "Ann actor 36 nothing_moved", "Bob second 36 not_moved",
        "Bob second 34 not_moved", "Cid third 34 not_moved"}},
      // One record for all: it takes the name of the line's player, a kill
      // moves value from it to itself, and the third player has no key.
      {1,
       {"40417 actor 12 no_rule", "40417 actor 19 banned", "40417 actor 36 same_player",
        "40417 actor 36 same_player", "40417 actor 36 same_player", "40417 actor 19 nothing_moved",
        "40417 actor 34 player_missing"}},
  };
  for (const Row &row : rows) {
    TempDir dir;
    dir.write("a.log", log);
    Plugins plugins;
    sample_settings(&plugins);
    plugins.config.identity_mode = row.mode;
    std::vector<std::string> seen;
    brindle::RatingLedger ledger([](const brindle::RatingChange &) {});
    ledger.on_unchanged([&](const brindle::RatingUnchanged &u) {
      seen.push_back(std::string(u.key) + " " + brindle::rating_role_name(u.role) + " " +
                     std::to_string(u.code) + " " + brindle::unchanged_reason_name(u.reason));
    });
    brindle::Observers observers;
    GameStats *stats = watched_run(&plugins, &ledger, &observers, dir.path);
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(seen, row.expected) << "identity_mode " << row.mode;
    plugins.free(stats);
  }
}

}  // namespace
