// connection_table.h: which HTTP connections the collector keeps, so that
// no client can keep the game servers out. No sockets here: the HTTP
// receiver (http_receiver.h) asks it about each new connection and tells it
// when a request's headers are complete and when its reply went out.
//
// The rules:
//   - at most `limit` connections at once; while there is room, any address
//     may hold any number of them (several servers behind one address);
//   - at the limit, a connection from an address that holds fewer than the
//     address holding the most takes the place of one of that address's
//     connections (one still waiting for its headers before one in a
//     request, the oldest first); else it is refused;
//   - a connection whose request headers are not complete kHeadersWithinUs
//     after it opened, or after its previous reply, is overdue and closed.
#ifndef BRINDLE_HOST_LISTEN_CONNECTION_TABLE_H
#define BRINDLE_HOST_LISTEN_CONNECTION_TABLE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace brindle {

constexpr int64_t kHeadersWithinUs = 10LL * 1000 * 1000;

class ConnectionTable {
 public:
  explicit ConnectionTable(size_t limit) : limit_(limit > 0 ? limit : 1) {}

  struct Admission {
    bool admitted = false;
    uintptr_t evicted = 0;  // the connection to close for it; 0: none
  };
  // A new connection `id` (never 0) from `address` (any bytes that tell
  // addresses apart) at `now_us`, elapsed time. An evicted connection is no
  // longer in the table.
  Admission admit(uintptr_t id, const std::string &address, int64_t now_us);
  // The request's headers are complete: no deadline until its reply.
  void headers_done(uintptr_t id);
  // Its reply went out: the next request's headers are due by then.
  void replied(uintptr_t id, int64_t now_us);
  // The connection closed.
  void remove(uintptr_t id);
  // The connections overdue at `now_us`, taken out of the table.
  std::vector<uintptr_t> take_overdue(int64_t now_us);

  size_t size() const { return connections_.size(); }
  size_t limit() const { return limit_; }
  // Connections held by `address`.
  size_t held_by(const std::string &address) const;

 private:
  struct Entry {
    std::string address;
    uint64_t order = 0;       // of admission: lower is older
    bool in_request = false;  // headers complete, reply not yet out
    int64_t due_us = 0;       // headers due by then, unless in_request
  };

  size_t limit_;
  uint64_t next_order_ = 0;
  std::map<uintptr_t, Entry> connections_;
  std::map<std::string, size_t> per_address_;
};

}  // namespace brindle

#endif
