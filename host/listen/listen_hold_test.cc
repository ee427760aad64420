// listen_hold_test.cc: `brindle listen --http` against clients that hold
// its connections (idle, or sending their headers a byte a second), against
// persistent and pipelined requests, and short of file descriptors.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/listen/listen_run.h"
#include "host/listen/test_folder.h"
#include "host/report/json_check.h"
#include "tests/test_support.h"

namespace {

using json_check::has_line;
using listen_run::flat_status;
using listen_run::kHeader;
using listen_run::kLine;
using listen_run::kOther;
using listen_run::kStart;
using listen_run::Listener;
using listen_run::number_at;
using listen_run::Sender;
using listen_run::wait_until;
using test_folder::texts;
using testing_support::TempDir;
using Clock = std::chrono::steady_clock;

// A TCP connection to 127.0.0.1:port from `local` (another loopback
// address stands for another server); -1 when it cannot be made.
int connect_from(const char *local, int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, local, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool send_all(int fd, const std::string &text) {
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::string post(const std::string &target, const std::string &body, bool last = false) {
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + (last ? "Connection: close\r\n" : "") + "\r\n" +
         body;
}

// Reads replies from a connection, each whole (headers and a body of its
// Content-Length), for at most `seconds` each.
class Replies {
 public:
  explicit Replies(int fd) : fd_(fd) {}
  // The next reply's status and headers; status 0 when none came in time.
  int next(double seconds, std::string *headers = nullptr) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      size_t head_end = buffer_.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        std::string head = buffer_.substr(0, head_end + 4);
        size_t length_at = head.find("Content-Length: ");
        size_t length =
            length_at != std::string::npos ? std::stoul(head.substr(length_at + 16)) : 0;
        if (buffer_.size() >= head.size() + length) {
          buffer_.erase(0, head.size() + length);
          if (headers != nullptr) *headers = head;
          if (head.rfind("HTTP/1.1 ", 0) != 0) return 0;
          return std::atoi(head.c_str() + 9);
        }
      }
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      pollfd ready{fd_, POLLIN, 0};
      if (left <= 0 || poll(&ready, 1, left) <= 0) return 0;
      char chunk[4096];
      ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return 0;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

// True when the collector closed (or reset) the connection.
bool closed_by_peer(int fd) {
  char byte;
  ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

struct Connections {
  std::vector<int> fds;
  ~Connections() {
    for (int fd : fds) close(fd);
  }
};

// How the crowd's connections hold the collector.
enum class Hold { kIdle, kHeaders, kBody };

// One POST from another address while 70 connections of 127.0.0.1 hold
// the collector, with a secret set and without: sending nothing, a request
// line and then a header byte a second, or whole headers and then a body
// that never comes.
void server_gets_in(bool with_secret, Hold hold) {
  bool trickle = hold == Hold::kHeaders;
  SCOPED_TRACE(std::string(with_secret ? "with" : "without") + " a secret, " +
               (hold == Hold::kIdle ? "idle" : trickle ? "trickling headers" : "in a body"));
  TempDir dir;
  const std::string out = dir.path + "/out";
  std::string ini = dir.write("listen.ini", with_secret ? "[listen]\nsecret = s3cret\n" : "");
  Listener listener({"-c", ini, "listen", "--bind", "none", "--http", "127.0.0.1:0", out});
  ASSERT_GT(listener.http_port, 0) << listener.err;
  Connections crowd;
  auto opened = Clock::now();
  for (int i = 0; i < 70; i++) {
    int fd = connect_from("127.0.0.1", listener.http_port);
    ASSERT_GE(fd, 0);
    crowd.fds.push_back(fd);
    if (trickle) send_all(fd, "POST /main HTTP/1.1\r\n");
    if (hold == Hold::kBody) {
      send_all(fd, "POST /main" + std::string(with_secret ? "?secret=s3cret" : "") +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\nL");
    }
  }
  // The collector keeps 64 of them (several servers may share an address)
  // and closes the rest at once.
  ASSERT_TRUE(wait_until(
      [&] {
        int closed = 0;
        for (int fd : crowd.fds) closed += closed_by_peer(fd) ? 1 : 0;
        return closed == 6;
      },
      5));
  const std::string target = with_secret ? "/main?secret=s3cret" : "/main";
  int server = connect_from("127.0.0.2", listener.http_port);
  ASSERT_GE(server, 0);
  ASSERT_TRUE(send_all(server, post(target, kStart + kLine)));
  Replies replies(server);
  EXPECT_EQ(replies.next(5), 200) << "the server was kept out";
  close(server);
  EXPECT_EQ(texts(out + "/main"), std::vector<std::string>{kStart + kLine});
  if (trickle) {
    // A byte a second: the headers never complete, and each connection is
    // closed 10 s after it opened.
    std::vector<bool> done(crowd.fds.size(), false);
    size_t open = crowd.fds.size();
    while (open > 0 && Clock::now() - opened < std::chrono::seconds(16)) {
      for (size_t i = 0; i < crowd.fds.size(); i++) {
        if (done[i]) continue;
        if (closed_by_peer(crowd.fds[i]) || !send_all(crowd.fds[i], "X")) {
          done[i] = true;
          open--;
        }
      }
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    double took = std::chrono::duration<double>(Clock::now() - opened).count();
    EXPECT_EQ(open, 0u) << "connections still open after " << took << " s";
    EXPECT_LE(took, 14.0);
  }
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  std::string flat = flat_status(out);
  EXPECT_TRUE(has_line(flat, "http.requests = 1")) << flat;
  EXPECT_TRUE(has_line(flat, "http.refused.too_many_connections = 6")) << flat;
  EXPECT_TRUE(has_line(flat, "http.refused.crowded_out = 1")) << flat;
  if (trickle) {
    EXPECT_TRUE(has_line(flat, "http.refused.slow_headers = 63")) << flat;
  }
}

TEST(ListenHold, OneAddressHoldingConnectionsKeepsNoServerOut) {
  for (Hold hold : {Hold::kIdle, Hold::kBody}) {
    server_gets_in(true, hold);
    server_gets_in(false, hold);
  }
}

TEST(ListenHold, TricklingHeadersAreClosedAndKeepNoServerOut) {
  server_gets_in(true, Hold::kHeaders);
  server_gets_in(false, Hold::kHeaders);
}

TEST(ListenHold, SecondAndPipelinedRequestsOnAConnectionAreAnsweredAndWritten) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  Listener listener({"listen", "--bind", "none", "--http", "127.0.0.1:0", out});
  ASSERT_GT(listener.http_port, 0) << listener.err;
  const std::string third = "L 11/03/2025 - 19:30:03: World triggered \"Round_Draw\"\n";
  const std::string fourth = "L 11/03/2025 - 19:30:04: World triggered \"Round_End\"\n";
  int fd = connect_from("127.0.0.1", listener.http_port);
  ASSERT_GE(fd, 0);
  Replies replies(fd);
  std::string headers;
  // One after the other: the first reply leaves the connection open.
  ASSERT_TRUE(send_all(fd, post("/main", kStart)));
  EXPECT_EQ(replies.next(5, &headers), 200);
  EXPECT_EQ(headers.find("Connection: close"), std::string::npos) << headers;
  ASSERT_TRUE(send_all(fd, post("/main", kLine)));
  EXPECT_EQ(replies.next(5), 200);
  // Two at once: both answered, in order; the last asks for the close.
  ASSERT_TRUE(send_all(fd, post("/main", kOther) + post("/main", third, true)));
  EXPECT_EQ(replies.next(5), 200);
  EXPECT_EQ(replies.next(5, &headers), 200);
  EXPECT_NE(headers.find("Connection: close"), std::string::npos) << headers;
  EXPECT_TRUE(wait_until([&] { return closed_by_peer(fd); }, 5));
  close(fd);
  // A refusal on a persistent connection closes it (its body may be unread).
  fd = connect_from("127.0.0.1", listener.http_port);
  ASSERT_GE(fd, 0);
  Replies refused(fd);
  ASSERT_TRUE(send_all(fd, post("/a/b", fourth) + post("/main", fourth)));
  EXPECT_EQ(refused.next(5), 404);
  EXPECT_EQ(refused.next(2), 0);
  close(fd);
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  EXPECT_EQ(texts(out + "/main"), std::vector<std::string>{kStart + kLine + kOther + third});
  std::string flat = flat_status(out);
  EXPECT_TRUE(has_line(flat, "http.requests = 4")) << flat;
}

// User and system CPU time of process `pid` so far, in seconds.
double cpu_seconds(int pid) {
  std::string stat = test_folder::file_text("/proc/" + std::to_string(pid) + "/stat");
  size_t at = stat.rfind(')');
  if (at == std::string::npos) return -1;
  // After the name: state, then fields 4 to 13; utime and stime are the
  // 14th and 15th.
  std::vector<std::string> fields;
  size_t from = at + 2;
  while (fields.size() < 13) {
    size_t space = stat.find(' ', from);
    if (space == std::string::npos) return -1;
    fields.push_back(stat.substr(from, space - from));
    from = space + 1;
  }
  double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
}

TEST(ListenHold, ShortOfDescriptorsTheCollectorRefusesQuietlyAndServesTheRest) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  // A shell's limit, which the collector cannot raise.
  Listener listener({"listen", "--bind", "127.0.0.1:0", "--http", "127.0.0.1:0", out}, {}, 1024);
  ASSERT_GT(listener.http_port, 0) << listener.err;
  ASSERT_GT(listener.port, 0) << listener.err;
  int fd = connect_from("127.0.0.1", listener.http_port);
  ASSERT_GE(fd, 0);
  {
    Replies replies(fd);
    ASSERT_TRUE(send_all(fd, post("/main", kStart, true)));
    ASSERT_EQ(replies.next(5), 200);
  }
  close(fd);
  // 1,000 senders, each with a folder and a file of its own.
  std::vector<std::unique_ptr<Sender>> senders;
  for (int i = 0; i < 1000; i++) {
    senders.push_back(std::make_unique<Sender>());
    senders.back()->send(listener.port, kHeader + "R" + kStart);
  }
  // Then 60 connections, held.
  Connections held;
  for (int i = 0; i < 60; i++) {
    int connection = connect_from("127.0.0.1", listener.http_port);
    ASSERT_GE(connection, 0);
    held.fds.push_back(connection);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  double before = cpu_seconds(listener.pid());
  std::this_thread::sleep_for(std::chrono::seconds(3));
  double after = cpu_seconds(listener.pid());
  ASSERT_GE(before, 0);
  EXPECT_LT(after - before, 0.5) << "a busy loop";
  // Said once at most, whatever happened meanwhile (the status lines of
  // every source at the end come on top).
  listener.read_available();
  size_t lines = 0;
  for (char c : listener.err) lines += c == '\n' ? 1 : 0;
  EXPECT_LT(lines, 100u) << listener.err.substr(0, 4000);
  for (int connection : held.fds) close(connection);
  held.fds.clear();
  // Once the connections are gone, a server is served.
  fd = connect_from("127.0.0.2", listener.http_port);
  ASSERT_GE(fd, 0);
  {
    Replies replies(fd);
    ASSERT_TRUE(send_all(fd, post("/main", kLine, true)));
    EXPECT_EQ(replies.next(5), 200);
  }
  close(fd);
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  EXPECT_NE(listener.err.find("brindle listen: at most "), std::string::npos) << listener.err;
  // The senders beyond the limit were refused and counted; the others got
  // their file.
  std::string flat = flat_status(out);
  long long refused = number_at(flat, "other_senders.dropped.too_many_sources");
  EXPECT_GT(refused, 0) << flat;
  long long written = 0;
  for (int i = 0; number_at(flat, "sources[" + std::to_string(i) + "].lines_written") >= 0; i++) {
    written += number_at(flat, "sources[" + std::to_string(i) + "].lines_written");
  }
  EXPECT_EQ(written + refused, 1000 + 2);
  EXPECT_EQ(texts(out + "/main"), std::vector<std::string>{kStart + kLine});
}

}  // namespace
