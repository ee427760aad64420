// record_memo.cc: open addressing with linear probing, kept at most half
// full.
#include "engine/record_memo.h"

namespace tallier {

namespace {
constexpr gsize kFirstSlotCount = 1024;
}

void RecordMemo::remember(gconstpointer list, gconstpointer key, gpointer record) {
  if (slots_ == nullptr || 2 * (used_ + 1) > mask_ + 1) grow();
  for (gsize i = slot_index(list, key);; i = (i + 1) & mask_) {
    Slot &slot = slots_[i];
    if (slot.list == list && slot.key == key) return;
    if (slot.list == nullptr) {
      slot = Slot{list, key, record};
      used_++;
      return;
    }
  }
}

void RecordMemo::grow() {
  Slot *old = slots_;
  gsize old_count = old == nullptr ? 0 : mask_ + 1;
  gsize count = old == nullptr ? kFirstSlotCount : 2 * old_count;
  slots_ = g_new0(Slot, count);
  mask_ = count - 1;
  for (gsize j = 0; j < old_count; j++) {
    if (old[j].list == nullptr) continue;
    gsize i = slot_index(old[j].list, old[j].key);
    while (slots_[i].list != nullptr) i = (i + 1) & mask_;
    slots_[i] = old[j];
  }
  g_free(old);
}

void RecordMemo::clear() {
  g_free(slots_);
  slots_ = nullptr;
  mask_ = 0;
  used_ = 0;
}

}  // namespace tallier
