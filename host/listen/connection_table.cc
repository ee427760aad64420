// connection_table.cc: the HTTP connections kept, by address.
#include "host/listen/connection_table.h"

namespace brindle {

// An address without an entry holds none, since remove() erases a count that falls to zero.
size_t ConnectionTable::held_by(const std::string &address) const {
  auto found = per_address_.find(address);
  return found != per_address_.end() ? found->second : 0;
}

ConnectionTable::Admission ConnectionTable::admit(uintptr_t id, const std::string &address,
                                                  int64_t now_us) {
  Admission admission;
  if (connections_.size() >= limit_) {
    // The address holding the most; ties go to the first in order, which
    // makes no difference to the rule.
    const std::string *heaviest = nullptr;
    size_t most = 0;
    for (const auto &held : per_address_) {
      if (held.second > most) {
        most = held.second;
        heaviest = &held.first;
      }
    }
    // The comparison is strict: with a limit of 4 and two addresses holding 2 each, a third
    // holding none gets in, but either of the two is refused a third place.
    if (heaviest == nullptr || most <= held_by(address)) return admission;
    // Its oldest connection still waiting for headers, else its oldest.
    uintptr_t victim = 0;
    bool victim_waiting = false;
    uint64_t victim_order = 0;
    for (const auto &connection : connections_) {
      const Entry &entry = connection.second;
      if (entry.address != *heaviest) continue;
      bool waiting = !entry.in_request;
      // Zero means no victim yet, which is why no id may be 0. With 1 in a request and 2 and 3
      // waiting, 2 goes: waiting outranks age, and age decides among equals.
      if (victim == 0 || (waiting && !victim_waiting) ||
          (waiting == victim_waiting && entry.order < victim_order)) {
        victim = connection.first;
        victim_waiting = waiting;
        victim_order = entry.order;
      }
    }
    // This may erase the key `heaviest` points to, so the pointer must not be used from here on.
    remove(victim);
    admission.evicted = victim;
  }
  Entry entry;
  entry.address = address;
  // A counter, not the time, so two connections admitted in the same microsecond still have an
  // order.
  entry.order = next_order_++;
  entry.due_us = now_us + kHeadersWithinUs;
  connections_[id] = entry;
  per_address_[address]++;
  admission.admitted = true;
  return admission;
}

void ConnectionTable::headers_done(uintptr_t id) {
  auto found = connections_.find(id);
  // An id already evicted or taken as overdue is ignored.
  if (found != connections_.end()) found->second.in_request = true;
}

void ConnectionTable::replied(uintptr_t id, int64_t now_us) {
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  found->second.in_request = false;
  found->second.due_us = now_us + kHeadersWithinUs;
}

void ConnectionTable::remove(uintptr_t id) {
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  auto held = per_address_.find(found->second.address);
  // Dropping zero counts keeps per_address_ to addresses that hold a connection, so admit() scans
  // no stale ones.
  if (held != per_address_.end() && --held->second == 0) per_address_.erase(held);
  connections_.erase(found);
}

std::vector<uintptr_t> ConnectionTable::take_overdue(int64_t now_us) {
  std::vector<uintptr_t> overdue;
  for (const auto &connection : connections_) {
    if (!connection.second.in_request && now_us >= connection.second.due_us) {
      overdue.push_back(connection.first);
    }
  }
  // Removed only after the scan, because erasing the current element would invalidate the loop's
  // iterator.
  for (uintptr_t id : overdue) remove(id);
  return overdue;
}

}  // namespace brindle
