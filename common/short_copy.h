// short_copy.h: copying a run of bytes of a log line without a call, shared
// by the parser and the engine (each compiles its own copy). Header-only.
#ifndef BRINDLE_COMMON_SHORT_COPY_H
#define BRINDLE_COMMON_SHORT_COPY_H

#include <cstring>

#include <glib.h>

namespace short_copy {

// Copies at most 16 bytes: two moves that overlap in the middle, each
// within the `length` bytes on both sides. Nothing past `length` is written.
G_ALWAYS_INLINE inline void up_to_16(gchar *to, const gchar *from, gsize length) {
  if (length >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + length - 8, from + length - 8, 8);
  } else if (length >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + length - 4, from + length - 4, 4);
  } else if (length > 0) {
    to[0] = from[0];
    to[length / 2] = from[length / 2];
    to[length - 1] = from[length - 1];
  }
}

// Copies exactly `length` bytes: blocks of sixteen, the last one
// overlapping the one before, or up_to_16 for a shorter run.
G_ALWAYS_INLINE inline void any(gchar *to, const gchar *from, gsize length) {
  constexpr gsize kBlock = 16;
  if (length < kBlock) {
    up_to_16(to, from, length);
    return;
  }
  for (gsize at = 0; at + kBlock < length; at += kBlock) std::memcpy(to + at, from + at, kBlock);
  std::memcpy(to + length - kBlock, from + length - kBlock, kBlock);
}

}  // namespace short_copy

#endif
