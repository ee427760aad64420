// handlers_test.cc: what each kind of line does to the tree, end to end
// through the real parser, engine and skill rating.
#include <cmath>

#include "engine/engine_test_util.h"
#include "host/platform/host_layer.h"

namespace engine_test {
namespace {

// Checks what log lines do to the record tree by writing a small log, running the plug-ins over it
// and looking up the records that result. A test writes its log first, calls generate() and then
// reads the tree through player() and find(). Offsets are seconds from t0, so played time can be
// worked out from the gaps between lines. Another generate() frees the earlier tree, so record
// pointers must be looked up again after it.
const char *kKill = "\"Ann<Red>\" killed \"Bob<Blue>\" with \"rocket\"";

using HandlersTest = EngineRun;

TEST_F(HandlersTest, KillWithoutMapCountsPlayersWeaponsRivalsAndActivity) {
  // The two kills are 60 s apart, which is where the 60 s of played time below come from.
  add_log("a.log", {{10, kKill}, {70, kKill}});
  ASSERT_NE(generate(), nullptr);
  PlayerStats *ann = player("Ann"), *bob = player("Bob");
  ASSERT_TRUE(ann && bob);
  EXPECT_EQ(ann->kills, 2u);
  EXPECT_EQ(bob->deaths, 2u);
  // The killer is named first in the line and gets the lower sequence number.
  EXPECT_EQ(ann->sequence, 1);
  EXPECT_EQ(bob->sequence, 2);
  EXPECT_EQ(find<NameCount>(stats->weapons, "rocket")->count, 2);
  EXPECT_EQ(find<PlayerWeapon>(ann->weapons, "rocket")->kills, 2u);
  EXPECT_EQ(find<PlayerWeapon>(bob->weapons, "rocket")->deaths, 2);
  RivalStats *ann_vs_bob = find<RivalStats>(ann->rivals, "Bob");
  RivalStats *bob_vs_ann = find<RivalStats>(bob->rivals, "Ann");
  ASSERT_TRUE(ann_vs_bob && bob_vs_ann);
  EXPECT_EQ(ann_vs_bob->kills, 2);
  EXPECT_EQ(ann_vs_bob->opponent, bob);
  EXPECT_EQ(bob_vs_ann->deaths, 2);
  EXPECT_EQ(find<NameCount>(bob_vs_ann->weapons, "rocket")->count, 2);
  // The weapon tally of a rivalry is kept on the victim's side: Bob's record about Ann holds the
  // rocket, while Ann's record about Bob has an empty list.
  EXPECT_EQ(g_slist_length(ann_vs_bob->weapons.list), 0u);
  EXPECT_EQ(ann->time_played, 60u);
  EXPECT_EQ(ann->detail->last_activity, static_cast<gint32>(t0 + 70));
  EXPECT_EQ(g_slist_length(ann->maps.list), 0u);
  EXPECT_EQ(stats->current_map, nullptr);
  // Two enemy kills at 1000/1000 then 1010/990.
  EXPECT_EQ(ann->skill, 1019.0);  // 10, then whole part of 9.80...
  // Bob loses what Ann gains, 10 and then 9, so 1000 becomes 990 and then 981.
  EXPECT_EQ(bob->skill, 981.0);
}

TEST_F(HandlersTest, KillOnMapCountsMapRecords) {
  add_log("a.log", {{0, "Started map \"DE_Dust\" (CRC \"1\")"}, {5, kKill}});
  ASSERT_NE(generate(), nullptr);
  // The log writes the map as DE_Dust, but the record is found under the lower-case name.
  MapStats *map = find<MapStats>(stats->maps, "de_dust");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(stats->current_map, map);
  EXPECT_EQ(map->kills, 1);
  EXPECT_EQ(map->starts, 1);
  EXPECT_EQ(map->started_at, static_cast<gint32>(t0));
  PlayerMapStats *ann_map = find<PlayerMapStats>(player("Ann")->maps, "de_dust");
  PlayerMapStats *bob_map = find<PlayerMapStats>(player("Bob")->maps, "de_dust");
  ASSERT_TRUE(ann_map && bob_map);
  EXPECT_EQ(ann_map->kills, 1);
  EXPECT_EQ(bob_map->deaths, 1);
  EXPECT_EQ(bob_map->last_time, static_cast<gint32>(t0 + 5));
}

TEST_F(HandlersTest, BannedVictimCountsNothingButBothPlayersExist) {
  // Only the victim is banned, yet the killer's counts and skill must stay untouched as well.
  brindle::host_ban_name("Bob");
  add_log("a.log", {{0, "Started map \"m\""}, {5, kKill}});
  ASSERT_NE(generate(), nullptr);
  ASSERT_TRUE(player("Ann") && player("Bob"));
  EXPECT_EQ(player("Ann")->kills, 0u);
  EXPECT_EQ(player("Bob")->deaths, 0u);
  EXPECT_EQ(find<MapStats>(stats->maps, "m")->kills, 0);
  // The empty list shows that a dropped kill does not even leave a weapon record behind.
  EXPECT_EQ(g_slist_length(stats->weapons.list), 0u);
  EXPECT_EQ(player("Ann")->skill, 1000.0);
}

TEST_F(HandlersTest, BotVictimScoresForKillerUnlessUnknownPerson) {
  // The map and role lines come before the kills because a score is credited to the map and role
  // current at that moment. Without them the role and map lookups below would find no record.
  add_log("a.log", {{0, "Started map \"m\""},
                    {1, "\"Ann<Red>\" changed role to \"medic\""},
                    {5, "\"Ann<Red>\" killed \"Bot<NOTEAMBOT>\" with \"knife\""},
                    {6, "\"UNKNOWN PERSON<Red>\" killed \"Bot<NOTEAMBOT>\" with \"knife\""}});
  ASSERT_NE(generate(), nullptr);
  PlayerStats *ann = player("Ann");
  // One point shows up in four places: the player, the player's role, the map and the player's
  // record for that map.
  EXPECT_EQ(ann->detail->score, 1);
  EXPECT_EQ(find<RoleStats>(ann->detail->roles, "medic")->score, 1);
  EXPECT_EQ(find<MapStats>(stats->maps, "m")->tally->score, 1);
  EXPECT_EQ(find<PlayerMapStats>(ann->maps, "m")->tally->score, 1);
  PlayerStats *unknown = player("UNKNOWN PERSON");
  // The kill itself still counts for this name; just the score point is withheld.
  EXPECT_EQ(unknown->kills, 1u);
  EXPECT_EQ(unknown->detail->score, 0);
}

TEST_F(HandlersTest, WeaponAwardGoesToFirstToBeatTheBest) {
  // The best starts at 3, so Cid's three kills equal it without beating it. Ann's fourth kill
  // makes 4 and takes the award.
  WeaponAward award{"rocket", 3, nullptr};
  plugins.config.weapon_awards = g_hash_table_new(g_str_hash, g_str_equal);
  // The table has no destroy functions and stores the bare pointer, so the award stays owned by
  // the test and must outlive each run that reads it.
  g_hash_table_insert(plugins.config.weapon_awards, const_cast<gchar *>("rocket"), &award);
  plugins.config.weapon_awards_enabled = 1;
  std::vector<Timed> lines;
  for (int i = 0; i < 3; i++) lines.push_back({i, "\"Cid<Red>\" killed \"Bob<Blue>\" with \"rocket\""});
  for (int i = 0; i < 4; i++) lines.push_back({10 + i, kKill});
  add_log("a.log", lines);
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(award.best_kills, 4u);
  // The holder points into the tree, so it is compared before the next generate() releases that
  // tree.
  EXPECT_EQ(award.holder, player("Ann"));

  plugins.config.weapon_awards_enabled = 0;
  // With the best reset to 0 a single kill would beat it, so a null holder proves that the switch,
  // not the threshold, kept the award from being given.
  award = WeaponAward{"rocket", 0, nullptr};
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(award.holder, nullptr);
}

TEST_F(HandlersTest, TeamkillLogsRecordWithMapRoleAndWeapon) {
  // The first teamkill happens before any map or role is known, so its record keeps null for both.
  // The second one follows both lines and carries their names.
  add_log("a.log", {{1, "\"Ann<Red>\" teamkilled \"Cid<Red>\" with \"mine\""},
                    {2, "Started map \"m2\""},
                    {3, "\"Ann<Red>\" changed role to \"sniper\""},
                    {4, "\"Ann<Red>\" teamkilled \"Cid<Red>\" with \"awp\""}});
  ASSERT_NE(generate(), nullptr);
  PlayerStats *ann = player("Ann"), *cid = player("Cid");
  EXPECT_EQ(ann->teamkills, 2u);
  EXPECT_EQ(cid->teamkilled, 2);
  ASSERT_EQ(g_slist_length(ann->detail->teamkill_log.list), 2u);
  // Records are put at the front of the log, so the head is the latest teamkill.
  auto *newest = static_cast<KillRecord *>(ann->detail->teamkill_log.list->data);
  auto *oldest = static_cast<KillRecord *>(ann->detail->teamkill_log.list->next->data);
  EXPECT_STREQ(newest->map, "m2");
  EXPECT_STREQ(newest->role, "sniper");
  EXPECT_STREQ(newest->weapon, "awp");
  EXPECT_EQ(newest->victim, cid);
  EXPECT_EQ(newest->time, static_cast<gint32>(t0 + 4));
  EXPECT_EQ(oldest->map, nullptr);
  EXPECT_EQ(oldest->role, nullptr);
  PlayerWeapon *mine = find<PlayerWeapon>(ann->weapons, "mine");
  ASSERT_NE(mine, nullptr);
  // A teamkill creates the weapon record but does not count as a kill with that weapon.
  EXPECT_EQ(mine->kills, 0u);
  // The records are held by the list alone; the table beside it exists but stays empty, so a keyed
  // lookup finds nothing.
  EXPECT_EQ(g_hash_table_size(ann->detail->teamkill_log.table), 0u);
  // The teamkills are 3 s apart, and still no time is added: they do not count as activity.
  EXPECT_EQ(ann->time_played, 0u);
  EXPECT_EQ(find<MapStats>(stats->maps, "m2")->kills, 0);
  EXPECT_EQ(ann->skill, 980.0);  // two teamkills of 10 each
}

// A ban stops kills from counting but not suicides, so the player, map and per-map counters all
// rise here while the skill stays put.
TEST_F(HandlersTest, SuicideOfBannedPlayerIsCounted) {
  brindle::host_ban_name("Ann");
  add_log("a.log", {{0, "Started map \"m\""}, {1, "\"Ann<Red>\" committed suicide with \"world\""}});
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(player("Ann")->suicides, 1);
  EXPECT_EQ(find<MapStats>(stats->maps, "m")->suicides, 1);
  EXPECT_EQ(find<PlayerMapStats>(player("Ann")->maps, "m")->suicides, 1);
  EXPECT_EQ(player("Ann")->skill, 1000.0);  // the skill rating tests the ban
}

TEST_F(HandlersTest, DamageToOthersAddsUpButNotToOneself) {
  // 12.5 and its double 25 are exact in binary floating point, which is why the sums can be
  // compared for equality.
  add_log("a.log", {{0, "\"Ann<Red>\" hit \"Bob<Blue>\" \"dmg 12.5\""},
                    {30, "\"Ann<Red>\" hit \"Bob<Blue>\" \"dmg 12.5\""},
                    {40, "\"Cid<Red>\" hit \"Cid<Red>\" \"dmg 12.5\""},
                    {50, "\"Cid<Red>\" hit \"Cid<Red>\" \"dmg 12.5\""}});
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(player("Ann")->detail->damage_given, 25.0f);
  EXPECT_EQ(player("Bob")->detail->damage_taken, 25.0f);
  EXPECT_EQ(player("Ann")->time_played, 30u);
  EXPECT_EQ(player("Cid")->detail->damage_given, 0.0f);
  EXPECT_EQ(player("Cid")->time_played, 0u);
  // Hitting oneself leaves no activity time at all, so the field keeps its initial 0 even though
  // the two lines are 10 s apart.
  EXPECT_EQ(player("Cid")->detail->last_activity, 0);
}

TEST_F(HandlersTest, PenaltiesTakeTheLastParsedTimeAndLowerTheScore) {
  // A penalty line's own time prefix is never read, so a broken one still
  // counts, at the time of the line before.
  std::string broken_time = "L 99/99/9999 - 99:99:99: \"Ann<Red>\" expired_fish\n";
  // The penalties stand between ordinary activity lines on purpose: the broken one works with t0 +
  // 100 and the last one with t0 + 150, each taken from the line before it.
  std::string text = testing_support::log_start(t0) +
                     line(t0 + 100, "\"Ann<Red>\" left the area") + broken_time +
                     line(t0 + 150, "\"Ann<Red>\" left the area") +
                     line(t0 + 200, "\"Ann<Red>\" expired_the_time_h");
  dir.write("a.log", text);
  ASSERT_NE(generate(), nullptr);
  PlayerDetail *detail = player("Ann")->detail;
  EXPECT_EQ(detail->penalty_a_count, 1);
  EXPECT_EQ(detail->penalty_b_count, 1);
  EXPECT_EQ(detail->score, -2);
  EXPECT_EQ(detail->last_activity, static_cast<gint32>(t0 + 150));
  // Played time is 150 - 100 = 50 s; the stamp of t0 + 200 on the last line adds nothing.
  EXPECT_EQ(player("Ann")->time_played, 50u);
  // The first penalty takes 1000 to 980 and the second takes 2 percent of what is left, 19.6,
  // giving 960.4. The value is computed in steps rather than written out, so that it rounds as a
  // double in the same way.
  double skill = 980.0;
  skill = skill - skill * 0.02;
  EXPECT_EQ(player("Ann")->skill, skill);
}

TEST_F(HandlersTest, TrioEventsCreditTheFirstPlayer) {
  add_log("a.log", {{0, "Started map \"m\""},
                    {1, "\"Ann<Red>\" assisted \"Bob<Red>\" killing \"Cid<Blue>\""},
                    {2, "\"Ann<Red>\" rescues \"Bob<Red>\" from \"Cid<Blue>\""},
                    {3, "\"Ann<Red>\" rebuffing \"Bob<Red>\" and \"Cid<Blue>\""}});
  ASSERT_NE(generate(), nullptr);
  PlayerStats *ann = player("Ann");
  EXPECT_EQ(ann->detail->trio_a_count, 1);
  EXPECT_EQ(ann->detail->trio_b_count, 1);
  EXPECT_EQ(ann->detail->trio_c_count, 1);
  // Bob is named in the same line but gets no credit; the count belongs to the first player.
  EXPECT_EQ(player("Bob")->detail->trio_a_count, 0);
  EXPECT_EQ(find<MapStats>(stats->maps, "m")->tally->trio_a_count, 1);
  EXPECT_EQ(find<PlayerMapStats>(ann->maps, "m")->tally->trio_a_count, 1);
  // Cid is named third in lines at seconds 1, 2 and 3, so 3 - 1 = 2 s shows that the third
  // player's activity counts too.
  EXPECT_EQ(player("Cid")->time_played, 2u);
  // TRIO_A gives 5 on both values, TRIO_C 10 * 1000/(1000+1005) on skill;
  // TRIO_B never reaches the skill rating.
  EXPECT_EQ(ann->weighted_skill, 1005.0);
  // The order of the lines matters: the 5 points come first and enter the divisor, so the last
  // step adds about 4.99 and ends near 1009.99. The fraction is kept, unlike in the kill test.
  EXPECT_EQ(ann->skill, 1005.0 + (1000.0 / (1000.0 + 1005.0)) * 10.0);
}

TEST_F(HandlersTest, PairCountsActivityOnlyForTwoDifferentPlayers) {
  add_log("a.log", {{0, "\"Ann<Red>\" revenged \"Bob<Blue>\" now"},
                    {9, "\"Ann<Red>\" revenged \"Bob<Blue>\" now"},
                    {20, "\"Cid<Red>\" revenged \"Cid<Red>\" now"},
                    {29, "\"Cid<Red>\" revenged \"Cid<Red>\" now"}});
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(player("Ann")->time_played, 9u);
  EXPECT_EQ(player("Bob")->time_played, 9u);
  // Cid's lines are 9 s apart like Ann's, but they name one player twice and so add neither time
  // nor skill.
  EXPECT_EQ(player("Cid")->time_played, 0u);
  EXPECT_GT(player("Ann")->skill, 1000.0);
  EXPECT_EQ(player("Cid")->skill, 1000.0);
}

TEST_F(HandlersTest, RoundsFromTeamLinesAndMarkers) {
  // The line times go back to second 0 after the map starts, so the losing line there meets a
  // round_time already set and opens no round. The two lines at second 10 open one round together,
  // Round_Start adds the second, and Round_End adds none.
  add_log("a.log", {{0, "Team \"Red\" wins"},  // before any map: no round, but round_time set
                    {1, "Started map \"m\""},
                    {0, "Team \"Blue\" loses"},
                    {10, "Team \"Red\" wins"},
                    {10, "Team \"Blue\" loses"},
                    {11, "World triggered \"Round_Start\""},
                    {12, "World triggered \"Round_End\""}});
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(find<MapStats>(stats->maps, "m")->rounds, 2);
  // The later round marker leaves round_time at the last team line.
  EXPECT_EQ(stats->parse_data->round_time, static_cast<gint32>(t0 + 10));
}

TEST_F(HandlersTest, TeamAmountMatchesGainsOfTheSameSecond) {
  // The win at second 5 sets the team and the moment. The 3000 is accepted, then Ann's gain equals
  // it and Bob's 1400 misses it. The 9999 is dropped for its time and the 7777 for its team name.
  add_log("a.log", {{5, "Team \"Red\" wins"},
                    {5, "Team \"Red\" received bonus 3000"},
                    {5, "\"Ann<Red>\" adds money 3000"},
                    {5, "\"Bob<Red>\" adds money 1400"},
                    {6, "Team \"Red\" received bonus 9999"},
                    {5, "Team \"Blue\" received bonus 7777"}});
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(stats->parse_data->team_amount, 3000);
  // The length is given explicitly because the expected text contains zero bytes, which would
  // otherwise end the string after Red.
  EXPECT_EQ(std::string(stats->parse_data->team_name, 8), std::string("Red\0\0\0\0\0", 8));
  EXPECT_EQ(player("Ann")->detail->team_amount_matches, 1);
  EXPECT_EQ(player("Bob")->detail->team_amount_misses, 1);
  EXPECT_EQ(player("Ann")->detail->total_gained, 3000);
  EXPECT_EQ(player("Bob")->detail->total_gained, 1400);
}

TEST_F(HandlersTest, LongTeamNamesNeverMatch) {
  // Redcoats has 8 letters and fills the field with no room for a terminator, so its bonus of 3000
  // is ignored. Seven77 has 7 letters, still fits with one, and its 2000 is accepted.
  add_log("a.log", {{5, "Team \"Redcoats\" wins"}, {5, "Team \"Redcoats\" received bonus 3000"},
                    {7, "Team \"Seven77\" wins"}, {7, "Team \"Seven77\" received bonus 2000"}});
  ASSERT_NE(generate(), nullptr);
  EXPECT_EQ(stats->parse_data->team_amount, 2000);
  EXPECT_EQ(std::string(stats->parse_data->team_name, 8), std::string("Seven77\0", 8));
}

// One scenario: the lines to play and the totals Ann must end with. The name becomes part of the
// test name, where GoogleTest accepts only letters, digits and underscores, and it must be unique.
struct BalanceCase {
  const char *name;
  std::vector<std::string> bodies;
  gint32 gained, spent;
};

class BalanceTest : public EngineRun, public ::testing::WithParamInterface<BalanceCase> {};

TEST_P(BalanceTest, SettledTotals) {
  std::vector<Timed> lines;
  int t = 0;
  // Each body gets its own second, starting at t0, so the lines run in the order listed.
  for (const std::string &body : GetParam().bodies) lines.push_back({t++, body});
  add_log("a.log", lines);
  ASSERT_NE(generate(), nullptr);
  PlayerDetail *detail = player("Ann")->detail;
  EXPECT_EQ(detail->total_gained, GetParam().gained);
  EXPECT_EQ(detail->total_spent, GetParam().spent);
  // No case contains a log end line, so zero pending amounts show that the settlement after the
  // file has run.
  EXPECT_EQ(detail->pending_gained, 0);
  EXPECT_EQ(detail->pending_spent, 0);
}

const char *kGain1000 = "\"Ann<Red>\" adds money 1000";
const char *kSpend300 = "\"Ann<Red>\" subtracts 300";

// A single amount too large for 32 bits is clamped to G_MAXINT32 when read, while sums wrap:
// 2147483647 + 2 becomes -2147483647, which is G_MININT32 + 1.
INSTANTIATE_TEST_SUITE_P(
    Balances, BalanceTest,
    ::testing::Values(
        BalanceCase{"ReportAboveBalanceGains", {kGain1000, kSpend300, "\"Ann<Red>\" sets bank 800"}, 1100, 300},
        BalanceCase{"ReportBelowBalanceSpends", {kGain1000, kSpend300, "\"Ann<Red>\" sets bank 500"}, 1000, 500},
        BalanceCase{"ReportEqualChangesNothing", {kGain1000, kSpend300, "\"Ann<Red>\" sets bank 700"}, 1000, 300},
        BalanceCase{"SpendingCappedAtGains", {kGain1000, "\"Ann<Red>\" subtracts 900", "\"Ann<Red>\" subtracts 250"}, 1000, 1000},
        BalanceCase{"ShortAmountTokenIsZero", {"\"Ann<Red>\" adds money"}, 0, 0},
        BalanceCase{"AmountBeyond32BitsSaturates", {"\"Ann<Red>\" adds money 99999999999999"}, G_MAXINT32, 0},
        BalanceCase{"GainsWrapInsteadOfOverflowing", {"\"Ann<Red>\" adds money 2147483647", "\"Ann<Red>\" adds money 2"}, G_MININT32 + 1, 0},
        BalanceCase{"ConnectSettlesBeforeLaterSpending", {kGain1000, "\"Ann<Red>\" connected, address \"1.2.3.4\"", kSpend300}, 1000, 0}),
    [](const ::testing::TestParamInfo<BalanceCase> &param) { return param.param.name; });

TEST_F(HandlersTest, ConnectDisconnectAndUses) {
  add_log("a.log", {{0, "\"Ann<Red>\" connected, address \"1.2.3.4\""},
                    {10, "\"Ann<Red>\" connected, address \"1.2.3.4\""},
                    {20, "\"Ann<Red>\" entered the game"},
                    {100, "\"Ann<Red>\" left the area"},
                    {200, "\"Ann<Red>\" disconnected"}});
  ASSERT_NE(generate(), nullptr);
  PlayerStats *ann = player("Ann");
  EXPECT_EQ(ann->connected_at, static_cast<gint32>(t0 + 10));
  EXPECT_EQ(ann->last_seen, 0);
  // Connecting and entering do not count as activity. Time runs from the line at 100 to the
  // disconnect at 200, giving 100 s and not 200.
  EXPECT_EQ(ann->time_played, 100u);
  ASSERT_EQ(g_slist_length(ann->name_uses.list), 1u);
  auto *use = static_cast<NameUse *>(ann->name_uses.list->data);
  // A connect records the id unless identity_mode is 1, so the entry is not Ann's name. Both
  // connects land in the same entry.
  EXPECT_STREQ(use->name, "40417");
  EXPECT_EQ(use->uses, 2);
  EXPECT_EQ(use->last_used, static_cast<gint32>(t0 + 10));
}

TEST_F(HandlersTest, RoleChangesCountAndNoneIsIgnored) {
  add_log("a.log", {{0, "\"Ann<Red>\" changed role to \"medic\""},
                    {5, "\"Ann<Red>\" changed role to \"medic\""},
                    {9, "\"Zed<Red>\" changed role to \"none\""},
                    {65, "\"Ann<Red>\" left the area"}});
  ASSERT_NE(generate(), nullptr);
  // The role none is dropped before the player is looked up, so this line does not even create a
  // record for Zed.
  EXPECT_EQ(player("Zed"), nullptr);
  RoleStats *medic = find<RoleStats>(player("Ann")->detail->roles, "medic");
  ASSERT_NE(medic, nullptr);
  EXPECT_EQ(medic->times_taken, 2);
  // Taking the same role again reuses its record: the count rises to 2 and the start moves from
  // second 0 to second 5.
  EXPECT_EQ(medic->taken_at, static_cast<gint32>(t0 + 5));
  EXPECT_EQ(find<NameCount>(stats->parse_data->roles, "medic")->count, 2);
  EXPECT_EQ(player("Ann")->detail->current_role, medic);
  EXPECT_EQ(medic->time_played, 0);  // role changes are not activity
}

TEST_F(HandlersTest, NameChangeFollowsOnlyWhenKeyedById) {
  add_log("a.log", {{0, "\"Ann<Red>\" connected, address \"x\""},
                    {1, "\"Ann<Red>\" changed name to \"Anna<Red>\""},
                    {2, "\"Anna<Red>\" connected, address \"x\""},
                    {3, "\"Anna<Red>\" connected, address \"x\""}});
  ASSERT_NE(generate(), nullptr);
  // Keyed by name, the rename changes nothing, and Anna's own connects create a second player.
  EXPECT_STREQ(player("Ann")->name, "Ann");
  EXPECT_NE(player("Anna"), nullptr);

  plugins.config.identity_mode = 1;
  ASSERT_NE(generate(), nullptr);
  // The same log is read again, now keyed by id, and both names fall together into one player.
  ASSERT_EQ(g_slist_length(stats->players.list), 1u);
  PlayerStats *only = player("40417");
  ASSERT_NE(only, nullptr);
  EXPECT_STREQ(only->name, "Anna");
  EXPECT_STREQ(only->display_name, "Anna");  // used twice against once
  // The rename and the connects share one entry for Anna, so there are two names and not three.
  EXPECT_EQ(g_slist_length(only->name_uses.list), 2u);
}

TEST_F(HandlersTest, LogEndSettlesBalances) {
  add_log("a.log", {{0, kGain1000}, {1, "Log file closed"}, {2, kSpend300}});
  ASSERT_NE(generate(), nullptr);
  // Spending after the settlement is capped by the zero gained since.
  EXPECT_EQ(player("Ann")->detail->total_gained, 1000);
  // The gain is settled at second 1, so the 300 spent afterwards meets a pending gain of 0 and is
  // cut to 0.
  EXPECT_EQ(player("Ann")->detail->total_spent, 0);
}

}  // namespace
}  // namespace engine_test
