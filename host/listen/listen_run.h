// listen_run.h: test helpers for `brindle listen` end to end on loopback:
// the collector as a child process, UDP senders, a plain HTTP client, and
// reading back status.json and the folders.
#ifndef BRINDLE_HOST_LISTEN_LISTEN_RUN_H
#define BRINDLE_HOST_LISTEN_LISTEN_RUN_H

#include <glib.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace listen_run {

// Inline, so tables of cases in the tests' files are made after them.
inline const std::string kHeader = "\xFF\xFF\xFF\xFF";
inline const std::string kStart =
    "L 11/03/2025 - 19:30:00: Log file started (file \"logs/L1.log\") (game \"brindle\")\n";
inline const std::string kLine = "L 11/03/2025 - 19:30:01: World triggered \"Round_Start\"\n";
inline const std::string kOther = "L 11/03/2025 - 19:30:02: World triggered \"Round_End\"\n";

// Waits until the files of `folder` hold `expected` bytes (written lines
// reach the disk within a second while the collector runs). Every file seen
// on the way must end with a whole line.
void wait_for_bytes(const std::string &folder, size_t expected);
// Calls `done` every 50 ms until it is true or `seconds` have passed;
// returns its last answer.
bool wait_until(const std::function<bool()> &done, double seconds = 30);

// A UDP socket on 127.0.0.1 with a port the system chose.
class Sender {
 public:
  Sender();
  ~Sender();
  Sender(const Sender &) = delete;
  Sender &operator=(const Sender &) = delete;

  // True when the system took the datagram.
  bool send(int to, const std::string &datagram) const;
  // "127.0.0.1:PORT" and the folder it gets without a configured name.
  std::string address() const { return "127.0.0.1:" + std::to_string(port); }
  std::string folder() const { return "127.0.0.1_" + std::to_string(port); }

  int port = 0;

 private:
  int fd_ = -1;
};

// `brindle listen` running in the background, in the source folder, with
// `env` added to its environment and, unless 0, `descriptor_limit` as its
// limit of file descriptors (soft and hard). The start reads its standard error up to
// the lines that name the ports bound (UDP unless "--bind none" is given,
// HTTP when "--http" is).
class Listener {
 public:
  explicit Listener(const std::vector<std::string> &args,
                    const std::vector<std::string> &env = {}, unsigned descriptor_limit = 0);
  ~Listener();

  void signal(int number) const;
  GPid pid() const { return pid_; }
  // Reads standard error (into `err`) until a line holding `text` came, at
  // most `seconds`; false when none did.
  bool wait_for_line(const std::string &text, double seconds = 30);
  // Reads into `err` the lines of standard error written so far.
  void read_available();
  // SIGTERM; returns the exit status once standard error is read to its end.
  int stop();

  std::string bound;  // the UDP address it receives on
  int port = 0;
  int http_port = 0;
  std::string err;

 private:
  GPid pid_ = 0;
  FILE *err_ = nullptr;
};

// One HTTP/1.1 request to 127.0.0.1:port ("Connection: close"); the status
// of the reply, or 0 when none came. `headers` are whole lines without CRLF.
int http_request(int port, const std::string &method, const std::string &target,
                 const std::string &body, const std::vector<std::string> &headers = {});

// status.json of `out_dir`, flattened (json_check).
std::string flat_status(const std::string &out_dir);
// "sources[N]" of the source `name` in flattened status.json.
std::string source_path(const std::string &flat, const std::string &name);
// The number at `path` ("sources[0].lines_written") in flattened JSON; -1
// when it is not there.
long long number_at(const std::string &flat, const std::string &path);

}  // namespace listen_run

#endif
