// weapon_awards.cc: the host's per-weapon award records.
#include "host/platform/weapon_awards.h"

#include <algorithm>
#include <cstring>

namespace brindle {

namespace {

// Builds the table of award records and lists it back in a fixed order. Each record owns its
// weapon string, which is also its hash key, so the table gets a destructor for values only and
// the name is freed once, here.
void free_award(gpointer data) {
  auto *award = static_cast<WeaponAward *>(data);
  g_free(const_cast<gchar *>(award->weapon));
  g_free(award);
}

}  // namespace

GHashTable *new_weapon_awards(const std::vector<std::string> &weapons) {
  // The key is the award's own copy of the name, released with the award.
  GHashTable *table = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, free_award);
  for (const std::string &weapon : weapons) {
    // Inserting a repeated name would free the stored record and with it the key the table keeps,
    // so {"a", "a", "b"} gives two awards.
    if (g_hash_table_contains(table, weapon.c_str())) continue;
    WeaponAward *award = g_new0(WeaponAward, 1);
    award->weapon = g_strdup(weapon.c_str());
    g_hash_table_insert(table, const_cast<gchar *>(award->weapon), award);
  }
  return table;
}

// The pointers are borrowed: they dangle once the table is destroyed.
std::vector<const WeaponAward *> sorted_weapon_awards(const HostConfig *config) {
  std::vector<const WeaponAward *> awards;
  if (config->weapon_awards == nullptr) return awards;
  GHashTableIter iter;
  gpointer value = nullptr;
  g_hash_table_iter_init(&iter, config->weapon_awards);
  while (g_hash_table_iter_next(&iter, nullptr, &value)) {
    awards.push_back(static_cast<const WeaponAward *>(value));
  }
  // Hash iteration has no defined order.
  std::sort(awards.begin(), awards.end(), [](const WeaponAward *a, const WeaponAward *b) {
    return std::strcmp(a->weapon, b->weapon) < 0;
  });
  return awards;
}

}  // namespace brindle
