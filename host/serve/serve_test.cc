// serve_test.cc: `brindle serve` end to end on loopback: logs over UDP and
// HTTP into the served site, the site equal to `brindle site`'s, the live
// match equal to `matches` over the lines so far, what is refused, and
// the signals.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/listen/listen_run.h"
#include "host/report/json_check.h"
#include "host/serve/http_client.h"
#include "host/serve/serve_run.h"
#include "tests/test_support.h"

namespace {

using http_client::Reply;
using serve_run::Server;
using listen_run::wait_until;
using testing_support::read_file;
using testing_support::TempDir;

// Runs the real program against temporary folders and checks it from outside, through its sockets,
// its files, its standard error and its exit status. Each test writes a configuration with
// serve_ini, starts a Server, waits until an effect shows and then compares. The expected results
// come from running the program's own commands over the same logs, not from stored copies. The
// folders are declared ahead of the Server, so they are destroyed after it.
const std::string kLogs = BRINDLE_SOURCE_DIR "/samples/logs";
// Goes in front of each line sent over UDP and is not part of the log, so the files compared below
// do not hold it. The last escape ends before the R, which is no hex digit.
const std::string kHeader = "\xFF\xFF\xFF\xFFR";
// Given to the server and to the reference build alike, so that the two are built for the same
// time and can be compared byte for byte.
const char kNow[] = "BRINDLE_NOW=1798980929";

std::string sample(const std::string &name) { return read_file(kLogs + "/" + name); }

// Sends the body in one request and returns the status as text. Content-Length counts bytes, so it
// must come from the body itself.
std::string post(int port, const std::string &path, const std::string &body) {
  Reply reply = http_client::exchange(
      port, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  return std::to_string(reply.status);
}

// "[...]" of `"players": ` in a document whose last source or match it is.
std::string players_text(const std::string &json) {
  size_t at = json.find("\"players\": ");
  // Taken from the end of the document, because the players' own objects hold closing braces too.
  size_t end = json.rfind("}\n]}");
  if (at == std::string::npos || end == std::string::npos || end < at) return "(none)";
  // The key with its quotes, colon and space is 11 bytes long. For {"players": [1]} followed by a
  // newline and ]}, the result is [1].
  return json.substr(at + 11, end - at - 11);
}

// Port 0 lets the system choose a free port, which Server reads back. The short times keep the
// waits small. The text in more follows straight on the [serve] keys, so it may add keys to that
// section before it opens another.
std::string serve_ini(const TempDir &dir, const std::string &more) {
  return dir.write("serve.ini", read_file(BRINDLE_SOURCE_DIR "/samples/brindle.ini") +
                                    "\n[serve]\nbind = 127.0.0.1:0\nlog_root = " + dir.path +
                                    "/logs\nsettle_seconds = 1\nmin_rebuild_seconds = 2\n"
                                    "live_seconds = 1\n" + more);
}

// Follows two sources, one over UDP and one over HTTP, from the first line to the served page,
// then a match that is still running, and last the shutdown.
TEST(Serve, LogsOverUdpAndHttpReachTheServedSiteAndTheLiveMatchIsTheirRun) {
  TempDir dir;
  // Made before the configuration, which needs its port: lines from that port are to be filed
  // under main.
  listen_run::Sender udp;
  std::string ini = serve_ini(
      dir, "[servers]\nmain = " + dir.path + "/main\n[listen]\nbind = 127.0.0.1:0\n"
           "http_bind = 127.0.0.1:0\nsources = 127.0.0.1:" + std::to_string(udp.port) + "=main\n");
  Server serve({"-c", ini, "serve", dir.path + "/site"}, {kNow});
  ASSERT_GT(serve.port, 0);
  ASSERT_GT(serve.udp_port, 0);
  ASSERT_GT(serve.http_port, 0);

  // A whole match each way, then a new log's first line ends each file.
  for (const std::string &line : serve_run::lines_of(sample("L1103000.log"))) {
    // The datagrams must all arrive, since the file and the received count are compared exactly
    // further down.
    ASSERT_TRUE(udp.send(serve.udp_port, kHeader + line));
    // A short pause between datagrams. A burst could overflow the socket's buffer, and UDP does
    // not send again.
    g_usleep(200);
  }
  EXPECT_EQ(post(serve.http_port, "/arena", sample("L1104001.log")), "200");
  std::vector<std::string> next = serve_run::lines_of(sample("L1105002.log"));
  // This line also opens the second match of main, so the loop that sends the rest starts at 1.
  ASSERT_TRUE(udp.send(serve.udp_port, kHeader + next[0]));
  EXPECT_EQ(post(serve.http_port, "/arena", next[0]), "200");
  gint64 ended = g_get_monotonic_time();

  // In the site within the least time between builds and a build's own.
  bool shown = wait_until([&] {
    // Both pages must be in the same list, so the wait ends only when the logs of both ways have
    // been built in.
    std::string list = http_client::get(serve.port, "/matches.html").body;
    return list.find("matches/main_L00000001.log.html") != std::string::npos &&
           list.find("matches/arena_L00000001.log.html") != std::string::npos;
  }, 40);
  ASSERT_TRUE(shown) << serve.err();
  g_printerr("[ serve ] finished files were served %.1f s after they ended\n",
             static_cast<double>(g_get_monotonic_time() - ended) / 1e6);
  EXPECT_EQ(http_client::get(serve.port, "/matches/main_L00000001.log.html").status, 200);
  // The sources' folders: the configured one, and one under log_root.
  EXPECT_TRUE(g_file_test((dir.path + "/main/L00000001.log").c_str(), G_FILE_TEST_IS_REGULAR));
  EXPECT_TRUE(
      g_file_test((dir.path + "/logs/arena/L00000001.log").c_str(), G_FILE_TEST_IS_REGULAR));

  // The match in progress: half of the next one over UDP.
  for (size_t i = 1; i < next.size() / 2; i++) {
    ASSERT_TRUE(udp.send(serve.udp_port, kHeader + next[i]));
  }
  std::string live;
  ASSERT_TRUE(wait_until([&] {
    // The second read in the condition must equal the first, which keeps a document that is still
    // changing from ending the wait.
    live = http_client::get(serve.port, "/live.json").body;
    return live.find("\"name\": \"main\"") != std::string::npos &&
           players_text(live) != "(none)" &&
           // read after the last line came
           http_client::get(serve.port, "/live.json").body == live;
  }, 20)) << live;
  // Once the reads agree twice in a row, compare with a run over the
  // lines so far.
  g_usleep(2500 * 1000);
  live = http_client::get(serve.port, "/live.json").body;
  std::string so_far;
  for (size_t i = 0; i < next.size() / 2; i++) so_far += next[i];
  // Equal only if no line was lost, doubled or put out of order, and if the UDP header was taken
  // off.
  EXPECT_EQ(read_file(dir.path + "/main/L00000002.log"), so_far);
  TempDir copy;
  // A folder with just this log under its own name, so that the command sees the same lines as the
  // live run and nothing else.
  copy.write("L00000002.log", so_far);
  std::string command = std::string(BRINDLE_PLUGIN_DIR "/brindle") + " -c " + ini +
                        " --format json matches L00000002.log " + copy.path;
  gchar *out = nullptr;
  gint status = -1;
  ASSERT_TRUE(g_spawn_command_line_sync(command.c_str(), &out, nullptr, &status, nullptr));
  std::string expected = out;
  g_free(out);
  EXPECT_EQ(status, 0);
  // The source's line of live.json.
  size_t from = live.find("{\"name\": \"main\"");
  ASSERT_NE(from, std::string::npos);
  // Relies on each source standing on a line of its own in live.json. The players of another
  // source would otherwise be drawn into the comparison.
  std::string line = live.substr(from, live.find('\n', from) - from);
  size_t players_at = line.find("\"players\": ");
  ASSERT_NE(players_at, std::string::npos);
  // Cut at the line's last brace, which closes the source, so a comma after it is dropped too.
  std::string got = line.substr(players_at + 11, line.rfind('}') - players_at - 11);
  std::string want = players_text(expected);
  // Finds the first byte that differs, so that a failure prints 200 bytes around it in place of
  // two whole documents.
  size_t differ = 0;
  while (differ < got.size() && differ < want.size() && got[differ] == want[differ]) differ++;
  EXPECT_TRUE(got == want) << "first difference at byte " << differ << ": "
                           << got.substr(differ > 80 ? differ - 80 : 0, 200) << "\n  against "
                           << want.substr(differ > 80 ? differ - 80 : 0, 200);
  EXPECT_NE(live.find("\"file\": \"L00000002.log\""), std::string::npos) << live;
  Reply page = http_client::get(serve.port, "/live.html");
  EXPECT_EQ(page.status, 200);
  // The page asks to be loaded again after as many seconds as live_seconds gives.
  EXPECT_EQ(page.header("refresh"), "1");
  EXPECT_NE(page.body.find("<h2>main</h2>"), std::string::npos) << page.body;
  EXPECT_NE(http_client::get(serve.port, "/index.html").body.find("href=\"live.html\""),
            std::string::npos);
  Reply metrics = http_client::get(serve.port, "/metrics");
  // The line that ended the first match belongs to the second and is counted there once. With 100
  // lines and then 40, the sum is 100 + 20 = 120.
  size_t sent = serve_run::lines_of(sample("L1103000.log")).size() + next.size() / 2;
  // The newline belongs to the text looked for, as 12 would otherwise be found in 120.
  EXPECT_NE(metrics.body.find("brindle_lines_received_total{source=\"main\"} " +
                              std::to_string(sent) + "\n"),
            std::string::npos)
      << metrics.body;
  EXPECT_NE(metrics.body.find("brindle_site_rebuilds_total{result=\"ok\"} "), std::string::npos);
  // The zero must not be found: by now at least one live run has been counted.
  EXPECT_EQ(metrics.body.find("brindle_live_runs_total 0\n"), std::string::npos);
  EXPECT_NE(metrics.body.find("brindle_lines_lost_total{source=\"main\",reason=\"not_written\"} 0"),
            std::string::npos);

  // SIGTERM: the lines written, the files closed, exit 0.
  EXPECT_EQ(serve.stop(), 0) << serve.err();
  // Read again after the exit, to show that the shutdown neither cut the open log nor added to it.
  EXPECT_EQ(read_file(dir.path + "/main/L00000002.log"), so_far);
  std::string status_json = read_file(dir.path + "/logs/status.json");
  std::string flat;
  ASSERT_TRUE(json_check::flatten(status_json, &flat)) << flat << "\n" << status_json;
  EXPECT_TRUE(json_check::has_line(flat, "site.last_result = \"ok\"")) << flat;
}

// Builds the same logs twice, once by the server and once by the site command, and compares what
// is served with the reference folder.
TEST(Serve, WithNoMatchRunningThePagesAreThoseOfSiteByteForByte) {
  TempDir dir;
  std::string ini = serve_ini(dir, "[servers]\nmain = " + dir.path + "/main\narena = " +
                                       dir.path + "/arena\n");
  g_mkdir((dir.path + "/main").c_str(), 0755);
  g_mkdir((dir.path + "/arena").c_str(), 0755);
  dir.write("main/L00000001.log", sample("L1103000.log"));
  dir.write("arena/L00000001.log", sample("L1104001.log"));
  dir.write("main/L00000002.log", sample("L1105002.log"));
  Server serve({"-c", ini, "serve", dir.path + "/site"}, {kNow});
  ASSERT_GT(serve.port, 0);
  // Before the first build is reported there may be nothing to compare.
  ASSERT_TRUE(wait_until([&] { return serve.err().find("site rebuilt") != std::string::npos; },
                         60))
      << serve.err();
  // The command line is split into words but not run by a shell, so env is needed to set the
  // variable.
  std::string command = std::string("env ") + kNow + " " BRINDLE_PLUGIN_DIR "/brindle -c " + ini +
                        " site " + dir.path + "/reference";
  gint status = -1;
  ASSERT_TRUE(g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr));
  ASSERT_EQ(status, 0);
  std::vector<std::string> files = {"index.html", "matches.html", "weapons.html", "maps.html",
                                    "search-index.js", "style.css", "404.html",
                                    "matches/main_L00000002.log.html",
                                    "servers/arena/index.html"};
  GDir *top = g_dir_open((dir.path + "/reference").c_str(), 0, nullptr);
  ASSERT_NE(top, nullptr);
  while (const gchar *name = g_dir_read_name(top)) {
    // These names are read from the reference folder, so the test need not know the rest of them.
    if (std::string(name).rfind("site-", 0) == 0) files.push_back(name);
  }
  g_dir_close(top);
  GDir *players = g_dir_open((dir.path + "/reference/players").c_str(), 0, nullptr);
  ASSERT_NE(players, nullptr);
  while (const gchar *name = g_dir_read_name(players)) files.push_back(std::string("players/") + name);
  g_dir_close(players);
  // Nine names are fixed above. More than 20 shows that the folders really added theirs, so the
  // loop does not pass on a nearly empty list.
  ASSERT_GT(files.size(), 20u);
  for (const std::string &file : files) {
    Reply served = http_client::get(serve.port, "/" + file);
    EXPECT_EQ(served.status, 200) << file;
    // Compared with EXPECT_TRUE so that a failure names the file and does not print two whole
    // pages.
    EXPECT_TRUE(served.body == read_file(dir.path + "/reference/" + file)) << file;
  }
  // The counterpart of the first test, where a running match puts this link on the page.
  EXPECT_EQ(http_client::get(serve.port, "/index.html").body.find("live.html"), std::string::npos);
  EXPECT_EQ(serve.stop(), 0);
}

// Sends requests that must be turned down, then holds many idle connections open and checks that
// an ordinary request still gets its page.
TEST(Serve, WhatIsRefusedIsRefusedAndAClientIsStillServed) {
  TempDir dir, outside;
  g_mkdir((dir.path + "/main").c_str(), 0755);
  dir.write("main/L00000001.log", sample("L1103000.log"));
  std::string ini = serve_ini(dir, "max_connections = 64\nidle_seconds = 3\n");
  outside.write("secret.txt", "secret\n");
  Server serve({"-c", ini, "serve", dir.path + "/site", dir.path + "/main"}, {kNow});
  ASSERT_GT(serve.port, 0);
  ASSERT_TRUE(wait_until([&] { return serve.err().find("site rebuilt") != std::string::npos; },
                         60))
      << serve.err();
  // A link out placed in the site.
  ASSERT_EQ(symlink((outside.path + "/secret.txt").c_str(), (dir.path + "/site/out.html").c_str()),
            0);
  Reply index = http_client::get(serve.port, "/index.html");
  ASSERT_EQ(index.status, 200);
  // The tag just received is sent back, and an unchanged file must be answered without a body.
  EXPECT_EQ(http_client::get(serve.port, "/index.html", {"If-None-Match: " + index.header("etag")})
                .status,
            304);
  struct Case {
    std::string request;
    int status;
  };
  const std::string end = " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  // The first five each fail at a different point: a segment beginning with a dot, a percent sign,
  // a link, a hidden name and an empty last segment. The other two are turned down for the method
  // and for a header of 1 MiB.
  const Case cases[] = {
      {"GET /../../../../etc/passwd" + end, 404},
      {"GET /%2e%2e/%2e%2e/%2e%2e/etc/passwd" + end, 404},
      {"GET /out.html" + end, 404},
      {"GET /.brindle-site" + end, 404},
      {"GET /players/" + end, 404},
      {"POST /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc", 405},
      {"GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + std::string(1 << 20, 'p') +
           "\r\n\r\n",
       431},
  };
  for (const Case &c : cases) {
    Reply reply = http_client::exchange(serve.port, c.request);
    EXPECT_EQ(reply.status, c.status) << c.request.substr(0, 40);
    // The linked file holds this word, so finding it would mean that the link was followed.
    EXPECT_EQ(reply.body.find("secret"), std::string::npos);
    if (c.status == 404) {
      EXPECT_NE(reply.body.find("aged out with its logs"), std::string::npos);
    }
  }
  std::vector<int> idle;
  // Far more connections than the 64 allowed. One that cannot be opened is no failure here and is
  // just not kept.
  for (int i = 0; i < 1000; i++) {
    int fd = http_client::open_idle(serve.port, "127.0.0.2");
    if (fd >= 0) idle.push_back(fd);
  }
  // Asked while the idle connections are still held. Closing them first would leave nothing to
  // test.
  Reply still = http_client::get(serve.port, "/index.html");
  EXPECT_EQ(still.status, 200);
  EXPECT_EQ(still.body, index.body);
  for (int fd : idle) close(fd);
  Reply metrics = http_client::get(serve.port, "/metrics");
  // The five 404 cases above. Another 404 request in this test would change the number.
  EXPECT_NE(metrics.body.find("brindle_http_requests_total{code=\"404\"} 5"), std::string::npos)
      << metrics.body;
  // Not to others than loopback unless metrics_from says so: here every
  // client is loopback, so the page is there.
  EXPECT_EQ(metrics.status, 200);
  EXPECT_EQ(serve.stop(), 0);
}

// Changes the title in the file and signals the server, then does the same with a file that cannot
// be parsed.
TEST(Serve, SighupReadsTheConfigurationAgainAndRebuildsTheSite) {
  TempDir dir;
  g_mkdir((dir.path + "/main").c_str(), 0755);
  dir.write("main/L00000001.log", sample("L1103000.log"));
  std::string ini = serve_ini(dir, "min_rebuild_seconds = 3600\n");
  Server serve({"-c", ini, "serve", dir.path + "/site", dir.path + "/main"}, {kNow});
  ASSERT_GT(serve.port, 0);
  // The first build must be over, so that the new title can come only from a later one.
  ASSERT_TRUE(wait_until([&] { return serve.err().find("site rebuilt") != std::string::npos; },
                         60));
  EXPECT_EQ(http_client::get(serve.port, "/").body.find("Friday Night"), std::string::npos);
  std::string text = read_file(ini);
  // Makes sure that the section added next is the only one of its name.
  ASSERT_EQ(text.find("[site]"), std::string::npos);
  // Written to the path the server was started with, which is the file it reads again.
  dir.write("serve.ini", text + "\n[site]\ntitle = Friday Night League\n");
  serve.signal(SIGHUP);
  EXPECT_TRUE(wait_until([&] {
    return http_client::get(serve.port, "/").body.find("Friday Night League") != std::string::npos;
  }, 60)) << serve.err();
  EXPECT_NE(serve.err().find("configuration reloaded"), std::string::npos);
  // A configuration that no longer reads keeps the one in force.
  dir.write("serve.ini", "[brindle\n");
  serve.signal(SIGHUP);
  EXPECT_TRUE(wait_until([&] {
    return serve.err().find("the configuration was not reloaded") != std::string::npos;
  }, 10));
  // The failed reload must leave the server running and answering.
  EXPECT_EQ(http_client::get(serve.port, "/").status, 200);
  EXPECT_EQ(serve.stop(), 0);
}

}  // namespace
