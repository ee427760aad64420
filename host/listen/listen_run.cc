// listen_run.cc: running `brindle listen` and talking to it in tests.
#include "host/listen/listen_run.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "host/listen/test_folder.h"
#include "host/report/json_check.h"

namespace listen_run {

// Runs the collector as a child process, feeds it datagrams and HTTP requests over loopback, and
// reads back what it wrote so that a test can check it. A Listener's constructor returns once the
// child's standard error has named the ports, which are then the targets for Sender::send and
// http_request. Standard error read along the way gathers in err, and stop() drains the rest
// before it reaps the child. Files are polled until they hold enough, and status.json is flattened
// to "path = value" lines that source_path and number_at search.
bool wait_until(const std::function<bool()> &done, double seconds) {
  auto end = std::chrono::steady_clock::now() +
             std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  for (;;) {
    if (done()) return true;
    // Checked only after done() said no, so done() runs at least once even with 0 seconds, and
    // once more after the last sleep.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void wait_for_bytes(const std::string &folder, size_t expected) {
  size_t total = 0;
  wait_until([&] {
    // Each poll reads every file again from its beginning, so the sum must start over too.
    total = 0;
    for (const std::string &text : test_folder::texts(folder)) {
      EXPECT_TRUE(text.empty() || text.back() == '\n') << folder << ": a part of a line";
      total += text.size();
    }
    // Too many bytes also end the wait, so a line written twice fails the exact comparison below
    // at once instead of after the full timeout.
    return total >= expected;
  });
  EXPECT_EQ(total, expected) << folder;
}

Sender::Sender() {
  fd_ = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still 0 here, so bind() lets the system choose one and getsockname() reads it
  // back. After a failure port stays 0 and the destructor closes whatever was opened.
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
    ADD_FAILURE() << "no UDP socket on loopback: " << std::strerror(errno);
    return;
  }
  port = ntohs(address.sin_port);
}

Sender::~Sender() {
  if (fd_ >= 0) close(fd_);
}

bool Sender::send(int to, const std::string &datagram) const {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(to));
  // Goes out from the socket bound in the constructor, so the receiver sees address() as its
  // source. An empty datagram returns 0 and counts as sent.
  return sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&address),
                sizeof address) >= 0;
}

namespace {

// In the child, before brindle starts: its descriptor limit, soft and hard.
void limit_descriptors(gpointer data) {
  // The limit travels as the pointer's own value, not as an address, so nothing has to outlive the
  // spawn.
  rlim_t limit = static_cast<rlim_t>(reinterpret_cast<uintptr_t>(data));
  if (limit == 0) return;
  rlimit both{limit, limit};
  setrlimit(RLIMIT_NOFILE, &both);
}

}  // namespace

Listener::Listener(const std::vector<std::string> &args, const std::vector<std::string> &env,
                   unsigned descriptor_limit) {
  std::vector<const char *> argv = {BRINDLE_PLUGIN_DIR "/brindle"};
  // These two flags say which port lines the constructor still has to wait for; waiting for one
  // that is never printed would block until the child exits.
  bool want_udp = true;
  bool want_http = false;
  for (size_t i = 0; i < args.size(); i++) {
    argv.push_back(args[i].c_str());
    if (args[i] == "--bind" && i + 1 < args.size() && args[i + 1] == "none") want_udp = false;
    if (args[i] == "--http") want_http = true;
  }
  argv.push_back(nullptr);
  gchar **environment = g_get_environ();
  for (const std::string &item : env) {
    // Splits at the first '=', so "A=b=c" sets A to "b=c"; an inherited variable of that name is
    // replaced.
    size_t equals = item.find('=');
    environment = g_environ_setenv(environment, item.substr(0, equals).c_str(),
                                   item.substr(equals + 1).c_str(), TRUE);
  }
  gint err_fd = -1;
  // G_SPAWN_DO_NOT_REAP_CHILD leaves the child to the waitpid() in stop(), which needs it to get
  // the exit status.
  gboolean started = g_spawn_async_with_pipes(
      BRINDLE_SOURCE_DIR, const_cast<gchar **>(argv.data()), environment,
      G_SPAWN_DO_NOT_REAP_CHILD, limit_descriptors,
      reinterpret_cast<gpointer>(static_cast<uintptr_t>(descriptor_limit)), &pid_, nullptr, nullptr,
      &err_fd, nullptr);
  g_strfreev(environment);
  if (!started) {
    ADD_FAILURE() << "cannot start brindle listen";
    return;
  }
  err_ = fdopen(err_fd, "r");
  // Unbuffered, so that poll() on the descriptor tells whether a line waits.
  if (err_ != nullptr) setvbuf(err_, nullptr, _IONBF, 0);
  // "brindle listen: receiving on ADDR:PORT (...)" and "brindle listen:
  // receiving HTTP on ADDR:PORT"; none when it failed.
  const std::string udp_mark = "brindle listen: receiving on ";
  const std::string http_mark = "brindle listen: receiving HTTP on ";
  char line[4096];
  // Ends when each expected port is known, or at end of file when the child exits early; the lines
  // read so far are then in err for the test to show.
  while ((want_udp || want_http) && err_ != nullptr &&
         std::fgets(line, sizeof line, err_) != nullptr) {
    err += line;
    std::string text = line;
    if (text.rfind(udp_mark, 0) == 0) {
      bound = text.substr(udp_mark.size(), text.find(" (") - udp_mark.size());
      port = std::atoi(bound.c_str() + bound.rfind(':') + 1);
      want_udp = false;
    } else if (text.rfind(http_mark, 0) == 0) {
      http_port = std::atoi(text.c_str() + text.rfind(':') + 1);
      want_http = false;
    }
  }
}

Listener::~Listener() {
  // stop() sets pid_ to 0, so a child the test has already stopped is not stopped twice.
  if (pid_ > 0) stop();
}

void Listener::signal(int number) const {
  // kill() with pid 0 would signal the test's own process group.
  if (pid_ > 0) kill(pid_, number);
}

bool Listener::wait_for_line(const std::string &text, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // Only text arriving from here on counts, so an earlier line with the same words does not
  // satisfy a second wait.
  size_t from = err.size();
  char line[4096];
  while (err_ != nullptr && std::chrono::steady_clock::now() < end) {
    pollfd ready{fileno(err_), POLLIN, 0};
    // The short timeout brings the loop back to its deadline while the child is silent.
    if (poll(&ready, 1, 50) <= 0) continue;
    if (std::fgets(line, sizeof line, err_) == nullptr) return false;
    err += line;
    if (err.find(text, from) != std::string::npos) return true;
  }
  return false;
}

void Listener::read_available() {
  char line[4096];
  pollfd ready{err_ != nullptr ? fileno(err_) : -1, POLLIN, 0};
  // A zero timeout makes this return when nothing waits. POLLIN is tested because a closed pipe
  // can report a hang-up alone.
  while (err_ != nullptr && poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0 &&
         std::fgets(line, sizeof line, err_) != nullptr) {
    err += line;
  }
}

int Listener::stop() {
  kill(pid_, SIGCONT);  // in case a test left it stopped
  kill(pid_, SIGTERM);
  char chunk[4096];
  size_t got = 0;
  // Read to the end before waitpid(): a child blocked on a full pipe could not exit, and both
  // sides would wait forever.
  while (err_ != nullptr && (got = std::fread(chunk, 1, sizeof chunk, err_)) > 0) {
    err.append(chunk, got);
  }
  if (err_ != nullptr) std::fclose(err_);
  err_ = nullptr;
  int wait_status = 0;
  waitpid(pid_, &wait_status, 0);
  g_spawn_close_pid(pid_);
  pid_ = 0;
  // Death by a signal follows the shell's convention: SIGKILL (9) gives 137.
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

int http_request(int port, const std::string &method, const std::string &target,
                 const std::string &body, const std::vector<std::string> &headers) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    ADD_FAILURE() << "cannot connect to port " << port << ": " << std::strerror(errno);
    if (fd >= 0) close(fd);
    return 0;
  }
  bool chunked = false;
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const std::string &header : headers) {
    request += header + "\r\n";
    if (header == "Transfer-Encoding: chunked") chunked = true;
  }
  if (!chunked) request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  // The server's close is what ends the receive loop below.
  request += "Connection: close\r\n\r\n";
  if (chunked) {
    // In pieces of 64 KiB.
    for (size_t at = 0; at < body.size(); at += 65536) {
      // A body of 70000 bytes goes out as pieces of 65536 and 4464, with the hexadecimal sizes
      // "10000" and "1170".
      size_t size = std::min<size_t>(65536, body.size() - at);
      char length[32];
      std::snprintf(length, sizeof length, "%zx\r\n", size);
      request += length + body.substr(at, size) + "\r\n";
    }
    // The zero-sized piece marks the end of the body; an empty body consists of it alone.
    request += "0\r\n\r\n";
  } else {
    request += body;
  }
  // The server may answer and close before it has read everything (a
  // refusal after the headers): a failed send still leaves the reply.
  size_t sent = 0;
  while (sent < request.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would end the test
    // program.
    ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string reply;
  char chunk[4096];
  for (;;) {
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    reply.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  // "HTTP/1.1 " is 9 characters and the status 3 more, hence 12; atoi() then stops at the space
  // after the digits.
  if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
  return std::atoi(reply.c_str() + 9);
}

std::string flat_status(const std::string &out_dir) {
  std::string flat;
  EXPECT_TRUE(json_check::flatten(test_folder::file_text(out_dir + "/status.json"), &flat))
      << flat;
  return flat;
}

std::string source_path(const std::string &flat, const std::string &name) {
  std::istringstream in(flat);
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find("].name = \"" + name + "\"");
    // `at` is the position of the "]", so a line beginning "sources[2].name" yields "sources[2]".
    if (line.rfind("sources[", 0) == 0 && at != std::string::npos) return line.substr(0, at + 1);
  }
  ADD_FAILURE() << "no source " << name << " in\n" << flat;
  return "none";
}

long long number_at(const std::string &flat, const std::string &path) {
  std::istringstream in(flat);
  // The " = " keeps a path from matching a longer one: "a.lines" does not find "a.lines_lost = 3".
  const std::string mark = path + " = ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(mark, 0) == 0) return std::atoll(line.c_str() + mark.size());
  }
  return -1;
}

}  // namespace listen_run
