// collector.h: turns the datagrams of many senders into one folder of log
// files each, and counts what it kept and dropped. No sockets here: the
// listener (listener.h) hands over each datagram with its sender.
#ifndef BRINDLE_HOST_LISTEN_COLLECTOR_H
#define BRINDLE_HOST_LISTEN_COLLECTOR_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/listen/datagram.h"
#include "host/listen/endpoint.h"
#include "host/listen/log_folder.h"

namespace brindle {

// At most this many distinct senders get a folder (and counters); the
// datagrams of any further sender are dropped and counted.
constexpr size_t kMaxSources = 1000;

struct CollectorConfig {
  std::string out_dir;                // must exist; a folder per source goes here
  std::string secret;                 // empty: no secret
  std::vector<NamedSource> sources;   // empty: every sender, named by its address
  size_t max_sources = kMaxSources;
  // Told of each file that cannot be made or written (a path and the
  // system's reason); may be empty.
  std::function<void(const std::string &)> on_error;
};

class Collector {
 public:
  explicit Collector(CollectorConfig config);

  // One datagram of `size` bytes from `from`, received at `now_us` (wall
  // clock, microseconds since 1970); `data` holds its first
  // min(size, kMaxDatagram) bytes.
  void receive(const Endpoint &from, const char *data, size_t size, int64_t now_us);
  // Writes every folder's buffered lines.
  void flush();
  // Writes, syncs and closes every open file. Returns false when a file
  // could not be written or closed since the start.
  bool close_all();

  // One line per source, and one for the senders without one when any of
  // their datagrams was dropped: lines received and written, files, the
  // time of the last line, drops by reason.
  std::string status_lines() const;
  // The same as a JSON document, with the bound address, the receive buffer
  // size and the times of the start and of this report.
  std::string status_json(const std::string &bind, int receive_buffer, int64_t started_us,
                          int64_t now_us) const;

 private:
  struct Source {
    Endpoint endpoint;
    std::string name;
    std::unique_ptr<LogFolder> folder;
    uint64_t lines_received = 0;
    uint64_t dropped[static_cast<size_t>(Drop::kCount)] = {};
    int64_t last_line_us = -1;  // none yet
  };

  Source *find_source(const Endpoint &from);
  void write_text(Source *source, const char *text, size_t length);
  void note_error(const std::string &error);

  CollectorConfig config_;
  std::vector<std::unique_ptr<Source>> sources_;  // in order of the first datagram
  std::map<std::string, Source *> by_key_;
  bool closed_set_ = false;                       // the configured sources only
  uint64_t refused_[static_cast<size_t>(Drop::kCount)] = {};
  std::string scratch_;                           // a last line given its newline
  bool write_failed_ = false;
};

}  // namespace brindle

#endif
