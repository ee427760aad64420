// record_memo.cc: remembering a record.
#include "engine/record_memo.h"

namespace tallier {

void RecordMemo::remember(gconstpointer list, gconstpointer key, gpointer record) {
  // Tested before reserve_one, so a full memo neither probes nor grows: once 262144 entries are
  // in, the call returns at once, even for a pair already remembered.
  if (table_.size() >= kMaxEntries) return;
  table_.reserve_one([](const Slot &slot) { return hash_of(slot.list, slot.key); });
  for (gsize i = hash_of(list, key) & table_.mask();; i = (i + 1) & table_.mask()) {
    Slot &slot = table_.at(i);
    if (slot.list == list && slot.key == key) return;
    if (slot.is_free()) {
      slot = Slot{list, key, record};
      table_.count_one();
      return;
    }
  }
}

}  // namespace tallier
