// record_memo.h: the run's memo of records already found, so that a repeated
// find costs one comparison of addresses instead of hashing a string.
//
// An entry maps (address of the list searched, address of the key) to the
// record. Addresses can stand for contents because the keys remembered are
// the records' own key strings, which stay in the run's string chunk and never
// change, or player records; and because nothing of the tree is freed during
// a run. A hit therefore returns the record that the string-keyed table
// would return for the text at that address; a text that does not live in
// the chunk (a token of the current line) never hits and takes the table.
#ifndef BRINDLE_ENGINE_RECORD_MEMO_H
#define BRINDLE_ENGINE_RECORD_MEMO_H

#include "common/probe_table.h"

namespace tallier {

class RecordMemo {
 public:
  // The record remembered for (list, key), or null.
  gpointer find(gconstpointer list, gconstpointer key) const {
    if (!table_.has_slots()) return nullptr;
    for (gsize i = hash_of(list, key) & table_.mask();; i = (i + 1) & table_.mask()) {
      const Slot &slot = table_.at(i);
      if (slot.list == list && slot.key == key) return slot.record;
      if (slot.is_free()) return nullptr;
    }
  }
  // Remembers `record` for (list, key); an entry already there stays. Past
  // kMaxEntries nothing more is remembered: with many players most finds
  // are of a pair met once, which a memo cannot speed up, and its memory
  // would grow with every pair. Those finds take the tables.
  void remember(gconstpointer list, gconstpointer key, gpointer record);
  static constexpr gsize kMaxEntries = 1u << 18;
  // Forgets everything and gives the memory back.
  void clear() { table_.clear(); }

 private:
  struct Slot {
    gconstpointer list;  // null marks a free slot
    gconstpointer key;
    gpointer record;
    bool is_free() const { return list == nullptr; }
  };

  static gsize hash_of(gconstpointer list, gconstpointer key) {
    guint64 h = reinterpret_cast<guintptr>(list) * G_GUINT64_CONSTANT(0x9E3779B97F4A7C15);
    h ^= reinterpret_cast<guintptr>(key) + (h >> 29);
    h *= G_GUINT64_CONSTANT(0xBF58476D1CE4E5B9);
    return static_cast<gsize>(h ^ (h >> 32));
  }

  indexes::ProbeTable<Slot> table_;
};

}  // namespace tallier

#endif
