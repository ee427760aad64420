// tree_text.h: small helpers the renderers of a tree share: printf into a
// string, a calendar time as local time, and a collection as a vector.
#ifndef BRINDLE_HOST_TREE_TEXT_H
#define BRINDLE_HOST_TREE_TEXT_H

#include <glib.h>

#include <string>
#include <vector>

#include "stats.h"

namespace brindle {

// printf into a std::string, of any length.
std::string format(const char *pattern, ...) G_GNUC_PRINTF(1, 2);

// `calendar_time` as local "YYYY-MM-DD HH:MM"; "-" for 0 or less (no time).
std::string local_time(gint32 calendar_time);

// The records of an IndexedList in list order (newest first).
template <typename Record>
std::vector<const Record *> records(const IndexedList &collection) {
  std::vector<const Record *> out;
  for (GSList *it = collection.list; it != nullptr; it = it->next) {
    out.push_back(static_cast<const Record *>(it->data));
  }
  return out;
}

}  // namespace brindle

#endif
