// tree_text.h: small helpers the renderers of a tree share: a calendar
// time as local time, and a collection as a vector.
#ifndef BRINDLE_HOST_TREE_TEXT_H
#define BRINDLE_HOST_TREE_TEXT_H

#include <glib.h>

#include <ctime>
#include <string>
#include <vector>

#include "stats.h"

namespace brindle {

// `t` in local time through strftime's `pattern`; empty when it cannot be
// converted.
std::string strftime_local(std::time_t t, const char *pattern);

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
