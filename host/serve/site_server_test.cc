// site_server_test.cc: the site folder over HTTP: what is served, with
// which headers, what is refused, and connections that no client can hold.
#include "host/serve/site_server.h"

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/serve/http_client.h"
#include "tests/test_support.h"

namespace brindle {
namespace {

using http_client::Reply;

// Each fixture test runs a real SiteServer on a loopback port and questions it over HTTP from a
// second thread, while the test's own thread turns the GLib main loop that answers. SetUp lays out
// a small site with a gzip copy, a hidden file and a symlink leading outside, and config() points
// the server at it. The client code and the callbacks handed to the server share the test's locals
// by reference. The metrics address rule is tested on its own, without a server.
std::string gzip_of(const std::string &text) {
  GZlibCompressor *compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, 9);
  GOutputStream *memory = g_memory_output_stream_new_resizable();
  GOutputStream *stream = g_converter_output_stream_new(memory, G_CONVERTER(compressor));
  g_output_stream_write_all(stream, text.data(), text.size(), nullptr, nullptr, nullptr);
  // Closing flushes what the compressor still holds and writes the gzip trailer; read before this,
  // the memory stream would hold a truncated file.
  g_output_stream_close(stream, nullptr, nullptr);
  // The size is passed because gzip data contains zero bytes, and the copy is made while the
  // memory stream still owns the buffer.
  std::string out(static_cast<const char *>(
                      g_memory_output_stream_get_data(G_MEMORY_OUTPUT_STREAM(memory))),
                  g_memory_output_stream_get_data_size(G_MEMORY_OUTPUT_STREAM(memory)));
  g_object_unref(stream);
  g_object_unref(memory);
  g_object_unref(compressor);
  return out;
}

class SiteServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = site_.path;
    g_mkdir((root_ + "/players").c_str(), 0755);
    site_.write("index.html", index_);
    site_.write("index.html.gz", gzip_of(index_));
    site_.write("players/oskar-702370082a6a.html", "<p>Oskar</p>\n");
    site_.write("site-0123abcd.js", "window.x = 1;\n");
    site_.write("style.css", "body {}\n");
    // This text is what the refusal test looks for in the body of each 404.
    site_.write("404.html", "<p>This page may have aged out with its logs.</p>\n");
    // The hidden file really exists, so a 404 for it shows that the name is refused, not that the
    // file is absent.
    site_.write(".brindle-site", "");
    outside_.write("secret.txt", "secret\n");
    // The link has an ordinary page name and a readable target, so only a check on where it leads
    // can refuse /out.html. A failed assertion here keeps the test body from running.
    ASSERT_EQ(symlink((outside_.path + "/secret.txt").c_str(), (root_ + "/out.html").c_str()), 0);
  }

  // Runs the server on this thread's main loop while `client` runs on
  // another.
  void with_server(const SiteServerConfig &config, const SiteServerParts &parts,
                   const std::function<void(int port)> &client) {
    SiteServer server(config, parts);
    Endpoint bind, bound;
    std::string error;
    // Port 0 lets the system pick a free port, which start() reports in `bound`, so tests do not
    // collide over a fixed number.
    ASSERT_TRUE(parse_endpoint("127.0.0.1:0", &bind, &error));
    ASSERT_TRUE(server.start(bind, &bound, &error)) << error;
    server_ = &server;
    // Written by the client thread and read by the loop below, hence atomic.
    std::atomic<bool> done{false};
    std::thread thread([&] {
      // A failed ASSERT inside `client` only returns from that function, so `done` is still set
      // and the loop ends instead of hanging.
      client(bound.port);
      done = true;
    });
    // Setting `done` does not wake the main context, and a blocking iteration waits for some
    // source to fire. This 10 ms tick bounds that wait once the client has finished.
    guint wake = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done) g_main_context_iteration(nullptr, TRUE);
    // The default context outlives this call, so the tick would otherwise go on into the next
    // test.
    g_source_remove(wake);
    thread.join();
    server_ = nullptr;
  }

  // Everything but the root keeps its default: no gzip, 256 connections, 30 idle seconds and no
  // metrics addresses besides loopback.
  SiteServerConfig config() const {
    SiteServerConfig c;
    c.root = root_;
    return c;
  }

  testing_support::TempDir site_, outside_;
  std::string root_;
  std::string index_ = "<!DOCTYPE html>\n<main id=\"main\">\n<h1>Board</h1>\n</main>\n";
  SiteServer *server_ = nullptr;
};

TEST_F(SiteServerTest, FilesWithTypeValidatorsCachingAndSecurityHeaders) {
  // Filled on the main loop's thread and compared only after with_server has returned.
  std::vector<unsigned> counted;
  SiteServerParts parts;
  parts.count_reply = [&](unsigned code) { counted.push_back(code); };
  with_server(config(), parts, [&](int port) {
    Reply page = http_client::get(port, "/players/oskar-702370082a6a.html");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<p>Oskar</p>\n");
    EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(page.header("cache-control"), "max-age=60");
    EXPECT_EQ(page.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(page.header("referrer-policy"), "no-referrer");
    std::string policy = page.header("content-security-policy");
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
    EXPECT_FALSE(page.header("last-modified").empty());

    Reply root = http_client::get(port, "/");
    EXPECT_EQ(root.status, 200);
    EXPECT_EQ(root.body, index_);

    Reply script = http_client::get(port, "/site-0123abcd.js");
    EXPECT_EQ(script.header("content-type"), "text/javascript; charset=utf-8");
    // 31536000 seconds is 365 days of 86400 seconds. The script gets this lifetime, while
    // style.css in the same folder gets the 60 seconds of a page.
    EXPECT_EQ(script.header("cache-control"), "max-age=31536000, immutable");
    EXPECT_EQ(http_client::get(port, "/style.css").header("cache-control"), "max-age=60");

    // The validators: 304 with the ETag, and with the date.
    std::string etag = page.header("etag");
    // The conditional requests below are built from this tag and would prove nothing with an empty
    // one.
    ASSERT_FALSE(etag.empty());
    Reply again =
        http_client::get(port, "/players/oskar-702370082a6a.html", {"If-None-Match: " + etag});
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.body, "");
    EXPECT_EQ(again.header("etag"), etag);
    // A tag that does not match must bring the whole file again.
    EXPECT_EQ(http_client::get(port, "/players/oskar-702370082a6a.html",
                               {"If-None-Match: \"other\""})
                  .status,
              200);
    // The date sent back equals the file's own, so the file counts as not modified since then.
    EXPECT_EQ(http_client::get(port, "/players/oskar-702370082a6a.html",
                               {"If-Modified-Since: " + page.header("last-modified")})
                  .status,
              304);

    // HEAD: the headers of GET, no body.
    Reply head = http_client::get(port, "/players/oskar-702370082a6a.html", {}, "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(head.header("etag"), etag);
  });
  // One status for each request, in order: four plain GETs, the matching tag (304), the other tag
  // (200), the date (304) and the HEAD (200).
  EXPECT_EQ(counted, (std::vector<unsigned>{200, 200, 200, 200, 304, 200, 304, 200}));
}

TEST_F(SiteServerTest, EverythingButTheSitesFilesIsRefusedAndAClientIsStillServed) {
  with_server(config(), {}, [&](int port) {
    // Dot segments, also encoded, resolve as in any address and cannot
    // climb above the site.
    for (const char *path :
         {"/../../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/players/%2E%2E/%2e%2e/etc/passwd",
          "/out.html", "/.brindle-site", "/players/.brindle-site",
          "/players/", "/players", "/nothing.html", "/index.html%20"}) {
      // These cover paths that climb, the symlink, hidden names, a folder with and without its
      // slash, a missing page, and a real name with an encoded space added.
      Reply refused = http_client::get(port, path);
      EXPECT_EQ(refused.status, 404) << path;
      EXPECT_EQ(refused.body, "<p>This page may have aged out with its logs.</p>\n") << path;
      EXPECT_EQ(refused.body.find("secret"), std::string::npos) << path;
      EXPECT_EQ(refused.header("x-content-type-options"), "nosniff") << path;
    }
    // An encoded slash or a NUL is refused by libsoup itself.
    for (const char *path : {"/index.html%00", "/..%2f..%2fetc/passwd"}) {
      Reply odd = http_client::get(port, path);
      EXPECT_TRUE(odd.status == 400 || odd.status == 404) << path << ": " << odd.status;
    }
    for (const char *method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
      // The five bytes of "hello" match Content-Length, so the request is complete and is refused
      // for its method alone.
      std::string request = std::string(method) +
                            " /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Length: 5\r\n\r\nhello";
      Reply refused = http_client::exchange(port, request);
      EXPECT_EQ(refused.status, 405) << method;
      EXPECT_EQ(refused.header("allow"), "GET, HEAD") << method;
    }
    // A request header of 1 MiB.
    std::string huge = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " +
                       std::string(1 << 20, 'a') + "\r\n\r\n";
    // The padding alone is 1,048,576 bytes, sixteen times kMaxRequestHeader (65,536).
    EXPECT_EQ(http_client::exchange(port, huge).status, 431);
    // A header just under the limit is fine.
    std::string fits = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " +
                       std::string(60 * 1024, 'a') + "\r\nConnection: close\r\n\r\n";
    // The padding is 61,440 bytes, which leaves 4,096 below the limit for the request line and the
    // other headers.
    EXPECT_EQ(http_client::exchange(port, fits).status, 200);
    EXPECT_EQ(http_client::get(port, "/index.html").status, 200);
  });
}

TEST_F(SiteServerTest, CompressedCopiesGoToClientsThatTakeThem) {
  SiteServerConfig c = config();
  c.gzip = true;
  with_server(c, {}, [&](int port) {
    Reply packed = http_client::get(port, "/index.html", {"Accept-Encoding: gzip, br"});
    EXPECT_EQ(packed.status, 200);
    EXPECT_EQ(packed.header("content-encoding"), "gzip");
    EXPECT_EQ(packed.header("vary"), "Accept-Encoding");
    EXPECT_EQ(packed.header("content-type"), "text/html; charset=utf-8");
    // Compressing the same text again gives the same bytes, so this compares the body with the .gz
    // file as written by SetUp.
    EXPECT_EQ(packed.body, gzip_of(index_));
    // A weight of zero means the client refuses gzip, so finding the word in the header is not
    // enough to send the packed copy.
    Reply plain = http_client::get(port, "/index.html", {"Accept-Encoding: gzip;q=0"});
    EXPECT_EQ(plain.header("content-encoding"), "");
    EXPECT_EQ(plain.body, index_);
    // The two forms need different tags, or a cache holding one could be told by a 304 that it
    // matches the other.
    EXPECT_NE(plain.header("etag"), packed.header("etag"));
    // No copy beside it: the file itself.
    Reply css = http_client::get(port, "/style.css", {"Accept-Encoding: gzip"});
    EXPECT_EQ(css.header("content-encoding"), "");
    EXPECT_EQ(css.body, "body {}\n");
  });
}

TEST_F(SiteServerTest, TheIndexLinksTheLivePageWhileAMatchRuns) {
  // Captured by reference, so the client code can start the match between two requests to the same
  // server.
  bool running = false;
  SiteServerParts parts;
  parts.live_running = [&] { return running; };
  parts.live_html = [] { return std::string("<p>live</p>\n"); };
  parts.live_json = [] { return std::string("{\"sources\": []}\n"); };
  parts.live_seconds = 7;
  parts.metrics = [] { return std::string("brindle_live_runs_total 3\n"); };
  with_server(config(), parts, [&](int port) {
    Reply quiet = http_client::get(port, "/index.html");
    EXPECT_EQ(quiet.body, index_);
    running = true;
    // The file on disk has not changed, but the page now carries the live link; the old tag must
    // therefore bring a 200 and not a 304.
    Reply live = http_client::get(port, "/index.html", {"If-None-Match: " + quiet.header("etag")});
    EXPECT_EQ(live.status, 200);
    EXPECT_NE(live.body.find("<a href=\"live.html\">"), std::string::npos) << live.body;
    EXPECT_NE(live.header("etag"), quiet.header("etag"));
    Reply page = http_client::get(port, "/live.html");
    EXPECT_EQ(page.body, "<p>live</p>\n");
    // The page reloads itself after live_seconds, set to 7 above.
    EXPECT_EQ(page.header("refresh"), "7");
    EXPECT_EQ(http_client::get(port, "/live.json").header("content-type"), "application/json");
    Reply metrics = http_client::get(port, "/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_EQ(metrics.body, "brindle_live_runs_total 3\n");
  });
}

TEST(SiteServerMetrics, LoopbackAndTheListedAddressesOnly) {
  const std::vector<std::string> listed = {"192.0.2.7", "2001:db8::5"};
  EXPECT_TRUE(metrics_client_allowed("127.0.0.1", {}));
  EXPECT_TRUE(metrics_client_allowed("127.45.0.9", {}));
  EXPECT_TRUE(metrics_client_allowed("::1", {}));
  EXPECT_FALSE(metrics_client_allowed("192.0.2.7", {}));
  EXPECT_TRUE(metrics_client_allowed("192.0.2.7", listed));
  EXPECT_TRUE(metrics_client_allowed("2001:db8::5", listed));
  EXPECT_FALSE(metrics_client_allowed("192.0.2.8", listed));
  EXPECT_FALSE(metrics_client_allowed("1127.0.0.1", listed));
  // An unknown address is refused even when the list has an empty entry equal to it.
  EXPECT_FALSE(metrics_client_allowed("", {""}));
}

TEST_F(SiteServerTest, IdleConnectionsCannotHoldTheServer) {
  SiteServerConfig c = config();
  // A quarter of 40 is 10, the most that one client address may keep open.
  c.max_connections = 40;
  c.idle_seconds = 2;
  with_server(c, {}, [&](int port) {
    // 1,000 connections that never send a request, from another loopback
    // address: the server keeps at most its limit and a quarter per client.
    std::vector<int> idle;
    for (int i = 0; i < 1000; i++) {
      int fd = http_client::open_idle(port, "127.0.0.2");
      if (fd >= 0) idle.push_back(fd);
    }
    EXPECT_EQ(http_client::get(port, "/index.html").status, 200);
    EXPECT_EQ(http_client::get(port, "/index.html").body, index_);
    // Gives the closings time to reach the client, yet is short beside the 2 idle seconds.
    g_usleep(300 * 1000);
    size_t open = 0;
    for (int fd : idle) open += !http_client::closed_by_server(fd, 0);
    EXPECT_LE(open, 10u);
    // And those left are closed once idle too long.
    int last = http_client::open_idle(port, "127.0.0.3");
    ASSERT_GE(last, 0);
    // The wait is longer than idle_seconds, so the idle sweep has time to close it.
    EXPECT_TRUE(http_client::closed_by_server(last, 5000));
    close(last);
    for (int fd : idle) close(fd);
    EXPECT_EQ(http_client::get(port, "/").status, 200);
  });
}

}  // namespace
}  // namespace brindle
