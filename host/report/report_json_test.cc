// report_json_test.cc: the JSON report of hand-built trees, read back by a
// strict JSON reader.
#include "host/report/report_json.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "host/report/json_check.h"
#include "host/report/test_tree.h"
#include "host/platform/weapon_awards.h"

namespace {

using json_check::has_line;
using namespace tree_fixture;

// Builds small statistics trees by hand, renders them and reads the JSON back through
// json_check::flatten, which turns the document into lines: `path = value` for a scalar, `path
// {members}` for an object, `path [count]` for an array. A test changes `stats` and `config` first
// and calls flat() afterwards, because flat() renders the tree as it stands at that moment. The
// last test joins the parts that write_json_report hands out and compares them with the whole
// document from render_json_report.
class JsonReport : public testing::Test {
 protected:
  void SetUp() override {
    stats = new_game();
    config.identity_mode = 0;
    // The names are neither in byte order nor in one case, so a test can tell the report's own
    // sorting from the order given here.
    config.weapon_awards = brindle::new_weapon_awards({"rocket", "Knife", "axe"});
  }
  void TearDown() override {
    // An award's holder may point at a player of the tree. With the table gone first, no award
    // outlives the player it points at.
    g_hash_table_destroy(config.weapon_awards);
    free_game(stats);
  }
  std::string flat() {
    std::string out;
    // EXPECT rather than ASSERT, since ASSERT macros return without a value and so cannot stand in
    // a function that returns a string. On failure the test goes on with whatever text flatten
    // left.
    EXPECT_TRUE(json_check::flatten(brindle::render_json_report(stats, &config), &out)) << out;
    return out;
  }

  GameStats *stats = nullptr;
  HostConfig config{};
};

TEST_F(JsonReport, EmptyTreeHasEveryMemberInOrder) {
  std::string f = flat();
  // The root has an empty path, hence the leading space. The member list is compared as one
  // string, so a missing, added or moved member fails the test.
  EXPECT_TRUE(has_line(f, " {players,weapons,maps,spare,current_map,file_size,line_number,"
                          "file_path,total_bytes,elapsed_seconds,parse_data,weapon_awards}"))
      << f;
  EXPECT_TRUE(has_line(f, "parse_data {roles,team_name,team_time,team_amount,round_time}")) << f;
  EXPECT_TRUE(has_line(f, "current_map = null")) << f;
  EXPECT_TRUE(has_line(f, "file_path = null")) << f;
  // A list without records is still written as an array, so a reader of the report needs no check
  // for null.
  EXPECT_TRUE(has_line(f, "players [0]")) << f;
  EXPECT_TRUE(has_line(f, "spare [0]")) << f;
  EXPECT_TRUE(has_line(f, "elapsed_seconds = 0.0")) << f;
  // team_name is a byte array inside the record and not a pointer, so when unset it gives an empty
  // string where file_path gives null.
  EXPECT_TRUE(has_line(f, "parse_data.team_name = \"\"")) << f;
}

TEST_F(JsonReport, RecordsKeepFieldOrderAndBorrowedPointersBecomeNames) {
  PlayerStats *alice = add_player(stats, "Alice");
  PlayerStats *bob = add_player(stats, "Bob");
  MapStats *dust = add_map(stats, "de_dust");
  stats->current_map = dust;
  dust->kills = 3;
  dust->tally->score = -2;
  // A count in the list of the whole game; the rival and the player get weapon lists of their own
  // below.
  add_count(stats, &stats->weapons, "rocket", 3);
  RivalStats *rival = add_rival(alice, bob);
  rival->deaths = 1;
  add_count(stats, &rival->weapons, "knife", 1);
  RoleStats *medic = add_role(stats, alice, "medic");
  alice->detail->current_role = medic;
  add_teamkill(stats, alice, bob, 1781517600, "de_dust", "rocket", nullptr);
  add_player_map(stats, alice, "de_dust")->tally->trio_a_count = 4;
  // The largest 32-bit unsigned value, which would come out as -1 if it were formatted as signed.
  add_player_weapon(stats, alice, "rocket")->kills = 4294967295u;
  alice->kills = 4294967295u;
  alice->skill = 1034.5;
  // 0.1f is the float nearest to 0.1. Widened to double it is written as 0.10000000149011612,
  // which shows that the report does not shorten it to 0.1.
  alice->detail->damage_given = 0.1f;
  // 10/3 needs 17 significant digits to read back as the same double, hence the expected
  // 3.3333333333333335.
  alice->kills_per_minute = 10.0 / 3.0;
  stats->file_path = intern(stats, "logs/a.log");
  // Above 2147483647, so a signed 32-bit conversion would give -294967296.
  stats->total_bytes = 4000000000u;
  std::memcpy(stats->parse_data->team_name, "ABCDEFGH", 8);  // no terminator
  // Non-zero, so that a read running past the eighth byte of the name would not be hidden by a
  // zero byte in the next field.
  stats->parse_data->team_time = 77;
  // The lookup gives the award that the table holds, so the changes below show up in the report
  // without inserting it again.
  auto *award = static_cast<WeaponAward *>(g_hash_table_lookup(config.weapon_awards, "rocket"));
  award->best_kills = 4;
  award->holder = alice;

  std::string f = flat();
  // Newest first: Bob was added after Alice.
  EXPECT_TRUE(has_line(f, "players[0].name = \"Bob\"")) << f;
  EXPECT_TRUE(has_line(f, "players[1] {display_id,id,display_name,name,sequence,kills,deaths,"
                          "suicides,teamkills,teamkilled,skill,weighted_skill,kill_ratio,"
                          "kills_per_minute,time_played,maps,name_uses,weapons,spare,rivals,"
                          "last_seen,connected_at,detail}"))
      << f;
  EXPECT_TRUE(has_line(f, "players[1].detail {roles,current_role,trio_a_count,damage_given,"
                          "damage_taken,penalty_a_count,penalty_b_count,penalty_c_count,"
                          "penalty_d_count,total_gained,total_spent,pending_gained,"
                          "pending_spent,trio_b_count,trio_c_count,score,team_amount_matches,"
                          "team_amount_misses,teamkills_per_hour,teamkill_ratio,teamkill_log,"
                          "last_activity}"))
      << f;
  EXPECT_TRUE(has_line(f, "players[1].maps[0] {map,last_time,kills,deaths,suicides,tally}")) << f;
  EXPECT_TRUE(has_line(f, "players[1].maps[0].tally {trio_a_count,score}")) << f;
  EXPECT_TRUE(has_line(f, "players[1].maps[0].tally.trio_a_count = 4")) << f;
  EXPECT_TRUE(has_line(f, "players[1].name_uses[0] {name,uses,last_used}")) << f;
  EXPECT_TRUE(has_line(f, "players[1].weapons[0] {weapon,kills,deaths}")) << f;
  // The rival record holds a pointer to the other player; only that player's key is written, so
  // the players' objects do not nest in each other.
  EXPECT_TRUE(has_line(f, "players[1].rivals[0] {deaths,kills,opponent,weapons}")) << f;
  EXPECT_TRUE(has_line(f, "players[1].rivals[0].weapons[0] {name,count}")) << f;
  EXPECT_TRUE(has_line(f, "players[1].detail.roles[0] {role,times_taken,score,taken_at,"
                          "time_played}"))
      << f;
  EXPECT_TRUE(has_line(f, "players[1].detail.teamkill_log[0] {victim,time,map,weapon,role}"))
      << f;
  EXPECT_TRUE(has_line(f, "maps[0] {name,started_at,kills,suicides,starts,rounds,tally}")) << f;
  EXPECT_TRUE(has_line(f, "weapons[0] {name,count}")) << f;
  EXPECT_TRUE(has_line(f, "weapon_awards[0] {weapon,best_kills,holder}")) << f;

  // Unsigned fields, exact doubles, the float widened.
  EXPECT_TRUE(has_line(f, "players[1].kills = 4294967295")) << f;
  EXPECT_TRUE(has_line(f, "players[1].weapons[0].kills = 4294967295")) << f;
  EXPECT_TRUE(has_line(f, "total_bytes = 4000000000")) << f;
  EXPECT_TRUE(has_line(f, "players[1].skill = 1034.5")) << f;
  EXPECT_TRUE(has_line(f, "players[1].kills_per_minute = 3.3333333333333335")) << f;
  EXPECT_TRUE(has_line(f, "players[1].detail.damage_given = 0.10000000149011612")) << f;

  // Borrowed pointers as names and keys.
  EXPECT_TRUE(has_line(f, "current_map = \"de_dust\"")) << f;
  EXPECT_TRUE(has_line(f, "players[1].detail.current_role = \"medic\"")) << f;
  EXPECT_TRUE(has_line(f, "players[1].rivals[0].opponent = \"Bob\"")) << f;
  EXPECT_TRUE(has_line(f, "players[1].detail.teamkill_log[0].victim = \"Bob\"")) << f;
  // The teamkill was added with a null role, and the member stays in the object with null instead
  // of being left out.
  EXPECT_TRUE(has_line(f, "players[1].detail.teamkill_log[0].role = null")) << f;
  EXPECT_TRUE(has_line(f, "players[0].detail.current_role = null")) << f;
  EXPECT_TRUE(has_line(f, "file_path = \"logs/a.log\"")) << f;

  // The team name stops after 8 bytes; awards sorted bytewise ('K' < 'a').
  EXPECT_TRUE(has_line(f, "parse_data.team_name = \"ABCDEFGH\"")) << f;
  EXPECT_TRUE(has_line(f, "weapon_awards[0].weapon = \"Knife\"")) << f;
  EXPECT_TRUE(has_line(f, "weapon_awards[1].weapon = \"axe\"")) << f;
  EXPECT_TRUE(has_line(f, "weapon_awards[2].weapon = \"rocket\"")) << f;
  EXPECT_TRUE(has_line(f, "weapon_awards[2].holder = \"Alice\"")) << f;
  EXPECT_TRUE(has_line(f, "weapon_awards[2].best_kills = 4")) << f;
  EXPECT_TRUE(has_line(f, "weapon_awards[0].holder = null")) << f;
}

TEST_F(JsonReport, PlayersAreNamedByIdentifierInIdentityModeOne) {
  // In this mode a player is referred to by identifier, so the references below must read STEAM_A
  // and STEAM_B although both players have names.
  config.identity_mode = 1;
  PlayerStats *alice = add_player(stats, "Alice", "STEAM_A");
  PlayerStats *bob = add_player(stats, "Bob", "STEAM_B");
  add_rival(alice, bob);
  add_teamkill(stats, bob, alice, 5, nullptr, "knife", "medic");
  std::string f = flat();
  // Bob was added last and stands first in the list, so Alice with her rival is players[1].
  EXPECT_TRUE(has_line(f, "players[1].rivals[0].opponent = \"STEAM_B\"")) << f;
  EXPECT_TRUE(has_line(f, "players[0].detail.teamkill_log[0].victim = \"STEAM_A\"")) << f;
  EXPECT_TRUE(has_line(f, "players[0].detail.teamkill_log[0].map = null")) << f;
}

TEST_F(JsonReport, NamesWithInvalidBytesAndControlsStayValidJson) {
  add_player(stats, "Bad\xE9\x01\"\\name");
  // Seven bytes are spelled out and the literal's own terminator is the eighth, which fills the
  // field exactly.
  std::memcpy(stats->parse_data->team_name, "Re\xFF\0\0\0\0", 8);
  std::string json = brindle::render_json_report(stats, &config);
  // Searched in the raw document, because flat() writes its strings escaped again and would not
  // show how the report itself escaped them.
  EXPECT_NE(json.find("\"Bad\\u00e9\\u0001\\\"\\\\name\""), std::string::npos) << json;
  std::string f = flat();
  // The reader sees each invalid byte as the code point of the same value.
  EXPECT_TRUE(has_line(f, "players[0].name = \"Bad\\u00e9\\u0001\\\"\\\\name\"")) << f;
  EXPECT_TRUE(has_line(f, "parse_data.team_name = \"Re\\u00ff\"")) << f;
}

TEST_F(JsonReport, NotANumberIsNull) {
  PlayerStats *p = add_player(stats, "Alice");
  p->skill = std::numeric_limits<double>::quiet_NaN();
  // JSON has no number for infinity or NaN. The infinity sits in a float field and the NaN in a
  // double field, so both kinds of field are covered.
  p->detail->damage_taken = std::numeric_limits<float>::infinity();
  std::string f = flat();
  EXPECT_TRUE(has_line(f, "players[0].skill = null")) << f;
  EXPECT_TRUE(has_line(f, "players[0].detail.damage_taken = null")) << f;
}

// The report written in parts is the report, whatever the size of a part;
// a sink that refuses gets nothing more.
TEST_F(JsonReport, ReportInPartsIsTheWholeReport) {
  for (const char *name : {"Alice", "Bob", "Carol", "Dave"}) add_player(stats, name);
  // The order in which the two arguments are evaluated is unspecified, so either player may come
  // first in the list. The test does not depend on it, as it compares with a rendering of the same
  // tree.
  add_rival(add_player(stats, "Eve"), add_player(stats, "Mallory"));
  const std::string whole = brindle::render_json_report(stats, &config);
  // From a part that each player fills alone up to one with room for the whole document.
  for (size_t part_size : {size_t{1}, whole.size() / 2, whole.size(), size_t{1} << 20}) {
    std::string joined;
    size_t parts = 0;
    EXPECT_TRUE(brindle::write_json_report(stats, &config, nullptr,
                                           [&](const std::string &part) {
                                             EXPECT_FALSE(part.empty());
                                             joined += part;
                                             parts++;
                                             return true;
                                           },
                                           part_size));
    EXPECT_EQ(joined, whole) << part_size;
    // One part per player when each fills one, then the rest; a part as
    // large as the report holds all of it.
    if (part_size == 1) {
      // Six players make six parts, and the members after the players make the seventh.
      EXPECT_EQ(parts, 7u);
    } else if (part_size < whole.size()) {
      EXPECT_TRUE(parts >= 2 && parts < 7) << parts;
    } else {
      EXPECT_EQ(parts, 1u);
    }
  }
  size_t calls = 0;
  EXPECT_FALSE(brindle::write_json_report(stats, &config, nullptr,
                                          [&](const std::string &) { return ++calls > 1; }, 1));
  EXPECT_EQ(calls, 1u);
}

}  // namespace
