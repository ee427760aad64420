// string_index.h: a string-keyed index beside a GLib table, for the look-up
// made for nearly every line (the player of a reference). It hashes a word at
// a time and compares lengths before bytes, where g_str_hash takes a byte at
// a time and every probe calls g_str_equal. The keys are not copied: each
// must stay unchanged while it is indexed, as the run's key strings do.
#ifndef BRINDLE_ENGINE_STRING_INDEX_H
#define BRINDLE_ENGINE_STRING_INDEX_H

#include <cstring>

#include "engine/probe_table.h"

namespace tallier {

class StringIndex {
 public:
  // The value indexed under the text of `key`, or null.
  gpointer find(const gchar *key) const {
    if (!table_.has_slots()) return nullptr;
    const gsize length = std::strlen(key);
    const guint64 hash = hash_of(key, length);
    for (gsize i = hash & table_.mask();; i = (i + 1) & table_.mask()) {
      const Slot &slot = table_.at(i);
      if (slot.is_free()) return nullptr;
      if (slot.holds(key, length, hash)) return slot.value;
    }
  }
  // Indexes `value` under `key`; an equal key already indexed is replaced.
  void insert(const gchar *key, gpointer value);
  // Forgets everything and gives the memory back.
  void clear() { table_.clear(); }

 private:
  struct Slot {
    const gchar *key;  // null marks a free slot
    gpointer value;
    guint64 hash;
    gsize length;
    bool is_free() const { return key == nullptr; }
    bool holds(const gchar *text, gsize text_length, guint64 text_hash) const {
      return hash == text_hash && length == text_length && std::memcmp(key, text, length) == 0;
    }
  };

  static guint64 hash_of(const gchar *key, gsize length) {
    constexpr guint64 kMultiplier = G_GUINT64_CONSTANT(0x9E3779B97F4A7C15);
    guint64 h = length * kMultiplier;
    gsize i = 0;
    for (; i + 8 <= length; i += 8) {
      guint64 word;
      std::memcpy(&word, key + i, 8);
      h = (h ^ word) * kMultiplier;
      h ^= h >> 31;
    }
    guint64 tail = 0;
    for (gsize shift = 0; i < length; i++, shift += 8) {
      tail |= static_cast<guint64>(static_cast<guchar>(key[i])) << shift;
    }
    h = (h ^ tail) * kMultiplier;
    return h ^ (h >> 29);
  }

  ProbeTable<Slot> table_;
};

}  // namespace tallier

#endif
