// listen_http_test.cc: `brindle listen --http` end to end on loopback: log
// lines POSTed in both prefix forms, the secret in the URL or a header, and
// every request that must write nothing.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/listen/listen_run.h"
#include "host/listen/test_folder.h"
#include "host/report/json_check.h"
#include "tests/test_support.h"

namespace {

using json_check::has_line;
using listen_run::flat_status;
using listen_run::http_request;
using listen_run::kHeader;
using listen_run::kLine;
using listen_run::kStart;
using listen_run::Listener;
using listen_run::number_at;
using listen_run::Sender;
using listen_run::source_path;
using listen_run::wait_for_bytes;
using test_folder::entries;
using test_folder::texts;
using testing_support::TempDir;

// The newer form has no leading "L " and carries milliseconds, with " - " before the text.
// Rewritten to the classic form, "11/17/2026 - 00:14:07.756 - Log" becomes "L 11/17/2026 -
// 00:14:07: Log", so the milliseconds are lost.
const std::string kNewerStart =
    "11/17/2026 - 00:14:07.756 - Log file started (file \"logs/L1.log\") (game \"brindle\")\n";
const std::string kNewerKill =
    "11/17/2026 - 00:14:09.001 - \"Name<2><[U:1:12610374]><CT>\" killed "
    "\"Other<3><[U:1:5]><TERRORIST>\" with \"ak47\"\n";
// The same two events as the newer pair, in the exact bytes the collector must write for them. The
// pairs have to be kept in step: a change to the time or text of one needs the same change in the
// other.
const std::string kClassicStart =
    "L 11/17/2026 - 00:14:07: Log file started (file \"logs/L1.log\") (game \"brindle\")\n";
const std::string kClassicKill =
    "L 11/17/2026 - 00:14:09: \"Name<2><[U:1:12610374]><CT>\" killed "
    "\"Other<3><[U:1:5]><TERRORIST>\" with \"ak47\"\n";

TEST(ListenHttp, BothPrefixFormsAreWrittenInTheClassicFormBesideUdp) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  // The '!' makes the two ways of sending the secret differ: the URL carries it as %21 and must be
  // decoded, while the header and the UDP packet carry it as it is.
  std::string ini = dir.write("listen.ini", "[listen]\nsecret = s3cret!\n");
  // Port 0 lets the system pick free ports; the ones chosen are read back from the listener.
  Listener listener({"-c", ini, "listen", "--bind", "127.0.0.1:0", "--http", "127.0.0.1:0", out});
  ASSERT_GT(listener.http_port, 0) << listener.err;
  ASSERT_GT(listener.port, 0) << listener.err;
  // The newer form, the secret in the URL as the servers send it.
  EXPECT_EQ(http_request(listener.http_port, "POST", "/main?secret=s3cret%21",
                         kNewerStart + kNewerKill + "junk\n"),
            200);
  // The classic form, the secret in a header; a log start begins a file.
  EXPECT_EQ(http_request(listener.http_port, "POST", "/main", kClassicStart + kLine,
                         {"Authorization: Bearer s3cret!"}),
            200);
  // The reply came after the lines reached the file: no waiting here.
  EXPECT_EQ(texts(out + "/main"),
            (std::vector<std::string>{kClassicStart + kClassicKill, kClassicStart + kLine}));
  // UDP goes on beside it, into a folder of its own.
  Sender sender;
  // After the header, 'S' and the secret come before the log text, and a zero byte ends the
  // packet.
  sender.send(listener.port, kHeader + "Ss3cret!" + kStart + '\0');
  // UDP sends no reply to wait for, so the file's size shows when the packet has been handled. The
  // size is that of kStart alone: header, secret and zero byte are not written.
  wait_for_bytes(out + "/" + sender.folder(), kStart.size());
  ASSERT_EQ(listener.stop(), 0) << listener.err;

  std::string flat = flat_status(out);
  // The UDP sender is a source too, so main's place in the list is looked up, not assumed.
  std::string at = source_path(flat, "main");
  EXPECT_TRUE(has_line(flat, at + ".address = null")) << flat;
  // Two lines from each request make 4. The junk line is left out of this count and appears only
  // under dropped.not_log_text.
  EXPECT_TRUE(has_line(flat, at + ".lines_received = 4")) << flat;
  EXPECT_TRUE(has_line(flat, at + ".lines_written = 4")) << flat;
  // Each request holds one log start, and each start begins a file, hence 2.
  EXPECT_TRUE(has_line(flat, at + ".files_written = 2")) << flat;
  EXPECT_TRUE(has_line(flat, at + ".dropped.not_log_text = 1")) << flat;
  // The UDP packet is not counted as a request.
  EXPECT_TRUE(has_line(flat, "http.requests = 2")) << flat;
  EXPECT_TRUE(has_line(flat, "http_bind = \"127.0.0.1:" + std::to_string(listener.http_port) +
                                 "\""))
      << flat;
  // A request with a junk line among its good ones still counts as written, not refused.
  EXPECT_NE(listener.err.find("brindle listen: HTTP 127.0.0.1:" +
                              std::to_string(listener.http_port) +
                              ": 2 requests written, 0 refused\n"),
            std::string::npos)
      << listener.err;
  EXPECT_NE(listener.err.find("brindle listen: main http: 4 lines received, 4 written, 2 files"),
            std::string::npos)
      << listener.err;
}

TEST(ListenHttp, RefusedRequestsWriteNothingAndAreCounted) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  std::string ini =
      dir.write("listen.ini", "[listen]\nsecret = s3cret\nhttp_sources = main;arena\n");
  Listener listener({"-c", ini, "listen", "--bind", "none", "--http", "127.0.0.1:0", out});
  ASSERT_GT(listener.http_port, 0) << listener.err;
  // With "--bind none" there is no UDP port; the status file shows the same as "bind = null".
  EXPECT_EQ(listener.port, 0);
  const std::string body = kClassicStart + kLine;
  // One byte more than 1 MiB: 1,048,577 bytes.
  const std::string big(1024 * 1024 + 1, 'L');
  struct Case {
    std::string method;
    std::string target;
    std::vector<std::string> headers;
    std::string body;
    int status;
  } cases[] = {
      {"POST", "/main?secret=wrong", {}, body, 401},
      {"POST", "/main?secret=s3cre", {}, body, 401},              // a prefix of it
      {"POST", "/main?secret=s3cret%20", {}, body, 401},          // a space more
      {"POST", "/main", {"Authorization: Bearer wrong"}, body, 401},
      {"POST", "/main", {}, body, 401},                            // none
      {"POST", "/main", {"Authorization: Basic czNjcmV0"}, body, 401},
      {"POST", "/..?secret=s3cret", {}, body, 404},
      {"POST", "/main/..?secret=s3cret", {}, body, 404},
      {"POST", "/a/b?secret=s3cret", {}, body, 404},
      {"POST", "/%2e%2e?secret=s3cret", {}, body, 404},
      // An encoded '/' libsoup refuses itself, before the collector is asked.
      {"POST", "/..%2fmain?secret=s3cret", {}, body, 400},
      {"POST", "/main%2f..%2f..%2fetc?secret=s3cret", {}, body, 400},
      {"POST", "/?secret=s3cret", {}, body, 404},
      {"POST", "/other?secret=s3cret", {}, body, 404},             // not listed
      {"POST", "/main.log?secret=s3cret", {}, body, 404},
      {"GET", "/main?secret=s3cret", {}, "", 405},
      {"PUT", "/main?secret=s3cret", {}, body, 405},
      {"POST", "/main?secret=s3cret", {}, big, 413},
      {"POST", "/main?secret=s3cret", {"Transfer-Encoding: chunked"}, big, 413},
  };
  // A failed case does not stop the loop, so one run shows every wrong status.
  for (const Case &c : cases) {
    EXPECT_EQ(http_request(listener.http_port, c.method, c.target, c.body, c.headers), c.status)
        << c.method << " " << c.target;
  }
  // Nothing was made, and the collector still takes a right request.
  EXPECT_EQ(entries(out), std::vector<std::string>{"status.json"});
  // The right secret and a listed name: a folder appears only now. None exists for main, although
  // many of the refused requests named it.
  EXPECT_EQ(http_request(listener.http_port, "POST", "/arena?secret=s3cret", body), 200);
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  EXPECT_EQ(entries(out), (std::vector<std::string>{"arena", "status.json"}));
  EXPECT_EQ(texts(out + "/arena"), std::vector<std::string>{body});
  std::string flat = flat_status(out);
  // The counts follow from the table: four wrong secrets, two requests without a Bearer header or
  // URL secret, seven 404s, two methods and two oversized bodies. The two 400s are in none of
  // them, so a new case above needs its count raised here.
  for (const char *line : {"http.requests = 1", "http.refused.wrong_secret = 4",
                           "http.refused.missing_secret = 2", "http.refused.not_found = 7",
                           "http.refused.method_not_allowed = 2", "http.refused.too_large = 2",
                           "bind = null", "kernel_drops = 0"}) {
    EXPECT_TRUE(has_line(flat, line)) << line << "\n" << flat;
  }
  // The secret must not reach the messages, even though many of the requests carried it in their
  // URL.
  EXPECT_EQ(listener.err.find("s3cret"), std::string::npos) << listener.err;
}

TEST(ListenHttp, ConnectionsBeyondTheLimitAreClosedAndTheRestServed) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  Listener listener({"listen", "--bind", "none", "--http", "127.0.0.1:0", out});
  ASSERT_GT(listener.http_port, 0) << listener.err;
  // 70 connections held open without a request: the last six are closed.
  std::vector<int> held;
  for (int i = 0; i < 70; i++) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(listener.http_port));
    // Connecting succeeds even for those over the limit, because the kernel completes the
    // handshake before the collector accepts. The refusal shows only later, as a close.
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    held.push_back(fd);
  }
  int closed = 0;
  listen_run::wait_until([&] {
    // Each try looks at all 70 again, so the count restarts; otherwise one closed connection would
    // be counted once per try.
    closed = 0;
    for (int fd : held) {
      char byte;
      // A result of 0 means the other end closed. On a connection still open and silent,
      // MSG_DONTWAIT makes recv return -1 at once instead of blocking the loop.
      if (recv(fd, &byte, 1, MSG_DONTWAIT) == 0) closed++;
    }
    return closed >= 6;
  });
  // The wait ends at six or more, so this check is what catches a collector that closes too many:
  // 70 less the 64 kept is 6.
  EXPECT_EQ(closed, 6);
  // Once they are gone, a request is served again.
  for (int fd : held) close(fd);
  int status = 0;
  // The collector may not have noticed the closes yet, so a request refused at first is tried
  // again.
  listen_run::wait_until([&] {
    status = http_request(listener.http_port, "POST", "/main", kClassicStart);
    return status == 200;
  });
  EXPECT_EQ(status, 200);
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  // At least 6, not exactly: an early try of the request above may itself have been refused and
  // counted.
  EXPECT_GE(number_at(flat_status(out), "http.refused.too_many_connections"), 6);
}

}  // namespace
