// string_index.h: a string-keyed index beside a GLib table, for the look-up
// made for nearly every line (the player of a reference), shared by the
// engine and the skill rating (each compiles its own copy; header-only). It hashes a word at
// a time and compares lengths before bytes, where g_str_hash takes a byte at
// a time and every probe calls g_str_equal. The keys are not copied: each
// must stay unchanged while it is indexed, as the run's key strings do.
#ifndef BRINDLE_COMMON_STRING_INDEX_H
#define BRINDLE_COMMON_STRING_INDEX_H

#include <cstring>

#include "common/probe_table.h"

namespace indexes {

class StringIndex {
 public:
  // The value indexed under the text of `key`, or null.
  gpointer find(const gchar *key) const { return find(key, std::strlen(key)); }
  // The same for the `length` bytes at `key`, which need no NUL after them.
  gpointer find(const gchar *key, gsize length) const {
    if (!table_.has_slots()) return nullptr;
    const guint64 hash = hash_of(key, length);
    for (gsize i = hash & table_.mask();; i = (i + 1) & table_.mask()) {
      const Slot &slot = table_.at(i);
      if (slot.is_free()) return nullptr;
      if (slot.holds(key, length, hash)) return slot.value;
    }
  }
  // Indexes `value` under `key`; an equal key already indexed is replaced.
  void insert(const gchar *key, gpointer value) { insert(key, std::strlen(key), value); }
  // The same for the `length` bytes at `key`, kept unchanged as they stand.
  void insert(const gchar *key, gsize length, gpointer value) {
    table_.reserve_one([](const Slot &slot) { return slot.hash; });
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
      return hash == text_hash && length == text_length && same_bytes(key, text, length);
    }
  };

  // Reads of 8 and 4 bytes, within the key's `length` bytes: a key is read
  // in whole words, the last one overlapping the one before, so neither the
  // hash nor the comparison takes a loop over the tail bytes.
  static guint64 word_at(const gchar *p) {
    guint64 word;
    std::memcpy(&word, p, 8);
    return word;
  }
  static guint64 half_at(const gchar *p) {
    guint32 half;
    std::memcpy(&half, p, 4);
    return half;
  }
  // Keys shorter than 8 bytes as one value: two overlapping halves, or up
  // to three bytes.
  static guint64 short_key(const gchar *key, gsize length) {
    if (length >= 4) return half_at(key) | half_at(key + length - 4) << 32;
    if (length == 0) return 0;
    return static_cast<guint64>(static_cast<guchar>(key[0])) |
           static_cast<guint64>(static_cast<guchar>(key[length / 2])) << 8 |
           static_cast<guint64>(static_cast<guchar>(key[length - 1])) << 16;
  }

  // memcmp(a, b, length) == 0, a word at a time.
  static bool same_bytes(const gchar *a, const gchar *b, gsize length) {
    if (length < 8) return short_key(a, length) == short_key(b, length);
    for (gsize i = 0; i + 8 < length; i += 8) {
      if (word_at(a + i) != word_at(b + i)) return false;
    }
    return word_at(a + length - 8) == word_at(b + length - 8);
  }

  static guint64 hash_of(const gchar *key, gsize length) {
    constexpr guint64 kMultiplier = G_GUINT64_CONSTANT(0x9E3779B97F4A7C15);
    guint64 h = length * kMultiplier;
    if (length < 8) {
      h = (h ^ short_key(key, length)) * kMultiplier;
      return h ^ (h >> 29);
    }
    for (gsize i = 0; i + 8 < length; i += 8) {
      h = (h ^ word_at(key + i)) * kMultiplier;
      h ^= h >> 31;
    }
    h = (h ^ word_at(key + length - 8)) * kMultiplier;
    return h ^ (h >> 29);
  }

  ProbeTable<Slot> table_;
};

}  // namespace indexes

#endif
