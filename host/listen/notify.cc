// notify.cc: readiness and watchdog datagrams to the service manager.
#include "host/listen/notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace brindle {

namespace {

// A decimal number of at most 18 digits; false for anything else.
bool read_number(const char *text, int64_t *out) {
  // Eighteen digits is the most that surely fits: 999999999999999999 is below the int64_t maximum
  // of about 9.2e18, so the multiplication below cannot overflow. Signs and spaces are refused
  // too, and *out is written only on success.
  if (text == nullptr || *text == '\0' || std::strlen(text) > 18) return false;
  int64_t value = 0;
  for (const char *c = text; *c != '\0'; c++) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
  }
  *out = value;
  return true;
}

}  // namespace

Notifier::~Notifier() {
  if (fd_ >= 0) ::close(fd_);
}

bool Notifier::open(std::string *error) {
  const char *path = std::getenv("NOTIFY_SOCKET");
  // Returning here also skips WATCHDOG_USEC, so watchdog_us() stays 0 when there is no socket to
  // send to.
  if (path == nullptr || *path == '\0') return true;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  size_t length = std::strlen(path);
  // A length equal to sun_path is refused as well, which leaves room for the zero byte that ends a
  // path.
  if ((path[0] != '/' && path[0] != '@') || length >= sizeof address.sun_path) {
    *error = "NOTIFY_SOCKET is neither an absolute path nor an abstract name";
    return false;
  }
  std::memcpy(address.sun_path, path, length);
  if (path[0] == '@') address.sun_path[0] = '\0';
  // The kernel takes an abstract name by its exact length, so its size has no ending zero byte,
  // while a path's has one: "@ab" counts 3 bytes after the offset, "/ab" counts 4.
  address_.assign(reinterpret_cast<const char *>(&address),
                  offsetof(sockaddr_un, sun_path) + length + (path[0] == '@' ? 0 : 1));
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    // errno is saved first, because building the string may change it.
    int code = errno;
    *error = std::string("cannot make a socket for NOTIFY_SOCKET: ") + std::strerror(code);
    return false;
  }
  int64_t usec = 0;
  int64_t pid = 0;
  const char *for_pid = std::getenv("WATCHDOG_PID");
  // A WATCHDOG_PID that is malformed or names another process leaves the interval at 0; open still
  // succeeds.
  if (read_number(std::getenv("WATCHDOG_USEC"), &usec) && usec > 0 &&
      (for_pid == nullptr || (read_number(for_pid, &pid) && pid == ::getpid()))) {
    watchdog_us_ = usec;
  }
  return true;
}

bool Notifier::send(const std::string &state, std::string *error) const {
  // Without a socket, sending counts as success, so callers need not ask active() first.
  if (fd_ < 0) return true;
  // Never waits: a manager that does not read its socket stops no loop.
  ssize_t sent = ::sendto(fd_, state.data(), state.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                          reinterpret_cast<const sockaddr *>(address_.data()),
                          static_cast<socklen_t>(address_.size()));
  if (sent < 0) {
    int code = errno;
    *error = std::string("cannot notify the service manager: ") + std::strerror(code);
    return false;
  }
  return true;
}

}  // namespace brindle
