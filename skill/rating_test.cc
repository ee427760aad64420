// rating_test.cc: the skill rules of ranker, driven through its exports with
// a hand-built players table and the host layer's bans and weapon weights.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/platform/host_layer.h"
#include "skill/exports.h"
#include "tests/test_support.h"

namespace {

// Drives the exported plugin calls with hand-made players and compares the skill values they leave
// behind with exact numbers. A test files records in a GLib table, sets bans, weapon weights or
// event tokens as needed, sends an event and reads the same records back. Tests that loop over
// rows call reset() first, since records, bans, weights and call counts would otherwise carry
// over. Players often start at 450, below the floor of 500, so that a rule which should have
// stopped gives itself away by raising them. The host layer's call counts show which questions a
// rule asked.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A GameStats whose players table holds records filed by hand, plus the
// event record and host layer that a call needs.
class Rating : public ::testing::Test {
 protected:
  // stats_ starts zeroed, so the release() inside this first reset() meets a null table and an
  // empty owned_ and does nothing.
  void SetUp() override { reset(); }
  void TearDown() override {
    release();
    // Bans and weights live in the host layer, outside the fixture, and would reach the next test
    // if they stayed.
    brindle::host_reset();
  }

  // A fresh start for the next row of a table: no players, no bans, no
  // weights, identity_mode kept.
  void reset() {
    release();
    brindle::host_reset();
    // The table gets no destroy functions: keys stay borrowed from the caller and records belong
    // to owned_, so destroying the table frees neither.
    stats_.players.table = g_hash_table_new(g_str_hash, g_str_equal);
  }

  // Files a record under `key`. `name` and `id` must outlive the test.
  PlayerStats *add(const char *key, const char *name, const char *id, double skill,
                   double weighted) {
    PlayerStats *player = g_new0(PlayerStats, 1);
    player->name = name;
    player->id = id;
    player->skill = skill;
    player->weighted_skill = weighted;
    // owned_ is what frees the record later. A second record under the same key would replace the
    // first in the table, yet both would still be freed.
    owned_.push_back(player);
    g_hash_table_insert(stats_.players.table, const_cast<char *>(key), player);
    return player;
  }
  // Uses the name as key, which is what lookup_player asks for unless identity_mode is 1; under
  // mode 1 a player must be filed by id with the longer form.
  PlayerStats *add(const char *name, double skill, double weighted) {
    return add(name, name, nullptr, skill, weighted);
  }

  // Copies the text into the token's existing string. A shorter text can leave bytes of a longer
  // one behind its NUL.
  void set_token(int index, const char *text) { g_string_assign(record_.event.tokens[index], text); }

  void event(gint32 code, PlayerRef *actor, PlayerRef *second) {
    record_.event.code = code;
    skill_plugin_event(&config_, &stats_, &record_.event, actor, second);
  }

  // Can run twice in a row, because the table pointer goes back to null and owned_ is emptied. A
  // run that keeps players of stats_ must be ended first, as their records are freed here.
  void release() {
    if (stats_.players.table != nullptr) g_hash_table_destroy(stats_.players.table);
    stats_.players.table = nullptr;
    for (PlayerStats *player : owned_) g_free(player);
    owned_.clear();
  }

  HostConfig config_{};
  GameStats stats_{};
  testing_support::EventRecord record_;
  std::vector<PlayerStats *> owned_;
};

// Both skill values of a player, compared exactly.
void expect_values(const PlayerStats *player, double skill, double weighted) {
  // A NaN left in a record fails here, since NaN equals nothing, while infinity equals itself,
  // which the row with the infinite victim relies on.
  EXPECT_EQ(player->skill, skill);
  EXPECT_EQ(player->weighted_skill, weighted);
}

// The reference only points at the texts it is given, so they must live until the event call
// returns.
PlayerRef ref(const char *name, const char *team = nullptr, const char *id = nullptr) {
  return PlayerRef{name, team, nullptr, id};
}

// Collects the messages logged without a domain at message level.
class CaptureMessages {
 public:
  CaptureMessages() {
    // GLib holds `this` until the destructor removes the handler, so an instance must stay where
    // it was built; a copy would remove the same handler a second time.
    handler_ = g_log_set_handler(nullptr, G_LOG_LEVEL_MESSAGE, &CaptureMessages::collect, this);
  }
  ~CaptureMessages() { g_log_remove_handler(nullptr, handler_); }
  std::vector<std::string> messages;
  std::vector<GLogLevelFlags> levels;
  bool domain_seen = false;

 private:
  static void collect(const gchar *domain, GLogLevelFlags level, const gchar *message,
                      gpointer self) {
    auto *capture = static_cast<CaptureMessages *>(self);
    if (domain != nullptr) capture->domain_seen = true;
    capture->messages.emplace_back(message);
    capture->levels.push_back(level);
  }
  guint handler_ = 0;
};

// Alice starts at two different wrong values, so both fields must be written to pass, and Bob
// shows that a player under another key is left alone.
TEST_F(Rating, InitSetsStartingValuesOfTheFiledPlayer) {
  PlayerStats *alice = add("alice", 0.0, 123.0);
  PlayerStats *bob = add("bob", 7.0, 8.0);
  CaptureMessages capture;
  skill_plugin_init(&config_, &stats_, "alice");
  expect_values(alice, 1000.0, 1000.0);
  expect_values(bob, 7.0, 8.0);
  EXPECT_TRUE(capture.messages.empty());
}

TEST_F(Rating, InitOfAnUnknownOrNullKeyLogsAndChangesNothing) {
  PlayerStats *alice = add("alice", 7.0, 8.0);
  CaptureMessages capture;
  skill_plugin_init(&config_, &stats_, "nobody");
  skill_plugin_init(&config_, &stats_, nullptr);
  // ASSERT rather than EXPECT, because the lines below index the vector and must not run when a
  // message is missing.
  ASSERT_EQ(capture.messages.size(), 2u);
  EXPECT_EQ(capture.messages[0], "Coundn't look up player");
  EXPECT_EQ(capture.messages[1], "Coundn't look up player");
  // The mask strips the fatal and recursion flags that GLib may add to a level, leaving the level
  // alone to compare.
  EXPECT_EQ(capture.levels[0] & G_LOG_LEVEL_MASK, G_LOG_LEVEL_MESSAGE);
  EXPECT_FALSE(capture.domain_seen);
  expect_values(alice, 7.0, 8.0);
}

struct KillCase {
  const char *what;
  double a_skill, a_weighted, v_skill, v_weighted;
  const char *a_team, *v_team;
  double weight;
  double want_a_skill, want_a_weighted, want_v_skill, want_v_weighted;
};

// Enemy kills move d1 = whole part of 10 * victim / killer between the skills, and d2, the same
// ratio of the weighted values times the weapon's weight, between the weighted ones. With 1999
// against 1000 the ratio gives 19.99, so d1 is 19 and the skills end at 1019 and 1980. Both
// players are floored before the division: a victim at 450 counts as 500 and yields 5, not 4. In a
// friendly kill the killer loses d1 from both values and the victim gains or loses nothing beyond
// the floor.
TEST_F(Rating, KillMovesWholeAmountsFromVictimToKiller) {
  // Two distinct buffers hold "Red", so equality is by bytes, not pointers.
  static const char red[] = "Red";
  static const char red_again[] = "Red";
  static const char blue[] = "Blue";
  // The rows with 2^32 pin whole_part: a weight of 429496730 makes d2 = 4294967300, which is 2^32
  // + 4, and only the low 32 bits, 4, are moved. A negative or NaN product gives 0.
  const KillCase cases[] = {
      {"both at 1000", 1000, 1000, 1000, 1000, red, blue, 1.0, 1010, 1010, 990, 990},
      {"ratio 19.99 drops its fraction", 1000, 1000, 1999, 1000, red, blue, 1.0, 1019, 1010,
       1980, 990},
      {"weight 0 moves no weighted value", 1000, 1000, 1000, 1000, red, blue, 0.0, 1010, 1000,
       990, 1000},
      {"negative weight moves no weighted value", 1000, 1000, 1000, 1000, red, blue, -2.0, 1010,
       1000, 990, 1000},
      {"NaN weight moves no weighted value", 1000, 1000, 1000, 1000, red, blue, kNaN, 1010, 1000,
       990, 1000},
      {"weight scales d2", 1000, 1000, 1000, 1000, red, blue, 2.5, 1010, 1025, 990, 975},
      {"weighted ratio 2^32+4 keeps low bits", 1000, 1000, 1000, 1000, red, blue, 429496730.0,
       1010, 1004, 990, 996},
      {"skill ratio 2^32+4 keeps low bits", 1024, 1024, 439804651520.0, 439804651520.0, red,
       blue, 1.0, 1028, 1028, 439804651516.0, 439804651516.0},
      {"ratio past 2^85 has no low bits", 1000, 1000, 1e300, 1000, red, blue, 1.0, 1000, 1010,
       1e300, 990},
      {"infinite victim moves nothing", 1000, 1000, kInf, 1000, red, blue, 1.0, 1000, 1010, kInf,
       990},
      {"victim at 450 floored first", 1000, 1000, 450, 1000, red, blue, 1.0, 1005, 1010, 495,
       990},
      {"NaN victim floored first", 1000, 1000, kNaN, kNaN, red, blue, 1.0, 1005, 1005, 495, 495},
      {"killer at 300 floored first", 300, 499, 1000, 1000, red, blue, 1.0, 520, 520, 980, 980},
      {"friendly: killer loses d1 from both", 1000, 1000, 1000, 2000, red, red_again, 1.0, 990,
       990, 1000, 2000},
      {"friendly: victim only floored", 1000, 1000, 450, 400, red, red_again, 1.0, 995, 995, 500,
       500},
      {"absent killer team is an enemy kill", 1000, 1000, 1000, 1000, nullptr, red, 1.0, 1010,
       1010, 990, 990},
      {"absent victim team is an enemy kill", 1000, 1000, 1000, 1000, red, nullptr, 1.0, 1010,
       1010, 990, 990},
      {"both teams absent is an enemy kill", 1000, 1000, 1000, 1000, nullptr, nullptr, 1.0, 1010,
       1010, 990, 990},
  };
  for (const KillCase &c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    PlayerStats *a = add("killer", c.a_skill, c.a_weighted);
    PlayerStats *v = add("victim", c.v_skill, c.v_weighted);
    // Has to follow reset(), which clears the weights. For a kill, token 4 names the weapon whose
    // weight is asked.
    brindle::host_set_weapon_weight("rifle", c.weight);
    set_token(4, "rifle");
    PlayerRef killer = ref("killer", c.a_team);
    PlayerRef victim = ref("victim", c.v_team);
    event(EVENT_KILL, &killer, &victim);
    expect_values(a, c.want_a_skill, c.want_a_weighted);
    expect_values(v, c.want_v_skill, c.want_v_weighted);
    // One question per kill, also in the friendly rows, where the weight has no effect on the
    // result.
    EXPECT_EQ(brindle::host_call_counts().get_weapon_weight, 1u);
  }
}

// The event code alone decides here: the teams differ, yet the killer still loses d1. The victim's
// 450 is floored to 500, so d1 is 10 * 500 / 1000 = 5 and both killer values end at 995; the
// victim's weighted 2000 plays no part.
TEST_F(Rating, TeamkillCostsKillerD1WithoutAskingTheWeapon) {
  PlayerStats *a = add("killer", 1000, 1000);
  PlayerStats *v = add("victim", 450, 2000);
  brindle::host_set_weapon_weight("rifle", 0.0);
  set_token(4, "rifle");
  PlayerRef killer = ref("killer", "Red");
  PlayerRef victim = ref("victim", "Blue");
  event(EVENT_TEAMKILL, &killer, &victim);
  expect_values(a, 995.0, 995.0);
  expect_values(v, 500.0, 2000.0);
  EXPECT_EQ(brindle::host_call_counts().get_weapon_weight, 0u);
}

// Variants 0 to 2 ban the killer by name, the killer by id and the victim by name; 3 and 4 make
// the victim unknown and the killer nameless. All four values must stay at 450, so the checks have
// to come before any flooring.
TEST_F(Rating, KillsStopOnMissingOrBannedPlayers) {
  static const char killer_id[] = "STEAM_1";
  for (gint32 code : {EVENT_KILL, EVENT_TEAMKILL}) {
    for (int variant = 0; variant < 5; ++variant) {
      SCOPED_TRACE("code " + std::to_string(code) + " variant " + std::to_string(variant));
      reset();
      PlayerStats *a = add("killer", "killer", killer_id, 450, 450);
      PlayerStats *v = add("victim", 450, 450);
      set_token(4, "rifle");
      PlayerRef killer = ref("killer", "Red");
      PlayerRef victim = ref("victim", "Blue");
      if (variant == 0) brindle::host_ban_name("killer");
      if (variant == 1) brindle::host_ban_id(killer_id);
      if (variant == 2) brindle::host_ban_name("victim");
      if (variant == 3) victim.name = "stranger";
      if (variant == 4) killer.name = nullptr;
      event(code, &killer, &victim);
      expect_values(a, 450.0, 450.0);
      expect_values(v, 450.0, 450.0);
      EXPECT_EQ(brindle::host_call_counts().get_weapon_weight, 0u);
    }
  }
}

// `start` and `want` stand for both skill and weighted_skill, as these rules treat the two alike.
struct OnePlayerCase {
  gint32 code;
  double start;
  double want;
};

// A decay either cuts a value or raises it to the floor, never both in one event: a suicide takes
// 0.2 percent, so 500 becomes 499, but 499 becomes 500 and is not cut again. A penalty takes 2
// percent in the same way. EVENT_SCORE_B floors first and then adds 20, so 480 ends at 520.
TEST_F(Rating, DecaysAndScoreOfOnePlayer) {
  const OnePlayerCase cases[] = {
      {EVENT_SUICIDE, 1000, 998},          {EVENT_SUICIDE, 500, 499},
      {EVENT_SUICIDE, 499, 500},           {EVENT_SUICIDE, kNaN, 500},
      {EVENT_SUICIDE, 1234.567, 1232.097866},
      {EVENT_PENALTY_A, 1000, 980},        {EVENT_PENALTY_A, 500, 490},
      {EVENT_PENALTY_A, 490, 500},         {EVENT_PENALTY_A, 717.488, 703.1382400000001},
      {EVENT_PENALTY_B, 1000, 980},        {EVENT_PENALTY_C, 1000, 980},
      {EVENT_PENALTY_D, 1000, 980},        {EVENT_SCORE_B, 1000, 1020},
      {EVENT_SCORE_B, 500, 520},           {EVENT_SCORE_B, 480, 520},
      {EVENT_SCORE_B, 499.5, 520},         {EVENT_SCORE_B, kNaN, 520},
      {EVENT_SCORE_B, 1000.25, 1020.25},
  };
  for (const OnePlayerCase &c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " from " + std::to_string(c.start));
    reset();
    PlayerStats *a = add("solo", c.start, c.start);
    // At 450 this bystander would jump to 500 if a rule floored anyone but the actor.
    PlayerStats *other = add("other", 450, 450);
    PlayerRef actor = ref("solo");
    // One-player codes never read the second reference.
    event(c.code, &actor, nullptr);
    expect_values(a, c.want, c.want);
    EXPECT_EQ(other->skill, 450.0);
  }
}

// One filed player is enough for three cases: first banned, then asked for under an unfiled name,
// then with no name. Its 1000 would change under each of these codes if the rule ran.
TEST_F(Rating, OnePlayerRulesStopOnMissingOrBannedPlayer) {
  for (gint32 code : {EVENT_SUICIDE, EVENT_PENALTY_A, EVENT_PENALTY_D, EVENT_SCORE_B}) {
    SCOPED_TRACE("code " + std::to_string(code));
    reset();
    PlayerStats *a = add("solo", 1000, 1000);
    brindle::host_ban_name("solo");
    PlayerRef actor = ref("solo");
    event(code, &actor, nullptr);
    PlayerRef stranger = ref("stranger");
    event(code, &stranger, nullptr);
    PlayerRef nameless = ref(nullptr);
    event(code, &nameless, nullptr);
    expect_values(a, 1000.0, 1000.0);
  }
}

struct DamageCase {
  const char *token;
  double a_skill, v_skill;
  double want_a_skill, want_v_skill;
};

// The killer's counterpart here gains amount / 15 * target / shooter, with both skills floored
// first. For 30 against a target at 450 that is 2 * 500 / 1000 = 1, giving 1001, and the target
// ends at 500 without paying anything. A token without a readable number counts as 0 but still
// floors, as the "(dmg none)" row shows. Weighted values stay as they are.
TEST_F(Rating, DamageCreditsAFifteenthOfTheAmountScaledByTheRatio) {
  const DamageCase cases[] = {
      {"(dmg 30)", 1000, 1000, 1002, 1000},
      {"(dmg 12.5)", 1000, 1000, 1000.8333333333334, 1000},
      // Written order: any other grouping ends one bit higher.
      {"(dmg 600)", 907, 1251, 962.1708930540242, 1251},
      {"(dmg -1.5e1)", 1000, 1000, 999, 1000},
      {"(dmg    7.5e0)", 1000, 1000, 1000.5, 1000},
      {"(dmg 30)", 1000, 450, 1001, 500},
      {"(dmg 30)", 300, 1000, 504, 1000},
      {"(dmg none)", 1000, 450, 1000, 500},
      {"(30)", 1000, 1000, 1000, 1000},
      {"(dmg)", 1000, 1000, 1000, 1000},
      {"", 1000, 1000, 1000, 1000},
  };
  for (const DamageCase &c : cases) {
    SCOPED_TRACE(c.token);
    reset();
    PlayerStats *a = add("shooter", c.a_skill, 1000);
    PlayerStats *v = add("target", c.v_skill, 1000);
    set_token(3, c.token);
    PlayerRef shooter = ref("shooter");
    PlayerRef target = ref("target");
    event(EVENT_DAMAGE, &shooter, &target);
    EXPECT_EQ(a->skill, c.want_a_skill);
    EXPECT_EQ(v->skill, c.want_v_skill);
    EXPECT_EQ(a->weighted_skill, 1000.0);
    EXPECT_EQ(v->weighted_skill, 1000.0);
  }
}

// A short token 3 once read the stale bytes that an earlier, longer token
// left behind its end in the reused string.
TEST_F(Rating, DamageNeverReadsPastTheTokenText) {
  PlayerStats *a = add("shooter", 1000, 1000);
  add("target", 1000, 1000);
  PlayerRef shooter = ref("shooter");
  PlayerRef target = ref("target");

  set_token(3, "(dmg 30)");
  // Truncating moves the end but keeps the later bytes, so a read at index 4 would still find "
  // 30)" and credit 2 points.
  g_string_truncate(record_.event.tokens[3], 2);  // "(d", then NUL, then "g 30)"
  event(EVENT_DAMAGE, &shooter, &target);
  EXPECT_EQ(a->skill, 1000.0);

  // An inner NUL ends the text even though `len` runs further.
  g_string_truncate(record_.event.tokens[3], 0);
  // The explicit length is needed, as a plain append would stop at the inner NUL and leave a token
  // of only two bytes.
  g_string_append_len(record_.event.tokens[3], "(d\0g 30)", 8);
  event(EVENT_DAMAGE, &shooter, &target);
  EXPECT_EQ(a->skill, 1000.0);
}

// Variant 0 gives both records one name while the references still say "first" and "second", so
// the same-name check must read the records. The others ban the first by name, ban the second by
// id, ask for an unfiled id, or leave out the id that mode 1 needs as key.
TEST_F(Rating, DamageAndPairStopOnSameNameMissingOrBanned) {
  static const char same[] = "twin";
  config_.identity_mode = 1;
  for (gint32 code : {EVENT_DAMAGE, EVENT_PAIR}) {
    // Variant 5 stops at nothing: floored to 500 and credited.
    for (int variant = 0; variant <= 5; ++variant) {
      SCOPED_TRACE("code " + std::to_string(code) + " variant " + std::to_string(variant));
      reset();
      // Under identity_mode 1 two records may carry the same name.
      PlayerStats *a = add("ID_A", variant == 0 ? same : "first", "ID_A", 450, 1000);
      PlayerStats *v = add("ID_V", variant == 0 ? same : "second", "ID_V", 450, 1000);
      set_token(3, "(dmg 30)");
      PlayerRef first = ref("first", nullptr, "ID_A");
      PlayerRef second = ref("second", nullptr, "ID_V");
      if (variant == 1) brindle::host_ban_name("first");
      if (variant == 2) brindle::host_ban_id("ID_V");
      if (variant == 3) second.id = "ID_X";
      if (variant == 4) first.id = nullptr;
      event(code, &first, &second);
      // Both players are floored to 500, so the ratio is 1: damage credits 30 / 15 = 2 and a pair
      // credits 0.5.
      const double credited = code == EVENT_DAMAGE ? 502.0 : 500.5;
      EXPECT_EQ(a->skill, variant == 5 ? credited : 450.0);
      EXPECT_EQ(v->skill, variant == 5 ? 500.0 : 450.0);
    }
  }
}

TEST_F(Rating, DamageOrPairOfAPlayerWithItselfChangesNothing) {
  PlayerStats *a = add("solo", 1000, 1000);
  set_token(3, "(dmg 30)");
  PlayerRef first = ref("solo", "Red");
  PlayerRef again = ref("solo", "Blue");
  event(EVENT_DAMAGE, &first, &again);
  event(EVENT_PAIR, &first, &again);
  EXPECT_EQ(a->skill, 1000.0);
  // The same-name check comes before the ban check, so the host layer is not asked at all.
  EXPECT_EQ(brindle::host_call_counts().is_banned, 0u);
}

// The credit is 0.5 * second / first after flooring, with the fraction kept. A first player at NaN
// counts as 500 and gains 0.5 * 1000 / 500 = 1, ending at 501.
TEST_F(Rating, PairCreditsHalfTheRatio) {
  struct {
    double a_skill, v_skill, want_a_skill, want_v_skill;
  } const cases[] = {
      {1000, 1000, 1000.5, 1000},
      {1300, 700, 1300.2692307692307, 700},
      {1000, 450, 1000.25, 500},
      {kNaN, 1000, 501, 1000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.a_skill);
    reset();
    PlayerStats *a = add("first", c.a_skill, 1000);
    PlayerStats *v = add("second", c.v_skill, 1000);
    PlayerRef first = ref("first");
    PlayerRef second = ref("second");
    event(EVENT_PAIR, &first, &second);
    EXPECT_EQ(a->skill, c.want_a_skill);
    EXPECT_EQ(v->skill, c.want_v_skill);
    EXPECT_EQ(a->weighted_skill, 1000.0);
  }
}

struct TrioCase {
  const char *what;
  gint32 code;
  double a_skill, a_weighted, v_skill, t_skill, t_weighted;
  double want_a_skill, want_a_weighted, want_v_skill, want_t_skill, want_t_weighted;
};

// EVENT_TRIO_A credits the whole part of 5 * third / first: a third player at 1999 gives 9.995, so
// 9 is added. EVENT_TRIO_C credits 10 * third / (first + second) to skill alone and keeps the
// fraction: with the last two floored to 500 that is 5000 / 1500 = 3.33. The second and third
// players are floored at most, never charged.
TEST_F(Rating, ThreePlayerRulesCreditTheFirstPlayer) {
  const TrioCase cases[] = {
      {"A: all at 1000", EVENT_TRIO_A, 1000, 1000, 1000, 1000, 1000, 1005, 1005, 1000, 1000,
       1000},
      {"A: T weighted 400 floored before e2", EVENT_TRIO_A, 1000, 1000, 1000, 1000, 400, 1005,
       1002, 1000, 1000, 500},
      {"A: e1 drops its fraction, V only floored", EVENT_TRIO_A, 1000, 1000, 450, 1999, 1000,
       1009, 1005, 500, 1999, 1000},
      {"A: ratio 2^32+4 keeps low bits", EVENT_TRIO_A, 1000, 1000, 1000, 858993460000.0, 1000,
       1004, 1005, 1000, 858993460000.0, 1000},
      {"C: all at 1000", EVENT_TRIO_C, 1000, 1000, 1000, 1000, 1000, 1005, 1000, 1000, 1000,
       1000},
      {"C: keeps its fraction, written order", EVENT_TRIO_C, 1040.7, 1000, 777.7, 1234.5, 1000,
       1047.4889353277606, 1000, 777.7, 1234.5, 1000},
      {"C: floors skills only", EVENT_TRIO_C, 1000, 400, 450, 450, 400, 1003.3333333333334, 400,
       500, 500, 400},
  };
  for (const TrioCase &c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    PlayerStats *a = add("first", c.a_skill, c.a_weighted);
    PlayerStats *v = add("second", c.v_skill, 1000);
    PlayerStats *t = add("third", c.t_skill, c.t_weighted);
    // Bans do not matter to the three-player rules.
    brindle::host_ban_name("first");
    brindle::host_ban_name("second");
    brindle::host_ban_name("third");
    // For the three-player codes token 4 holds the name of the third player instead of a weapon.
    set_token(4, "third");
    PlayerRef first = ref("first");
    PlayerRef second = ref("second");
    event(c.code, &first, &second);
    expect_values(a, c.want_a_skill, c.want_a_weighted);
    EXPECT_EQ(v->skill, c.want_v_skill);
    expect_values(t, c.want_t_skill, c.want_t_weighted);
    EXPECT_EQ(brindle::host_call_counts().is_banned, 0u);
  }
}

// Each variant hides one of the three. The two that are found must keep their 450, so the rule has
// to find everyone before it floors anyone.
TEST_F(Rating, ThreePlayerRulesStopWhenAnyPlayerIsMissing) {
  for (gint32 code : {EVENT_TRIO_A, EVENT_TRIO_C}) {
    for (int variant = 0; variant < 3; ++variant) {
      SCOPED_TRACE("code " + std::to_string(code) + " variant " + std::to_string(variant));
      reset();
      PlayerStats *a = add("first", 450, 450);
      PlayerStats *v = add("second", 450, 450);
      PlayerStats *t = add("third", 450, 450);
      set_token(4, variant == 2 ? "nobody" : "third");
      PlayerRef first = ref(variant == 0 ? "nobody" : "first");
      PlayerRef second = ref(variant == 1 ? "nobody" : "second");
      event(code, &first, &second);
      for (PlayerStats *p : {a, v, t}) {
        expect_values(p, 450.0, 450.0);
      }
    }
  }
}

// The third player is looked up by name alone, so under identity_mode 1 it
// has no key and is missing, even when a record is filed under that text.
TEST_F(Rating, IdentityModeOneLeavesThreePlayerRulesUnchanged) {
  config_.identity_mode = 1;
  PlayerStats *a = add("ID_A", "first", "ID_A", 1000, 1000);
  PlayerStats *v = add("ID_V", "second", "ID_V", 1000, 1000);
  PlayerStats *t = add("third", "third", "ID_T", 1000, 1000);
  set_token(4, "third");
  PlayerRef first = ref("first", nullptr, "ID_A");
  PlayerRef second = ref("second", nullptr, "ID_V");
  event(EVENT_TRIO_A, &first, &second);
  event(EVENT_TRIO_C, &first, &second);
  for (PlayerStats *p : {a, v, t}) {
    expect_values(p, 1000.0, 1000.0);
  }

  // The same references are found by their ids for a kill.
  set_token(4, "rifle");
  // Shows that the references were good and that only the third player's missing key stopped the
  // two events above.
  event(EVENT_KILL, &first, &second);
  EXPECT_EQ(a->skill, 1010.0);
  EXPECT_EQ(v->skill, 990.0);
}

// Tokens 3 and 4 hold a valid damage text and a filed name, so a code wrongly sent to the damage
// or three-player rule would have what it needs to change these values.
TEST_F(Rating, CodesWithoutARuleChangeNothing) {
  const gint32 codes[] = {EVENT_NONE,         EVENT_MAP_START,     EVENT_PLAYER_CONNECT,
                          EVENT_PLAYER_ENTER, EVENT_PLAYER_DISCONNECT, EVENT_ROLE_CHANGE,
                          EVENT_NAME_CHANGE,  EVENT_ROUND_MARKER,  EVENT_PLAYER_ACTIVITY,
                          EVENT_SCORE_A,      EVENT_TRIO_B,        EVENT_BALANCE_GAIN,
                          EVENT_TEAM_W,       99,                  -1};
  PlayerStats *a = add("first", 450, 450);
  PlayerStats *v = add("second", 450, 450);
  PlayerStats *t = add("third", 450, 450);
  set_token(3, "(dmg 30)");
  set_token(4, "third");
  PlayerRef first = ref("first");
  PlayerRef second = ref("second");
  for (gint32 code : codes) {
    SCOPED_TRACE(code);
    event(code, &first, &second);
    for (PlayerStats *p : {a, v, t}) {
      expect_values(p, 450.0, 450.0);
    }
  }
  EXPECT_EQ(brindle::host_call_counts().is_banned, 0u);
  EXPECT_EQ(brindle::host_call_counts().get_weapon_weight, 0u);
}

// Within an announced run the players found are kept; what a run keeps
// never outlives it, a player missing once is looked for again, and another
// tree is read through its own table.
TEST_F(Rating, PlayersKeptInARunAreThatRunsOnly) {
  set_token(4, "rocket");
  PlayerRef ann = ref("Ann", "Red"), bob = ref("Bob", "Blue");
  // The run begins on an empty table, which is allowed because players may be added while it
  // lasts.
  skill_plugin_run_begin(&stats_);
  PlayerStats *a = add("Ann", 1000.0, 1000.0);
  event(EVENT_KILL, &ann, &bob);  // Bob is not filed yet
  expect_values(a, 1000.0, 1000.0);
  PlayerStats *b = add("Bob", 1000.0, 1000.0);
  // Bob is found now, so the failed look-up before must not have been kept. No weight was set for
  // "rocket", and the weighted values still move by 10, as with a weight of 1.
  event(EVENT_KILL, &ann, &bob);
  expect_values(a, 1010.0, 1010.0);
  expect_values(b, 990.0, 990.0);

  GameStats other{};
  other.players.table = g_hash_table_new(g_str_hash, g_str_equal);
  PlayerStats other_ann{}, other_bob{};
  other_ann.name = "Ann";
  other_bob.name = "Bob";
  other_ann.skill = other_ann.weighted_skill = other_bob.skill = other_bob.weighted_skill = 1000.0;
  g_hash_table_insert(other.players.table, const_cast<char *>("Ann"), &other_ann);
  g_hash_table_insert(other.players.table, const_cast<char *>("Bob"), &other_bob);
  record_.event.code = EVENT_KILL;
  // Called directly because event() passes stats_. The names match players kept for the open run,
  // so only the difference in tree leads to the right records.
  skill_plugin_event(&config_, &other, &record_.event, &ann, &bob);
  expect_values(&other_ann, 1010.0, 1010.0);
  expect_values(a, 1010.0, 1010.0);
  g_hash_table_destroy(other.players.table);
  // Must come before reset(), which frees the records that the run may still hold.
  skill_plugin_run_end(&stats_);

  // The same tree's address with new records, after the run: they are the
  // ones that count.
  reset();
  // Same tree address and same names as before, but the old records are gone; a player kept past
  // the run would point at freed memory.
  PlayerStats *new_ann = add("Ann", 1000.0, 1000.0);
  PlayerStats *new_bob = add("Bob", 1000.0, 1000.0);
  event(EVENT_KILL, &ann, &bob);
  expect_values(new_ann, 1010.0, 1010.0);
  expect_values(new_bob, 990.0, 990.0);
}

}  // namespace
