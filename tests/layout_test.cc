// layout_test.cc: the records that cross library boundaries keep the layout
// that other libraries and hosts compiled against.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "host_config.h"
#include "parsed_event.h"
#include "stats.h"

namespace {

// Standard layout keeps members in declaration order and makes offsetof well defined; trivial
// means no code runs when a record is created, copied or dropped. A virtual function, a
// std::string member or a default member initializer in a record turns this false.
template <typename T>
constexpr bool plain_record = std::is_standard_layout<T>::value && std::is_trivial<T>::value;

static_assert(plain_record<ParsedEvent> && plain_record<PlayerRef> && plain_record<GameStats> &&
                  plain_record<PlayerStats> && plain_record<PlayerDetail> &&
                  plain_record<HostConfig> && plain_record<WeaponAward>,
              "records are plain C structs");

TEST(Layout, ParsedEventAndPlayerRefAreFixed) {
  EXPECT_EQ(offsetof(ParsedEvent, code), 0u);
  EXPECT_EQ(offsetof(ParsedEvent, token_count), 4u);
  EXPECT_EQ(offsetof(ParsedEvent, tokens), 8u);
  // With 8-byte pointers this is 8 + 10 * 8 = 88 bytes, with 4-byte pointers 48. An eleventh token
  // or a field added after the array changes the size and fails here.
  EXPECT_EQ(sizeof(ParsedEvent), 8u + 10u * sizeof(GString *));
  EXPECT_EQ(offsetof(PlayerRef, name), 0u);
  EXPECT_EQ(offsetof(PlayerRef, team), sizeof(char *));
  EXPECT_EQ(offsetof(PlayerRef, aux_id), 2 * sizeof(char *));
  // With 8-byte pointers the four fields start at 0, 8, 16 and 24, so aux_id takes up one whole
  // pointer-sized slot.
  EXPECT_EQ(offsetof(PlayerRef, id), 3 * sizeof(char *));
}

TEST(Layout, IndexedListPairsAreAdjacentAndFieldsInOrder) {
  EXPECT_EQ(offsetof(IndexedList, list), offsetof(IndexedList, table) + sizeof(GHashTable *));
  // EXPECT_LT pins the order of two fields, not their distance, because the fields between them
  // may vary in size with the platform.
  EXPECT_LT(offsetof(GameStats, players), offsetof(GameStats, weapons));
  EXPECT_LT(offsetof(GameStats, spare), offsetof(GameStats, current_map));
  EXPECT_LT(offsetof(GameStats, elapsed_seconds), offsetof(GameStats, strings));
  EXPECT_LT(offsetof(PlayerStats, detail), sizeof(PlayerStats));
  EXPECT_LT(offsetof(PlayerStats, time_played), offsetof(PlayerStats, maps));
  EXPECT_LT(offsetof(PlayerDetail, teamkill_ratio), offsetof(PlayerDetail, teamkill_log));
  EXPECT_EQ(sizeof(PlayerDetail::damage_given), 4u);
  EXPECT_LT(offsetof(WeaponAward, best_kills), offsetof(WeaponAward, holder));
  EXPECT_LT(offsetof(HostConfig, min_rate_seconds), offsetof(HostConfig, max_log_age_months));
  EXPECT_LT(offsetof(HostConfig, identity_mode), offsetof(HostConfig, skill_module));
  EXPECT_LT(offsetof(HostConfig, skill_module), offsetof(HostConfig, parser_module));
  EXPECT_LT(offsetof(HostConfig, weapon_awards), offsetof(HostConfig, weapon_awards_enabled));
}

}  // namespace
