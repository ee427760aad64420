// registry_test.cc: players found or created by name or identifier, name
// uses, sub-records and the activity rule, driven directly on a run's tree.
#include <gtest/gtest.h>

#include "engine/finalise.h"
#include "engine/driver.h"
#include "engine/registry.h"
#include "engine/run_state.h"
#include "tests/test_support.h"

namespace tallier {
namespace {

// Gives each test its own config and its own tree in the global `run`, since gtest builds a new
// fixture per test. Tests that never call use_identity_mode key players by name, the branch taken
// for any mode other than 1.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run.current_config = &plugins.config;
    // create_player increments the counter before numbering a player, so from zero the first one
    // gets sequence 1.
    run.player_counter = 0;
    create_game_stats();
    // Kept apart from `run`, because a test may leave run.current_stats null and TearDown must
    // still free this tree.
    stats = run.current_stats;
  }
  void TearDown() override { free_stats(&plugins.config, stats); }
  // Takes effect on the next find, as the registry reads the mode on each call; players already
  // filed keep the key they were created under.
  void use_identity_mode(gint32 mode) { plugins.config.identity_mode = mode; }

  testing_support::Plugins plugins;
  GameStats *stats = nullptr;
};

// Refs that take the default share one id, so in name mode they differ by name alone and a
// repeated find adds no second NameUse.
PlayerRef ref(const char *name, const char *id = "40417") { return PlayerRef{name, "Red", "417", id}; }

TEST_F(RegistryTest, NewPlayerIsNumberedSeededAndHasOneNameUse) {
  PlayerRef ann = ref("Ann"), bob = ref("Bob");
  PlayerStats *first = find_player(&ann);
  PlayerStats *second = find_player(&bob);
  EXPECT_EQ(first->sequence, 1);
  EXPECT_EQ(second->sequence, 2);
  EXPECT_EQ(find_player(&ann), first);
  EXPECT_EQ(stats->players.list->data, second);  // newest first
  // create_player zero-fills the record and sets no skill itself, so a value of 1000 shows that
  // the skill plugin's init ran.
  EXPECT_EQ(first->skill, 1000.0);
  EXPECT_EQ(first->weighted_skill, 1000.0);
  ASSERT_EQ(g_slist_length(first->name_uses.list), 1u);
  auto *use = static_cast<NameUse *>(first->name_uses.list->data);
  EXPECT_STREQ(use->name, "40417");
  EXPECT_EQ(use->uses, 0);
  // Compares addresses, not text: in name mode `id` is the very string the first NameUse holds.
  EXPECT_EQ(first->id, use->name);
  EXPECT_STREQ(first->display_name, "Ann");
  EXPECT_STREQ(first->display_id, "40417");
}

TEST_F(RegistryTest, KeyedByNameTheIdentifierFollowsTheLatestRef) {
  PlayerRef one = ref("Ann", "id-1"), two = ref("Ann", "id-2");
  PlayerStats *player = find_player(&one);
  EXPECT_EQ(find_player(&two), player);
  EXPECT_STREQ(player->id, "id-2");
  // The display fields are set at creation and find_player moves only `id`, so this one still
  // reads as the first reference.
  EXPECT_STREQ(player->display_id, "id-1");
  EXPECT_EQ(g_slist_length(player->name_uses.list), 2u);
}

TEST_F(RegistryTest, KeyedByIdTheNameFollowsTheLatestRef) {
  use_identity_mode(1);
  PlayerRef one = ref("Ann", "id-1"), two = ref("Anna", "id-1");
  PlayerStats *player = find_player(&one);
  EXPECT_EQ(find_player(&two), player);
  EXPECT_STREQ(player->name, "Anna");
  EXPECT_STREQ(player->display_name, "Ann");
  // The table is filed under the id string, so a changed name leaves the player reachable by the
  // same key.
  EXPECT_EQ(g_hash_table_lookup(stats->players.table, "id-1"), player);
  ASSERT_EQ(g_slist_length(player->name_uses.list), 2u);
  for (GSList *it = player->name_uses.list; it; it = it->next) {
    EXPECT_EQ(static_cast<NameUse *>(it->data)->uses, 0);
  }
}

TEST_F(RegistryTest, SubRecordsAreFoundAgainAndShareInternedNames) {
  PlayerRef a = ref("Ann"), b = ref("Bob");
  PlayerStats *ann = find_player(&a), *bob = find_player(&b);
  PlayerMapStats *map = find_player_map(ann, "dust");
  EXPECT_EQ(find_player_map(ann, "dust"), map);
  ASSERT_NE(map->tally, nullptr);
  // An address comparison. Sub-record names go through the de-duplicating insert, so equal text
  // gives one pointer for both players, and the memo relies on that to match by address.
  EXPECT_EQ(find_player_map(bob, "dust")->map, map->map);  // one interned copy
  EXPECT_EQ(g_hash_table_lookup(ann->maps.table, "dust"), map);
  MapStats *run_map = find_map("dust");
  EXPECT_EQ(run_map->name, map->map);
  ASSERT_NE(run_map->tally, nullptr);
  EXPECT_EQ(find_player_weapon(ann, "awp"), find_player_weapon(ann, "awp"));
  EXPECT_EQ(find_role_stats(ann, "medic"), find_role_stats(ann, "medic"));
  NameCount *count = find_name_count(&stats->weapons, "awp");
  EXPECT_EQ(find_name_count(&stats->weapons, "awp"), count);
  RivalStats *rival = find_rival(ann, bob);
  // The repeat is answered by the memo from the address of bob's record, before any key string is
  // looked up.
  EXPECT_EQ(find_rival(ann, bob), rival);
  EXPECT_EQ(rival->opponent, bob);
  EXPECT_EQ(g_hash_table_lookup(ann->rivals.table, "Bob"), rival);
  EXPECT_NE(rival->weapons.table, nullptr);
}

// `offsets` are seconds added to the base time, noted in the order given; `played` is the total
// expected afterwards.
struct ActivityCase {
  const char *name;
  std::vector<int> offsets;
  guint32 played;
};

class ActivityTest : public RegistryTest, public ::testing::WithParamInterface<ActivityCase> {};

TEST_P(ActivityTest, TimePlayed) {
  PlayerRef a = ref("Ann");
  PlayerStats *ann = find_player(&a);
  RoleStats *role = find_role_stats(ann, "medic");
  ann->detail->current_role = role;
  // A new player's last_activity is 0, so a present-day base puts the first gap far over the
  // 600-second limit and the first activity counts nothing.
  const gint32 base = 1781517600;  // mid-2026
  gint32 latest = 0;
  for (int offset : GetParam().offsets) {
    note_activity(ann, base + offset);
    latest = std::max(latest, base + offset);
    // last_seen keeps the maximum, while last_activity below follows the latest call even when
    // that goes back in time.
    EXPECT_EQ(ann->last_seen, latest);  // never decreases
  }
  EXPECT_EQ(ann->time_played, GetParam().played);
  EXPECT_EQ(role->time_played, static_cast<gint32>(GetParam().played));
  EXPECT_EQ(ann->detail->last_activity, base + GetParam().offsets.back());
}

// With {0, -50, -40} the step back counts nothing but moves the start to -50, so the next gap adds
// 10. With {0, 100, 700, 710} the gaps are 100, 600 and 10; the middle one reaches the limit and
// is dropped, leaving 110.
INSTANTIATE_TEST_SUITE_P(
    Rule, ActivityTest,
    ::testing::Values(ActivityCase{"FirstActivityOnlyStarts", {0}, 0},
                      ActivityCase{"GapBelowLimitCounts", {0, 599}, 599},
                      ActivityCase{"GapAtLimitCountsNothing", {0, 600}, 0},
                      ActivityCase{"EarlierTimeResetsStart", {0, -50, -40}, 10},
                      ActivityCase{"GapsAddUp", {0, 100, 700, 710}, 110}),
    [](const ::testing::TestParamInfo<ActivityCase> &param) { return param.param.name; });

TEST_F(RegistryTest, UnknownPersonIsMatchedExactly) {
  for (auto [name, unknown] : std::vector<std::pair<const char *, bool>>{
           {"UNKNOWN PERSON", true}, {"unknown person", false}, {"UNKNOWN PERSON2", false},
           {"UNKNOWN PERSO", false}}) {
    PlayerRef r = ref(name);
    EXPECT_EQ(is_unknown_person(find_player(&r)), unknown) << name;
  }
}

struct RatioCase {
  guint32 kills, deaths, teamkills, seconds, min_rate;
  double kill_ratio, kills_per_minute, teamkill_ratio, teamkills_per_hour;
};

class FinaliseTest : public RegistryTest, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(FinaliseTest, DerivedValues) {
  const RatioCase &c = GetParam();
  plugins.config.min_rate_seconds = c.min_rate;
  PlayerRef a = ref("Ann");
  PlayerStats *ann = find_player(&a);
  ann->kills = c.kills;
  ann->deaths = c.deaths;
  ann->teamkills = c.teamkills;
  ann->time_played = c.seconds;
  finalise_stats();
  // EXPECT_EQ on doubles is exact, so a change in the order of arithmetic that shifts the last bit
  // fails here.
  EXPECT_EQ(ann->kill_ratio, c.kill_ratio);
  EXPECT_EQ(ann->kills_per_minute, c.kills_per_minute);
  EXPECT_EQ(ann->detail->teamkill_ratio, c.teamkill_ratio);
  EXPECT_EQ(ann->detail->teamkills_per_hour, c.teamkills_per_hour);
}

// Ten kills give 10 per minute at 59 seconds, 5 at 60 and 119, and 10/3 at 120: the divisor is the
// whole minutes played plus one. Playing time below min_rate gives 0, playing time equal to it
// counts. Teamkill ratio is teamkills over kills plus teamkills, 1 / (3 + 1) = 0.25.
INSTANTIATE_TEST_SUITE_P(
    Ratios, FinaliseTest,
    ::testing::Values(RatioCase{7, 0, 0, 0, 0, 7.0, 0.0, 0.0, 0.0},
                      RatioCase{7, 2, 0, 0, 0, 3.5, 0.0, 0.0, 0.0},
                      RatioCase{10, 1, 0, 59, 0, 10.0, 10.0, 0.0, 0.0},
                      RatioCase{10, 1, 0, 60, 0, 10.0, 5.0, 0.0, 0.0},
                      RatioCase{10, 1, 0, 119, 0, 10.0, 5.0, 0.0, 0.0},
                      RatioCase{10, 1, 0, 120, 0, 10.0, 3.3333333333333335, 0.0, 0.0},
                      RatioCase{10, 1, 0, 119, 120, 10.0, 0.0, 0.0, 0.0},
                      RatioCase{10, 1, 0, 120, 120, 10.0, 3.3333333333333335, 0.0, 0.0},
                      RatioCase{3, 1, 1, 0, 0, 3.0, 0.0, 0.25, 1.0},
                      RatioCase{0, 0, 2, 1800, 0, 0.0, 0.0, 1.0, 4.0},
                      // K + TK wraps to 0 in 32 bits: no division.
                      RatioCase{0xFFFFFFFFu, 1, 1, 0, 0, 4294967295.0, 0.0, 0.0, 1.0}));

TEST_F(RegistryTest, DisplayValueIsTheMostUsedNameUse) {
  // Both modes run on one tree; the players are filed under "Ann" and "id-x", so the second pass
  // creates a new one.
  for (gint32 mode : {0, 1}) {
    use_identity_mode(mode);
    PlayerRef r = mode == 1 ? ref("first", "id-x") : ref("Ann", "first");
    PlayerStats *player = find_player(&r);
    find_name_use(player, "second")->uses = 5;
    // Finds the NameUse made with the player instead of adding one, which is why the table still
    // holds two entries at the end.
    find_name_use(player, "first")->uses = 3;
    finalise_stats();
    const gchar *shown = mode == 1 ? player->display_name : player->display_id;
    const gchar *kept = mode == 1 ? player->display_id : player->display_name;
    EXPECT_STREQ(shown, "second") << mode;
    EXPECT_STREQ(kept, mode == 1 ? "id-x" : "Ann") << mode;
    EXPECT_EQ(g_hash_table_size(player->name_uses.table), 2u);
  }
}

TEST_F(RegistryTest, EqualUsesKeepNewestFirst) {
  PlayerRef r = ref("Ann", "old");
  PlayerStats *player = find_player(&r);
  // Prepended with zero uses, so it stands before "old" in the list and wins the tie.
  find_name_use(player, "new");
  finalise_stats();
  EXPECT_STREQ(player->display_id, "new");
  finalise_stats();  // a second pass changes nothing
  EXPECT_STREQ(player->display_id, "new");
}

TEST_F(RegistryTest, FreeWithNullOnlyRecordsArguments) {
  HostConfig other{};
  free_stats(&other, nullptr);
  EXPECT_EQ(run.current_config, &other);
  EXPECT_EQ(run.current_stats, nullptr);
  // `other` dies with this test body, so the run must point at the fixture's config again before
  // that.
  run.current_config = &plugins.config;
}

}  // namespace
}  // namespace tallier
