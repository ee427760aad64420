// collector_service.h: the collector on the GLib main loop: its UDP socket,
// its HTTP receiver, the timers that flush the files and write the status,
// and the orderly end. `brindle listen` runs it alone; `brindle serve`
// beside the site it keeps current.
#ifndef BRINDLE_HOST_LISTEN_COLLECTOR_SERVICE_H
#define BRINDLE_HOST_LISTEN_COLLECTOR_SERVICE_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/listen/collector.h"
#include "host/listen/endpoint.h"

namespace brindle {

class HttpReceiver;
class UdpSocket;

struct CollectorServiceConfig {
  bool udp = true;  // receive datagrams on `bind`
  Endpoint bind;
  bool http = false;  // receive requests on `http_bind`
  Endpoint http_bind;
  std::string out_dir;      // made when missing; sources without a folder go here
  std::string status_path;  // empty: OUT_DIR/status.json
  CollectorRules rules;
  // Told of each file once it is finished; may be empty.
  std::function<void(const std::string &)> on_file_finished;
  // Further members of status.json ("\"site\":{...}"); may be empty.
  std::function<std::string()> status_members;
};

class CollectorService {
 public:
  CollectorService();
  ~CollectorService();
  CollectorService(const CollectorService &) = delete;
  CollectorService &operator=(const CollectorService &) = delete;

  // Makes OUT_DIR, binds the sockets, writes the status file and adds the
  // socket and timers to the thread's default main context. False with
  // the reason in *error.
  bool start(const CollectorServiceConfig &config, std::string *error);
  // Takes what is already queued, closes every file, writes the status a
  // last time and prints the status lines. False when a file or the status
  // could not be written since the start (each failure already reported).
  bool finish();

  // New rules: they apply, every source going on in its file; writes the
  // status.
  void reconfigure(const CollectorRules &rules);
  const CollectorRules &rules() const { return rules_; }

  // The addresses bound, "ADDR:PORT", empty when off.
  const std::string &bind_text() const { return bind_text_; }
  const std::string &http_text() const { return http_text_; }
  int receive_buffer() const;
  uint64_t kernel_drops() const;
  Collector *collector() { return collector_.get(); }
  ListenerStatus listener_status() const;
  // Writes the status file now; false with the reason in *error.
  bool write_status(std::string *error) const;

  // For the main loop's callbacks.
  void on_datagrams();
  void on_flush();
  void on_status();

 private:
  CollectorServiceConfig config_;
  CollectorRules rules_;
  std::unique_ptr<UdpSocket> udp_;
  std::unique_ptr<Collector> collector_;
  std::unique_ptr<HttpReceiver> http_;
  std::string bind_text_, http_text_, status_path_;
  int64_t started_ = 0;
  int status_writes_ = 0;
  std::vector<unsigned> sources_;
};

}  // namespace brindle

#endif
