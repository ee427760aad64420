// notify.h: the service manager's readiness protocol: one datagram per state
// ("READY=1", "WATCHDOG=1", ...) to the Unix socket named in NOTIFY_SOCKET
// (a path, or '@' and an abstract name).
#ifndef BRINDLE_HOST_LISTEN_NOTIFY_H
#define BRINDLE_HOST_LISTEN_NOTIFY_H

#include <cstdint>
#include <string>

namespace brindle {

class Notifier {
 public:
  Notifier() = default;
  ~Notifier();
  Notifier(const Notifier &) = delete;
  Notifier &operator=(const Notifier &) = delete;

  // Reads NOTIFY_SOCKET and WATCHDOG_USEC (with WATCHDOG_PID, when set, naming
  // this process). Returns false with the reason in *error when
  // NOTIFY_SOCKET names no usable socket; true with nothing to do when it is
  // unset.
  bool open(std::string *error);
  bool active() const { return fd_ >= 0; }
  // Sends `state`; false with the reason in *error.
  bool send(const std::string &state, std::string *error) const;
  // How often the manager wants WATCHDOG=1 at the latest; 0 when it does not.
  int64_t watchdog_us() const { return watchdog_us_; }

 private:
  int fd_ = -1;
  std::string address_;  // the sockaddr_un bytes
  int64_t watchdog_us_ = 0;
};

}  // namespace brindle

#endif
