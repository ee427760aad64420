// listener.cc: the collector's foreground loop.
#include "host/listen/listener.h"

#include <glib-unix.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/listen/http_receiver.h"
#include "host/listen/notify.h"
#include "host/platform/error_stream.h"
#include "host/report/report_output.h"
#include "host/text/terminal_text.h"

namespace brindle {

namespace {

constexpr int kReceiveBuffer = 8 * 1024 * 1024;
constexpr guint kFlushEveryMs = 500;
constexpr guint kStatusEveryMs = 10 * 1000;
constexpr int kStatusLinesEvery = 6;  // status writes: once a minute
// Datagrams read at once, and before the loop looks at its other sources.
constexpr int kMessages = 32;
// Each datagram lands in a small slot, close to the others so that a batch
// stays in the cache, and only what does not fit in an overflow area of its
// own; a log line's datagram fits the slot.
constexpr size_t kSlot = 2048;
constexpr size_t kOverflow = kMaxDatagram + 1 - kSlot;
constexpr int kBatch = 256;
// At the stop: at most this many datagrams still queued are read.
constexpr int kDrainLimit = 1 << 20;

// OUT_DIR comes from the command line and may hold any byte.
void report(const std::string &error) {
  report_error("%s", terminal_safe(error.c_str()).c_str());
}

class UdpSocket {
 public:
  UdpSocket()
      : slots_(static_cast<size_t>(kMessages) * kSlot),
        overflow_(static_cast<size_t>(kMessages) * kOverflow),
        whole_(kMaxDatagram + 1) {}
  ~UdpSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Binds a non-blocking UDP socket with the largest receive buffer the
  // system grants up to kReceiveBuffer; *bound is the address bound.
  bool open(const Endpoint &endpoint, Endpoint *bound, std::string *error) {
    std::string where = endpoint_text(endpoint);
    fd_ = ::socket(endpoint.family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return fail("cannot make a UDP socket for " + where, error);
    int off = 0;
    if (endpoint.family == AF_INET6) {
      // [::] also takes the IPv4 senders.
      ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    int size = kReceiveBuffer;
#ifdef SO_RCVBUFFORCE
    // Beyond the system's limit (net.core.rmem_max) only with the privilege.
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
#endif
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    socklen_t size_length = sizeof buffer_;
    if (::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer_, &size_length) != 0) buffer_ = 0;
#ifdef __linux__
    buffer_ /= 2;  // Linux reports twice the size granted, the rest for its bookkeeping
#endif
    // The datagrams the socket dropped: its counter is read when the status
    // is written; where the system does not give it, each datagram carries
    // it (at a cost per datagram).
    if (!read_drop_counter(nullptr)) {
      int on = 1;
      ::setsockopt(fd_, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
    }
    sockaddr_storage address;
    socklen_t length = endpoint_to_socket(endpoint, &address);
    if (::bind(fd_, reinterpret_cast<sockaddr *>(&address), length) != 0) {
      return fail("cannot receive on " + where, error);
    }
    length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        !endpoint_from_socket(reinterpret_cast<sockaddr *>(&address), length, bound)) {
      *bound = endpoint;
    }
    for (size_t i = 0; i < static_cast<size_t>(kMessages); i++) {
      iov_[i][0].iov_base = slots_.data() + i * kSlot;
      iov_[i][0].iov_len = kSlot;
      iov_[i][1].iov_base = overflow_.data() + i * kOverflow;
      iov_[i][1].iov_len = kOverflow;
    }
    return true;
  }

  // Reads queued datagrams into the collector, at most `limit`. Returns
  // false when none was left.
  bool receive(Collector *collector, int limit) {
    while (limit > 0) {
      int want = limit < kMessages ? limit : kMessages;
      for (int i = 0; i < want; i++) {
        msghdr &header = messages_[i].msg_hdr;
        header = msghdr{};
        header.msg_name = &from_[i];
        header.msg_namelen = sizeof from_[i];
        header.msg_iov = iov_[i];
        header.msg_iovlen = 2;
        header.msg_control = control_[i];
        header.msg_controllen = sizeof control_[i];
      }
      // MSG_TRUNC: each datagram's full size even when its buffer cut it.
      int got = ::recvmmsg(fd_, messages_, static_cast<unsigned>(want), MSG_DONTWAIT | MSG_TRUNC,
                           nullptr);
      if (got < 0) {
        if (errno == EINTR) continue;
        return false;  // EAGAIN, or an error that the next wait reports again
      }
      int64_t now = g_get_real_time();
      for (int i = 0; i < got; i++) {
        const msghdr &header = messages_[i].msg_hdr;
        note_drops(header);
        Endpoint sender;
        if (!endpoint_from_socket(reinterpret_cast<const sockaddr *>(&from_[i]),
                                  header.msg_namelen, &sender)) {
          continue;
        }
        size_t size = messages_[i].msg_len;
        const char *data = static_cast<const char *>(iov_[i][0].iov_base);
        if (size > kSlot) {
          // The two parts made one; beyond the buffer the size alone counts.
          size_t kept = size < whole_.size() ? size : whole_.size();
          std::memcpy(whole_.data(), data, kSlot);
          std::memcpy(whole_.data() + kSlot, iov_[i][1].iov_base, kept - kSlot);
          data = whole_.data();
        }
        collector->receive(sender, data, size, now);
      }
      limit -= got;
      if (got < want) return false;
    }
    return true;
  }

  // The datagrams the system dropped since the start.
  uint64_t drops() const {
    uint32_t count = 0;
    if (!read_drop_counter(&count)) return drops_;
    return drops_ + static_cast<uint32_t>(count - last_drop_count_);
  }

  int fd() const { return fd_; }
  int buffer() const { return buffer_; }

 private:
  // The socket's drop counter as it is now; false where the system does
  // not tell.
  bool read_drop_counter(uint32_t *count) const {
#ifdef SO_MEMINFO
    uint32_t info[16] = {};  // SK_MEMINFO_VARS is 9 or more; drops are the 9th
    socklen_t length = sizeof info;
    if (::getsockopt(fd_, SOL_SOCKET, SO_MEMINFO, info, &length) == 0 &&
        length >= 9 * sizeof(uint32_t)) {
      if (count != nullptr) *count = info[8];
      return true;
    }
#endif
    (void)count;
    return false;
  }
  // The counter is 32 bits and wraps; the total is kept in 64.
  void note_drops(const msghdr &header) {
    for (cmsghdr *c = CMSG_FIRSTHDR(&header); c != nullptr;
         c = CMSG_NXTHDR(const_cast<msghdr *>(&header), c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL &&
          c->cmsg_len >= CMSG_LEN(sizeof(uint32_t))) {
        uint32_t count = 0;
        std::memcpy(&count, CMSG_DATA(c), sizeof count);
        drops_ += static_cast<uint32_t>(count - last_drop_count_);
        last_drop_count_ = count;
      }
    }
  }
  bool fail(const std::string &what, std::string *error) {
    int code = errno;
    *error = what + ": " + std::strerror(code);
    return false;
  }

  int fd_ = -1;
  int buffer_ = 0;
  std::vector<char> slots_;
  std::vector<char> overflow_;
  std::vector<char> whole_;  // a datagram larger than its slot, in one piece
  mmsghdr messages_[kMessages]{};
  iovec iov_[kMessages][2]{};
  sockaddr_storage from_[kMessages]{};
  alignas(cmsghdr) char control_[kMessages][CMSG_SPACE(sizeof(uint32_t))]{};
  uint64_t drops_ = 0;
  uint32_t last_drop_count_ = 0;
};

// Everything the loop's callbacks share.
struct Loop {
  const ListenConfig *config = nullptr;
  GMainLoop *main = nullptr;
  UdpSocket *udp = nullptr;
  Collector *collector = nullptr;
  Notifier *notifier = nullptr;
  CollectorRules collector_rules;  // in force
  std::string bind_text;
  std::string http_text;
  std::string status_path;
  int64_t started = 0;
  int status_writes = 0;
};

ListenerStatus listener_status(const Loop &loop) {
  ListenerStatus status;
  status.bind = loop.bind_text;
  status.http_bind = loop.http_text;
  if (loop.udp != nullptr) {
    status.receive_buffer = loop.udp->buffer();
    status.kernel_drops = loop.udp->drops();
  }
  status.started_us = loop.started;
  status.now_us = g_get_real_time();
  return status;
}

// Replaces OUT_DIR/status.json whole (a temporary file renamed into place),
// so a monitor never reads half of it.
bool write_status(const Loop &loop, std::string *error) {
  if (!replace_file(loop.status_path, loop.collector->status_json(listener_status(loop)), 0644,
                    error)) {
    *error = "cannot write the status file: " + *error;
    return false;
  }
  return true;
}

void tell_manager(const Loop &loop, const std::string &state) {
  std::string error;
  if (!loop.notifier->send(state, &error)) report(error);
}

gboolean on_datagrams(gint, GIOCondition, gpointer data) {
  Loop *loop = static_cast<Loop *>(data);
  loop->udp->receive(loop->collector, kBatch);
  return G_SOURCE_CONTINUE;
}

gboolean on_flush(gpointer data) {
  static_cast<Loop *>(data)->collector->flush(g_get_real_time());
  return G_SOURCE_CONTINUE;
}

gboolean on_status(gpointer data) {
  Loop *loop = static_cast<Loop *>(data);
  loop->collector->sweep(g_get_real_time());
  if (++loop->status_writes % kStatusLinesEvery == 0) {
    g_printerr("%s", loop->collector->status_lines(listener_status(*loop)).c_str());
  }
  std::string error;
  if (!write_status(*loop, &error)) report(error);
  return G_SOURCE_CONTINUE;
}

gboolean on_watchdog(gpointer data) {
  tell_manager(*static_cast<Loop *>(data), "WATCHDOG=1");
  return G_SOURCE_CONTINUE;
}

gboolean on_stop(gpointer data) {
  Loop *loop = static_cast<Loop *>(data);
  tell_manager(*loop, "STOPPING=1");
  g_main_loop_quit(loop->main);
  return G_SOURCE_CONTINUE;
}

gboolean on_reload(gpointer data) {
  Loop *loop = static_cast<Loop *>(data);
  tell_manager(*loop, "RELOADING=1");
  CollectorRules rules = loop->config->rules;
  std::string error;
  bool read = true;
  if (loop->config->reload) read = loop->config->reload(&rules, &error);
  if (!read) {
    report("the configuration was not reloaded: " + error);
    loop->collector->reconfigure(loop->collector_rules, g_get_real_time());
  } else {
    loop->collector_rules = rules;
    loop->collector->reconfigure(rules, g_get_real_time());
    g_printerr("brindle listen: configuration reloaded; every file begins anew\n");
  }
  if (!write_status(*loop, &error)) report(error);
  tell_manager(*loop, "READY=1");
  return G_SOURCE_CONTINUE;
}

}  // namespace

int run_listener(const ListenConfig &config) {
  std::string error;
  if (g_mkdir_with_parents(config.out_dir.c_str(), 0755) != 0) {
    int code = errno;
    report("cannot make the folder " + config.out_dir + ": " + std::strerror(code));
    return 1;
  }
  Notifier notifier;
  if (!notifier.open(&error)) {
    report(error);
    return 1;
  }
  Loop loop;
  loop.config = &config;
  loop.notifier = &notifier;
  loop.collector_rules = config.rules;
  UdpSocket udp;
  Endpoint bound;
  if (config.udp) {
    if (!udp.open(config.bind, &bound, &error)) {
      report(error);
      return 1;
    }
    loop.udp = &udp;
    loop.bind_text = endpoint_text(bound);
  }
  CollectorConfig collector_config;
  collector_config.out_dir = config.out_dir;
  collector_config.rules = config.rules;
  collector_config.on_error = report;
  Collector collector(collector_config);
  loop.collector = &collector;
  HttpReceiver http(&collector);
  Endpoint http_bound;
  if (config.http) {
    if (!http.start(config.http_bind, &http_bound, &error)) {
      report(error);
      return 1;
    }
    loop.http_text = endpoint_text(http_bound);
  }
  loop.status_path = config.out_dir + "/status.json";
  loop.started = g_get_real_time();
  // The status file proves at the start that OUT_DIR takes files.
  if (!write_status(loop, &error)) {
    report(error);
    return 1;
  }

  loop.main = g_main_loop_new(nullptr, FALSE);
  std::vector<guint> sources;
  if (config.udp) {
    sources.push_back(g_unix_fd_add(udp.fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_ERR),
                                    on_datagrams, &loop));
  }
  sources.push_back(g_timeout_add(kFlushEveryMs, on_flush, &loop));
  sources.push_back(g_timeout_add(kStatusEveryMs, on_status, &loop));
  if (notifier.watchdog_us() > 0) {
    guint every = static_cast<guint>(notifier.watchdog_us() / 2 / 1000);
    sources.push_back(g_timeout_add(every > 0 ? every : 1, on_watchdog, &loop));
  }
  sources.push_back(g_unix_signal_add(SIGTERM, on_stop, &loop));
  sources.push_back(g_unix_signal_add(SIGINT, on_stop, &loop));
  sources.push_back(g_unix_signal_add(SIGHUP, on_reload, &loop));

  if (config.udp) {
    g_printerr("brindle listen: receiving on %s (receive buffer %d bytes)\n",
               loop.bind_text.c_str(), udp.buffer());
  }
  if (config.http) g_printerr("brindle listen: receiving HTTP on %s\n", loop.http_text.c_str());
  tell_manager(loop, "READY=1\nSTATUS=receiving");

  g_main_loop_run(loop.main);

  for (guint id : sources) g_source_remove(id);
  g_main_loop_unref(loop.main);
  // What arrived before the signal is still written.
  if (config.udp) udp.receive(&collector, kDrainLimit);
  http.stop();
  bool closed = collector.close_all(g_get_real_time());
  g_printerr("%s", collector.status_lines(listener_status(loop)).c_str());
  bool written = write_status(loop, &error);
  if (!written) report(error);
  return closed && written ? 0 : 1;
}

}  // namespace brindle
