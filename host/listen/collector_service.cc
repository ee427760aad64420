// collector_service.cc: the collector's sockets and timers on the main loop.
#include "host/listen/collector_service.h"

#include <glib-unix.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/listen/descriptor_budget.h"
#include "host/listen/http_receiver.h"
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

gboolean datagrams_ready(gint, GIOCondition, gpointer data) {
  static_cast<CollectorService *>(data)->on_datagrams();
  return G_SOURCE_CONTINUE;
}

gboolean flush_due(gpointer data) {
  static_cast<CollectorService *>(data)->on_flush();
  return G_SOURCE_CONTINUE;
}

gboolean status_due(gpointer data) {
  static_cast<CollectorService *>(data)->on_status();
  return G_SOURCE_CONTINUE;
}

}  // namespace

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
      int64_t elapsed = g_get_monotonic_time();  // the collector's own clock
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
        collector->receive(sender, data, size, now, elapsed);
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

CollectorService::CollectorService() = default;

CollectorService::~CollectorService() {
  for (guint id : sources_) g_source_remove(id);
}

int CollectorService::receive_buffer() const { return udp_ ? udp_->buffer() : 0; }

uint64_t CollectorService::kernel_drops() const { return udp_ ? udp_->drops() : 0; }

ListenerStatus CollectorService::listener_status() const {
  ListenerStatus status;
  status.bind = bind_text_;
  status.http_bind = http_text_;
  status.receive_buffer = receive_buffer();
  status.kernel_drops = kernel_drops();
  status.started_us = started_;
  status.now_us = g_get_real_time();
  return status;
}

bool CollectorService::write_status(std::string *error) const {
  std::string text = collector_->status_json(listener_status());
  if (config_.status_members) {
    std::string more = config_.status_members();
    size_t end = text.rfind('}');
    if (!more.empty() && end != std::string::npos) text.insert(end, "," + more);
  }
  // Replaced whole (a temporary file renamed into place), so a monitor
  // never reads half of it.
  if (!replace_file(status_path_, text, 0644, error)) {
    *error = "cannot write the status file: " + *error;
    return false;
  }
  return true;
}

bool CollectorService::start(const CollectorServiceConfig &config, std::string *error) {
  config_ = config;
  rules_ = config.rules;
  if (g_mkdir_with_parents(config.out_dir.c_str(), 0755) != 0) {
    int code = errno;
    *error = "cannot make the folder " + config.out_dir + ": " + std::strerror(code);
    return false;
  }
  Endpoint bound;
  if (config.udp) {
    udp_ = std::make_unique<UdpSocket>();
    if (!udp_->open(config.bind, &bound, error)) return false;
    bind_text_ = endpoint_text(bound);
  }
  // Every source holds its file open: sources and connections together
  // stay within the descriptors the process may have.
  DescriptorBudget budget = plan_descriptors(kMaxSources, config.http ? kMaxConnections : 0);
  if (budget.sources < kMaxSources || (config.http && budget.connections < kMaxConnections)) {
    g_printerr("brindle listen: at most %zu sources and %d connections (file descriptor limit "
               "%llu)\n",
               budget.sources, config.http ? budget.connections : 0,
               static_cast<unsigned long long>(budget.limit));
  }
  CollectorConfig collector_config;
  collector_config.out_dir = config.out_dir;
  collector_config.rules = config.rules;
  collector_config.max_sources = budget.sources;
  collector_config.on_error = report;
  collector_config.on_file_finished = config.on_file_finished;
  collector_ = std::make_unique<Collector>(collector_config);
  http_ = std::make_unique<HttpReceiver>(collector_.get(), budget.connections);
  Endpoint http_bound;
  if (config.http) {
    if (!http_->start(config.http_bind, &http_bound, error)) return false;
    http_text_ = endpoint_text(http_bound);
  }
  status_path_ = config.status_path.empty() ? config.out_dir + "/status.json" : config.status_path;
  started_ = g_get_real_time();
  // The status file proves at the start that OUT_DIR takes files.
  if (!write_status(error)) return false;
  if (config.udp) {
    sources_.push_back(g_unix_fd_add(udp_->fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_ERR),
                                     datagrams_ready, this));
  }
  sources_.push_back(g_timeout_add(kFlushEveryMs, flush_due, this));
  sources_.push_back(g_timeout_add(kStatusEveryMs, status_due, this));
  return true;
}

void CollectorService::on_datagrams() { udp_->receive(collector_.get(), kBatch); }

void CollectorService::on_flush() { collector_->flush(g_get_real_time()); }

void CollectorService::on_status() {
  collector_->sweep(g_get_real_time());
  if (++status_writes_ % kStatusLinesEvery == 0) {
    g_printerr("%s", collector_->status_lines(listener_status()).c_str());
  }
  std::string error;
  if (!write_status(&error)) report(error);
}

void CollectorService::reconfigure(const CollectorRules &rules) {
  rules_ = rules;
  collector_->reconfigure(rules, g_get_real_time());
  std::string error;
  if (!write_status(&error)) report(error);
}

bool CollectorService::finish() {
  for (guint id : sources_) g_source_remove(id);
  sources_.clear();
  // What arrived before the signal is still written.
  if (udp_) udp_->receive(collector_.get(), kDrainLimit);
  http_->stop();
  bool closed = collector_->close_all(g_get_real_time());
  g_printerr("%s", collector_->status_lines(listener_status()).c_str());
  std::string error;
  bool written = write_status(&error);
  if (!written) report(error);
  return closed && written;
}

}  // namespace brindle
