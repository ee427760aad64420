// string_index.cc: indexing a key.
#include "engine/string_index.h"

namespace tallier {

void StringIndex::insert(const gchar *key, gpointer value) {
  table_.reserve_one([](const Slot &slot) { return slot.hash; });
  const gsize length = std::strlen(key);
  const guint64 hash = hash_of(key, length);
  for (gsize i = hash & table_.mask();; i = (i + 1) & table_.mask()) {
    Slot &slot = table_.at(i);
    if (slot.is_free()) {
      slot = Slot{key, value, hash, length};
      table_.count_one();
      return;
    }
    // A key already there takes the new value, as in the GLib table.
    if (slot.holds(key, length, hash)) {
      slot.key = key;
      slot.value = value;
      return;
    }
  }
}

}  // namespace tallier
