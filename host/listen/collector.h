// collector.h: turns the datagrams and requests of many senders into one
// folder of log files each, and counts what it kept and dropped. No sockets
// here: the listener (listener.h) hands over each datagram with its sender,
// and the HTTP receiver (http_receiver.h) each request with its path.
#ifndef BRINDLE_HOST_LISTEN_COLLECTOR_H
#define BRINDLE_HOST_LISTEN_COLLECTOR_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/listen/datagram.h"
#include "host/listen/endpoint.h"
#include "host/listen/file_closer.h"
#include "host/listen/log_folder.h"

namespace brindle {

// At most this many sources hold a slot (a folder, its open file and its
// counters) at once; the lines of any further sender are dropped and
// counted.
constexpr size_t kMaxSources = 1000;
// A source without a line for this long gives its slot back (and its
// file's descriptor; its next line goes on in that file).
constexpr int64_t kIdleUs = 3600LL * 1000 * 1000;

// What the settings may change while the collector runs.
struct CollectorRules {
  std::string secret;                     // empty: no secret
  std::vector<NamedSource> sources;       // empty: every UDP sender, named by its address
  std::vector<std::string> http_sources;  // empty: every name a request gives
  uint32_t max_files_per_minute = 30;     // per source; 0: no limit
  // Source name -> the folder its files go to; any other source writes
  // into a folder of its name in out_dir.
  std::map<std::string, std::string> folders;
};

struct CollectorConfig {
  std::string out_dir;  // must exist; a folder per source goes here
  CollectorRules rules;
  size_t max_sources = kMaxSources;
  int64_t idle_us = kIdleUs;
  // Elapsed time in microseconds, a clock that does not step with the wall
  // clock (null: GLib's monotonic clock). The collector's own rules (the
  // idle hour, the retry after a failed write, max_files_per_minute) go by
  // it; the times passed to the calls below are wall-clock times and only
  // end up in the status.
  std::function<int64_t()> elapsed;
  // Told of each file that cannot be made or written (a path and the
  // system's reason); may be empty.
  std::function<void(const std::string &)> on_error;
  // Told the path of each file once it is finished; may be empty.
  std::function<void(const std::string &)> on_file_finished;
};

// One source as it stands, for those who watch the collector.
struct SourceView {
  std::string name;
  std::string folder;
  std::string open_file;     // empty: none open
  int64_t last_line_us = -1;  // none yet
  uint64_t lines_received = 0;
  uint64_t lines_lost = 0;   // could not be written
  uint64_t dropped[static_cast<size_t>(Drop::kCount)] = {};
};

// Why an HTTP request was refused; counted in status.json's "http".
enum class HttpRefusal {
  kNotFound,            // 404: the path is no source name, or not one listed
  kMethodNotAllowed,    // 405: not POST
  kTooLarge,            // 413: a body over kMaxHttpBody
  kWrongSecret,         // 401
  kMissingSecret,       // 401
  kTooManyConnections,  // the connection was closed at once
  kSlowHeaders,         // its request headers were not complete in time: closed
  kCrowdedOut,          // closed to make room for a connection from another address
  kNotWritten,          // 503: no slot, or the lines could not be written
  kCount
};

// What the socket side reports in the status beside the sources.
struct ListenerStatus {
  std::string bind;       // UDP ADDR:PORT, empty when off
  std::string http_bind;  // empty when off
  int receive_buffer = 0;
  uint64_t kernel_drops = 0;  // datagrams the system dropped before they were read
  int64_t started_us = 0;
  int64_t now_us = 0;
};

class Collector {
 public:
  explicit Collector(CollectorConfig config);
  ~Collector();

  // One datagram of `size` bytes from `from`, received at `now_us` (wall
  // clock, microseconds since 1970); `data` holds its first
  // min(size, kMaxDatagram) bytes.
  void receive(const Endpoint &from, const char *data, size_t size, int64_t now_us);
  // The same at `elapsed_us` on config.elapsed's clock, read by the caller
  // (once for a batch of datagrams).
  void receive(const Endpoint &from, const char *data, size_t size, int64_t now_us,
               int64_t elapsed_us);

  // The checks of a request for the path "/NAME" before its body is read:
  // 200 when it may go on; else 404 or 401, counted. `given` is the secret
  // the request carries, null when none.
  int admit_http(const std::string &name, const std::string *given);
  // A request refused by the HTTP side itself (405, 413, connections).
  void refuse_http(HttpRefusal reason);
  // The body of an admitted request for "/NAME": its lines are written to
  // the file (not synced) before this returns 200; 503 when the source
  // gets no slot or a line could not be written.
  int receive_http(const std::string &name, const char *body, size_t size, int64_t now_us);

  // Writes every folder's buffered lines.
  void flush(int64_t now_us);
  // Gives back the slots of the sources idle since config.idle_us, and
  // reports the files that could not be synced or closed meanwhile.
  void sweep(int64_t now_us);
  // New rules (a reloaded configuration): every source goes on in its file;
  // sources that the new rules name otherwise or no longer take lose their
  // slot and counters.
  void reconfigure(const CollectorRules &rules, int64_t now_us);
  // Writes, syncs and closes every open file. Returns false when a file
  // could not be written or closed since the start.
  bool close_all(int64_t now_us);

  // A line for each socket (UDP: the kernel's drops; HTTP: requests
  // written and refused), one per source, and one for the senders without
  // one when any of their datagrams was dropped: lines received, written and
  // lost, files, the time of the last line, drops by reason.
  std::string status_lines(const ListenerStatus &listener) const;
  // The same as a JSON document, with what the listener adds.
  std::string status_json(const ListenerStatus &listener) const;

  // Every source with a slot, in the order of their first lines.
  std::vector<SourceView> sources() const;
  // Datagrams and request lines of senders without a slot, by reason.
  const uint64_t *other_drops() const { return refused_; }

 private:
  struct Source {
    bool has_endpoint = false;  // a UDP sender
    Endpoint endpoint;
    bool configured = false;    // named by the rules
    std::string name;
    std::unique_ptr<LogFolder> folder;
    uint64_t lines_received = 0;
    uint64_t dropped[static_cast<size_t>(Drop::kCount)] = {};
    int64_t last_line_us = -1;  // none yet
    int64_t active_us = 0;      // the last line, or when the slot was taken (elapsed)
  };

  Source *add_source(const std::string &name);
  std::string folder_of(const std::string &name) const;
  void remove_source(Source *source);
  void apply_rules();
  void write_text(Source *source, const char *text, size_t length, int64_t now_us,
                  int64_t elapsed_us);
  int64_t elapsed_now() const;
  void note_error(const std::string &error);
  void take_closer_errors();

  CollectorConfig config_;
  std::set<std::string> http_names_;              // the listed ones
  FileCloser closer_;
  std::vector<std::unique_ptr<Source>> sources_;  // in order of the first line
  std::map<std::string, Source *> by_endpoint_;   // endpoint_key
  std::map<std::string, Source *> by_name_;
  // The file each folder without a slot goes on in when its source comes
  // back (it gave its slot back when idle, or the rules let it go).
  std::map<std::string, FileMark> resting_;
  uint64_t refused_[static_cast<size_t>(Drop::kCount)] = {};
  uint64_t http_requests_ = 0;
  uint64_t http_refused_[static_cast<size_t>(HttpRefusal::kCount)] = {};
  std::string scratch_;                           // a last line given its newline
  bool write_failed_ = false;
};

}  // namespace brindle

#endif
