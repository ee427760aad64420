// probe_table.h: the storage of the engine's record memo and of the string
// indexes (string_index.h): a power-of-two array of slots searched by linear
// probing and kept at most half full. A Slot is zero-filled when free and
// tells so through is_free().
#ifndef BRINDLE_COMMON_PROBE_TABLE_H
#define BRINDLE_COMMON_PROBE_TABLE_H

#include <glib.h>

namespace indexes {

template <typename Slot>
class ProbeTable {
 public:
  ProbeTable() = default;
  ProbeTable(const ProbeTable &) = delete;
  ProbeTable &operator=(const ProbeTable &) = delete;
  ~ProbeTable() { clear(); }

  bool has_slots() const { return slots_ != nullptr; }
  gsize mask() const { return mask_; }
  gsize size() const { return used_; }
  const Slot &at(gsize i) const { return slots_[i]; }
  Slot &at(gsize i) { return slots_[i]; }

  // Makes sure one more entry fits, placing every entry anew by
  // `hash_of(slot)` when the array grows.
  template <typename HashOf>
  void reserve_one(HashOf hash_of) {
    if (slots_ != nullptr && 2 * (used_ + 1) <= mask_ + 1) return;
    Slot *old = slots_;
    gsize old_count = old == nullptr ? 0 : mask_ + 1;
    gsize count = old == nullptr ? kFirstSlotCount : 2 * old_count;
    slots_ = g_new0(Slot, count);
    mask_ = count - 1;
    for (gsize j = 0; j < old_count; j++) {
      if (old[j].is_free()) continue;
      gsize i = hash_of(old[j]) & mask_;
      while (!slots_[i].is_free()) i = (i + 1) & mask_;
      slots_[i] = old[j];
    }
    g_free(old);
  }
  // Counts an entry just placed in a free slot.
  void count_one() { used_++; }

  // Forgets everything and gives the memory back.
  void clear() {
    g_free(slots_);
    slots_ = nullptr;
    mask_ = 0;
    used_ = 0;
  }

 private:
  static constexpr gsize kFirstSlotCount = 256;

  Slot *slots_ = nullptr;
  gsize mask_ = 0;  // slot count minus one
  gsize used_ = 0;
};

}  // namespace indexes

#endif
