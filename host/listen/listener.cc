// listener.cc: the collector's foreground loop.
#include "host/listen/listener.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/listen/collector.h"
#include "host/platform/error_stream.h"
#include "host/report/report_output.h"
#include "host/report/terminal_text.h"

namespace brindle {

namespace {

constexpr int kReceiveBuffer = 8 * 1024 * 1024;
constexpr int64_t kFlushEvery = G_USEC_PER_SEC / 2;
constexpr int64_t kStatusEvery = 60 * G_USEC_PER_SEC;
// Datagrams read before the loop looks at the clock and the signals again.
constexpr int kBatch = 256;
// At the stop: at most this many datagrams still queued are read.
constexpr int kDrainLimit = 1 << 20;

// The write end of the self-pipe; the handler only writes one byte to it.
int stop_pipe_write = -1;

extern "C" void on_stop_signal(int) {
  int saved = errno;
  if (stop_pipe_write >= 0) {
    char byte = 1;
    ssize_t ignored = ::write(stop_pipe_write, &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

// SIGTERM and SIGINT write to a pipe that poll() watches; the previous
// handlers come back at destruction.
class StopSignals {
 public:
  bool install(std::string *error) {
    int fds[2];
    if (::pipe(fds) != 0) {
      int code = errno;
      *error = std::string("cannot make a pipe: ") + std::strerror(code);
      return false;
    }
    for (int fd : fds) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    read_fd_ = fds[0];
    stop_pipe_write = fds[1];
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, &old_term_);
    sigaction(SIGINT, &action, &old_int_);
    installed_ = true;
    return true;
  }
  ~StopSignals() {
    if (installed_) {
      sigaction(SIGTERM, &old_term_, nullptr);
      sigaction(SIGINT, &old_int_, nullptr);
    }
    if (stop_pipe_write >= 0) ::close(stop_pipe_write);
    stop_pipe_write = -1;
    if (read_fd_ >= 0) ::close(read_fd_);
  }
  int fd() const { return read_fd_; }

 private:
  int read_fd_ = -1;
  bool installed_ = false;
  struct sigaction old_term_ {};
  struct sigaction old_int_ {};
};

class Socket {
 public:
  ~Socket() {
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
    return true;
  }
  int fd() const { return fd_; }
  int buffer() const { return buffer_; }

 private:
  bool fail(const std::string &what, std::string *error) {
    int code = errno;
    *error = what + ": " + std::strerror(code);
    return false;
  }
  int fd_ = -1;
  int buffer_ = 0;
};

// Replaces OUT_DIR/status.json whole (a temporary file renamed into place),
// so a monitor never reads half of it.
bool write_status(const std::string &path, const std::string &text, std::string *error) {
  if (!replace_file(path, text, 0644, error)) {
    *error = "cannot write the status file: " + *error;
    return false;
  }
  return true;
}

// OUT_DIR comes from the command line and may hold any byte.
void report(const std::string &error) {
  report_error("%s", terminal_safe(error.c_str()).c_str());
}

// Reads queued datagrams into the collector, at most `limit`. Returns false
// when none was left.
bool receive_some(int fd, Collector *collector, std::vector<char> *buffer, int limit) {
  for (int i = 0; i < limit; i++) {
    sockaddr_storage from;
    socklen_t length = sizeof from;
    // MSG_TRUNC: the datagram's full size even when the buffer cut it.
    ssize_t size = ::recvfrom(fd, buffer->data(), buffer->size(), MSG_TRUNC,
                              reinterpret_cast<sockaddr *>(&from), &length);
    if (size < 0) {
      if (errno == EINTR) continue;
      return false;  // EAGAIN, or an error that the next poll reports again
    }
    Endpoint sender;
    if (!endpoint_from_socket(reinterpret_cast<sockaddr *>(&from), length, &sender)) continue;
    collector->receive(sender, buffer->data(), static_cast<size_t>(size), g_get_real_time());
  }
  return true;
}

}  // namespace

int run_listener(const ListenConfig &config) {
  std::string error;
  if (g_mkdir_with_parents(config.out_dir.c_str(), 0755) != 0) {
    int code = errno;
    report("cannot make the folder " + config.out_dir + ": " + std::strerror(code));
    return 1;
  }
  Socket socket;
  Endpoint bound;
  if (!socket.open(config.bind, &bound, &error)) {
    report(error);
    return 1;
  }
  std::string bind_text = endpoint_text(bound);
  CollectorConfig collector_config;
  collector_config.out_dir = config.out_dir;
  collector_config.secret = config.secret;
  collector_config.sources = config.sources;
  collector_config.on_error = report;
  Collector collector(collector_config);
  std::string status_path = config.out_dir + "/status.json";
  int64_t started = g_get_real_time();
  // The status file proves at the start that OUT_DIR takes files.
  if (!write_status(status_path, collector.status_json(bind_text, socket.buffer(), started, started),
                    &error)) {
    report(error);
    return 1;
  }
  StopSignals signals;
  if (!signals.install(&error)) {
    report(error);
    return 1;
  }
  g_printerr("brindle listen: receiving on %s (receive buffer %d bytes)\n", bind_text.c_str(),
             socket.buffer());

  std::vector<char> buffer(kMaxDatagram + 1);
  int64_t last_flush = g_get_monotonic_time();
  int64_t last_status = last_flush;
  bool stop = false;
  bool failed = false;
  while (!stop) {
    pollfd fds[2] = {{socket.fd(), POLLIN, 0}, {signals.fd(), POLLIN, 0}};
    int ready = ::poll(fds, 2, static_cast<int>(kFlushEvery / 1000));
    if (ready < 0 && errno != EINTR) {
      report_error("cannot wait for datagrams: %s", std::strerror(errno));
      failed = true;
      break;
    }
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) stop = true;
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR)) != 0) {
      receive_some(socket.fd(), &collector, &buffer, kBatch);
    }
    int64_t now = g_get_monotonic_time();
    if (now - last_flush >= kFlushEvery) {
      collector.flush();
      last_flush = now;
    }
    if (now - last_status >= kStatusEvery) {
      g_printerr("%s", collector.status_lines().c_str());
      if (!write_status(status_path,
                        collector.status_json(bind_text, socket.buffer(), started,
                                              g_get_real_time()),
                        &error)) {
        report(error);
      }
      last_status = now;
    }
  }
  // What arrived before the signal is still written.
  receive_some(socket.fd(), &collector, &buffer, kDrainLimit);
  bool closed = collector.close_all();
  g_printerr("%s", collector.status_lines().c_str());
  bool written = write_status(
      status_path, collector.status_json(bind_text, socket.buffer(), started, g_get_real_time()),
      &error);
  if (!written) report(error);
  return closed && written && !failed ? 0 : 1;
}

}  // namespace brindle
