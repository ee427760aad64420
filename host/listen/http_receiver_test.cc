// http_receiver_test.cc: the HTTP side out of file descriptors: accepting
// pauses instead of spinning, says so once, and serves the waiting
// connection once descriptors are free again.
#include "host/listen/http_receiver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/listen/test_folder.h"
#include "tests/test_support.h"

namespace brindle {
namespace {

using testing_support::TempDir;

double thread_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the default main context for `seconds` (elapsed), blocking between
// events.
void run_for(double seconds) {
  bool done = false;
  guint timer = g_timeout_add(static_cast<guint>(seconds * 1000),
                              [](gpointer flag) -> gboolean {
                                *static_cast<bool *>(flag) = true;
                                return G_SOURCE_REMOVE;
                              },
                              &done);
  while (!done) g_main_context_iteration(nullptr, TRUE);
  (void)timer;
}

// While it lives the process cannot open one more descriptor.
class NoDescriptorLeft {
 public:
  NoDescriptorLeft() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = 0;
    for (int fd = 0; fd < 65536 && fd < static_cast<int>(saved_.rlim_cur); fd++) {
      if (fcntl(fd, F_GETFD) >= 0) highest = fd;
    }
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(highest + 1);
    setrlimit(RLIMIT_NOFILE, &lowered);
    // The gaps below the highest are filled too.
    for (int fd; (fd = dup(0)) >= 0;) filler_.push_back(fd);
  }
  ~NoDescriptorLeft() {
    for (int fd : filler_) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  std::vector<int> filler_;
};

TEST(HttpReceiver, OutOfDescriptorsAcceptingPausesQuietlyAndGoesOnLater) {
  TempDir dir;
  CollectorConfig config;
  config.out_dir = dir.path;
  Collector collector(config);
  HttpReceiver receiver(&collector);
  Endpoint bind;
  std::string error;
  ASSERT_TRUE(parse_endpoint("127.0.0.1:0", &bind, &error)) << error;
  Endpoint bound;
  ASSERT_TRUE(receiver.start(bind, &bound, &error)) << error;
  // A server connects (the system completes the connection before it is
  // accepted) and sends its request.
  int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(bound.port);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
  const std::string line = "L 11/03/2025 - 19:30:00: Log file started (file \"x\")\n";
  std::string request = "POST /main HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                        std::to_string(line.size()) + "\r\n\r\n" + line;
  ASSERT_EQ(send(client, request.data(), request.size(), 0),
            static_cast<ssize_t>(request.size()));
  testing::internal::CaptureStderr();
  double cpu = 0;
  {
    NoDescriptorLeft none;
    double before = thread_cpu_seconds();
    run_for(2.5);
    cpu = thread_cpu_seconds() - before;
  }
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_LT(cpu, 0.5) << "accepting spun";
  size_t messages = 0;
  for (size_t at = 0; (at = said.find("cannot take a connection", at)) != std::string::npos; at++) {
    messages++;
  }
  EXPECT_EQ(messages, 1u) << said;
  EXPECT_NE(said.find("brindle: HTTP: cannot take a connection: Too many open files; new "
                      "connections wait"),
            std::string::npos)
      << said;
  // Descriptors again: within the next pause the connection is taken and
  // answered.
  std::string reply;
  for (int i = 0; i < 40 && reply.find("\r\n\r\n") == std::string::npos; i++) {
    run_for(0.1);
    char chunk[4096];
    ssize_t n = recv(client, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) reply.append(chunk, static_cast<size_t>(n));
  }
  close(client);
  EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
  receiver.stop();
  ASSERT_TRUE(collector.close_all(0));
  EXPECT_EQ(test_folder::texts(dir.path + "/main"), std::vector<std::string>{line});
}

}  // namespace
}  // namespace brindle
