// collector_test.cc: datagrams of several senders into their folders, the
// limits, and the status line and JSON.
#include "host/listen/collector.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "host/report/json_check.h"
#include "host/listen/test_folder.h"
#include "tests/test_support.h"

namespace brindle {
namespace {

using json_check::has_line;
using test_folder::file_text;
using testing_support::TempDir;

// Drives a Collector through its public calls, with a temporary folder and a fixed clock, and
// compares the files on disk and the status text with exact expectations. Datagrams are put
// together by hand from the header, a type, an optional secret and log lines; they go in through
// send, or straight through receive where the time matters. The datagram tests call close_all
// before they read a file, because lines may be buffered until then. The folder is declared before
// the collector in each test, so the collector is destroyed first.
const std::string kHeader = "\xFF\xFF\xFF\xFF";
// The "Log file started" text is what makes the collector move on to the next file. An ordinary
// line such as kLine goes into the file already open, or opens one when the source has none.
const std::string kStart = "L 11/03/2025 - 19:30:00: Log file started (file \"x\")\n";
const std::string kLine = "L 11/03/2025 - 19:30:01: World triggered \"Round_Start\"\n";
// 2026-12-24 07:14:52 UTC
constexpr int64_t kNow = 1798096492LL * G_USEC_PER_SEC;

// A failed parse is only an EXPECT, so the test goes on with a default Endpoint; look at this
// failure first when later ones follow it.
Endpoint at(const char *text) {
  Endpoint endpoint;
  std::string error;
  EXPECT_TRUE(parse_endpoint(text, &endpoint, &error)) << error;
  return endpoint;
}

// The time is kNow on each call, so tests about idle time call receive themselves. The size comes
// from the string, so a trailing NUL added by a test is sent too.
void send(Collector *collector, const char *from, const std::string &datagram) {
  collector->receive(at(from), datagram.data(), datagram.size(), kNow);
}

// Without rules each sender is taken and its folder is named after its endpoint, with the colons
// replaced and the brackets gone.
TEST(Collector, EachSenderGetsItsFolderAndLinesAreWrittenAsReceived) {
  TempDir dir;
  CollectorConfig config;
  config.out_dir = dir.path;
  Collector collector(config);
  // The '\0' ends the text as part of the datagram; the expected file has no NUL, which shows that
  // it is cut off.
  send(&collector, "192.0.2.1:27015", kHeader + "R" + kStart + '\0');
  send(&collector, "[2001:db8::1]:27015", kHeader + "log " + kStart + '\0');
  // Several lines in one; the last one without its newline gets one.
  send(&collector, "192.0.2.1:27015", kHeader + "R" + kLine + "L two\r\nL three");
  // A valid header and type, but the text does not begin with "L ", so it counts as not log text
  // and adds no received line.
  send(&collector, "192.0.2.1:27015", kHeader + "Rjunk\n");
  // A line that starts a log begins the next file, within a datagram too.
  send(&collector, "[2001:db8::1]:27015", kHeader + "R" + kLine + kStart + kLine + '\0');
  // One byte over the limit is enough for the whole datagram to be dropped as too large; nothing
  // of it reaches the file.
  std::string big(kMaxDatagram + 1, 'L');
  send(&collector, "192.0.2.1:27015", big);
  ASSERT_TRUE(collector.close_all(kNow));

  EXPECT_EQ(file_text(dir.path + "/192.0.2.1_27015/L00000001.log"),
            kStart + kLine + "L two\r\nL three\n");
  // The first sender sent a single start line, so a second file would mean that an ordinary line
  // or a dropped datagram had begun one.
  EXPECT_EQ(file_text(dir.path + "/192.0.2.1_27015/L00000002.log"), "(missing)");
  EXPECT_EQ(file_text(dir.path + "/2001-db8--1_27015/L00000001.log"), kStart + kLine);
  // The last datagram of this sender is split: its first kLine ends file 1, and its kStart and
  // second kLine make up file 2.
  EXPECT_EQ(file_text(dir.path + "/2001-db8--1_27015/L00000002.log"), kStart + kLine);

  // An empty ListenerStatus has neither bind address set, so no socket line comes before the
  // sources. Four lines each: the first sender's are the start, kLine, "L two" and "L three".
  EXPECT_EQ(collector.status_lines(ListenerStatus{}),
            "brindle listen: 192.0.2.1_27015 192.0.2.1:27015: 4 lines received, 4 written, "
            "1 files, last line 2026-12-24T07:14:52Z, 2 dropped (1 not log text, 1 too large)\n"
            "brindle listen: 2001-db8--1_27015 [2001:db8::1]:27015: 4 lines received, 4 written, "
            "2 files, last line 2026-12-24T07:14:52Z, 0 dropped\n");
}

// The list of sources is checked as well as the secret: a sender that is not listed is refused
// even with the right secret, and counted under the other senders.
TEST(Collector, ConfiguredSourcesAloneAreTakenUnderTheirNames) {
  TempDir dir;
  CollectorConfig config;
  config.out_dir = dir.path;
  config.rules.secret = "s3";
  std::string error;
  ASSERT_TRUE(parse_sources({"192.0.2.1:27015=main", "192.0.2.2:27015=quiet"}, &config.rules.sources,
                            &error));
  Collector collector(config);
  send(&collector, "192.0.2.1:27015", kHeader + "Ss3" + kStart);
  // This and the next datagram come from a listed sender, so both drops are counted on "main" and
  // not on the other senders.
  send(&collector, "192.0.2.1:27015", kHeader + "Sxx" + kLine);
  send(&collector, "192.0.2.1:27015", kHeader + "R" + kLine);
  // The same address as "main" but another port. Sources are matched on the whole endpoint, so
  // this is a stranger.
  send(&collector, "192.0.2.1:27016", kHeader + "Ss3" + kLine);
  send(&collector, "192.0.2.9:27015", kHeader + "Ss3" + kLine);
  ASSERT_TRUE(collector.close_all(kNow));
  EXPECT_EQ(file_text(dir.path + "/main/L00000001.log"), kStart);
  // No folder for a sender without lines, or one not listed.
  EXPECT_EQ(test_folder::entries(dir.path), std::vector<std::string>{"main"});

  // "quiet" has a row although it never sent: a configured source holds its record from the start,
  // while its folder waits for a first line.
  EXPECT_EQ(collector.status_lines(ListenerStatus{}),
            "brindle listen: main 192.0.2.1:27015: 1 lines received, 1 written, 1 files, "
            "last line 2026-12-24T07:14:52Z, 2 dropped (1 wrong secret, 1 missing secret)\n"
            "brindle listen: quiet 192.0.2.2:27015: 0 lines received, 0 written, 0 files, "
            "last line none, 0 dropped\n"
            "brindle listen: other senders: 2 dropped (2 not allowed)\n");
  std::string flat;
  ListenerStatus listener;
  listener.bind = "0.0.0.0:27500";
  listener.receive_buffer = 8388608;
  listener.kernel_drops = 7;
  listener.started_us = kNow;
  listener.now_us = kNow;
  // The JSON is flattened to one line per value or key list, so each expectation below can be
  // looked up on its own. The key lists also fix the order of the keys.
  ASSERT_TRUE(json_check::flatten(collector.status_json(listener), &flat))
      << flat;
  for (const char *line :
       {" {kernel_drops,bind,http_bind,receive_buffer,started,updated,sources,other_senders,http}",
        "kernel_drops = 7", "bind = \"0.0.0.0:27500\"", "http_bind = null",
        "receive_buffer = 8388608",
        "started = \"2026-12-24T07:14:52Z\"", "sources [2]",
        "sources[0] {name,address,lines_received,lines_written,lines_lost,files_written,"
        "starts_over_limit,last_line,dropped}",
        "sources[0].name = \"main\"", "sources[0].address = \"192.0.2.1:27015\"",
        "sources[0].lines_received = 1", "sources[0].lines_written = 1",
        "sources[0].files_written = 1", "sources[0].last_line = \"2026-12-24T07:14:52Z\"",
        "sources[0].dropped {too_short,wrong_header,unknown_type,not_log_text,wrong_secret,"
        "missing_secret,too_large}",
        "sources[0].dropped.wrong_secret = 1", "sources[0].dropped.missing_secret = 1",
        "sources[0].dropped.too_short = 0", "sources[1].name = \"quiet\"",
        "sources[1].last_line = null",
        "other_senders.dropped {too_short,wrong_header,unknown_type,not_log_text,wrong_secret,"
        "missing_secret,too_large,not_allowed,too_many_sources}",
        "other_senders.dropped.not_allowed = 2", "other_senders.dropped.too_many_sources = 0"}) {
    EXPECT_TRUE(has_line(flat, line)) << line << "\n" << flat;
  }
  // The configured secret is searched for in the whole flattened document, so a new status field
  // that printed the rules would fail here.
  EXPECT_EQ(flat.find("s3"), std::string::npos) << "the secret is never shown";
}

TEST(Collector, SendersBeyondTheLimitAreDroppedAndCounted) {
  TempDir dir;
  CollectorConfig config;
  config.out_dir = dir.path;
  config.max_sources = 2;
  Collector collector(config);
  // The first two senders take the two slots. The third is dropped, and so is the fourth, which
  // shares the first one's address but has another port and so needs a slot of its own.
  for (const char *from : {"192.0.2.1:1", "192.0.2.2:1", "192.0.2.3:1", "192.0.2.1:2"}) {
    send(&collector, from, kHeader + "R" + kLine);
  }
  // Full slots do not shut out a sender that already holds one: this line joins its first in the
  // same file.
  send(&collector, "192.0.2.2:1", kHeader + "R" + kLine);
  ASSERT_TRUE(collector.close_all(kNow));
  EXPECT_EQ(file_text(dir.path + "/192.0.2.2_1/L00000001.log"), kLine + kLine);
  EXPECT_EQ(file_text(dir.path + "/192.0.2.3_1/L00000001.log"), "(missing)");
  std::string lines = collector.status_lines(ListenerStatus{});
  EXPECT_NE(lines.find("brindle listen: other senders: 2 dropped (2 beyond the source limit)\n"),
            std::string::npos)
      << lines;
}

// Checks come before the slot is given. Otherwise three bad senders would fill the two slots and
// the good one below would be turned away.
TEST(Collector, OnlyADatagramThatPassedTheChecksTakesASlot) {
  TempDir dir;
  CollectorConfig config;
  config.out_dir = dir.path;
  config.rules.secret = "s3";
  config.max_sources = 2;
  Collector collector(config);
  // Forged senders with junk or a wrong secret, more than there are slots.
  for (const char *from : {"192.0.2.1:1", "192.0.2.2:1", "192.0.2.3:1"}) {
    send(&collector, from, kHeader + "Sxx" + kLine);
    send(&collector, from, kHeader + "R" + kLine);
    // Four bytes, one fewer than header and type need, so it is too short. Three senders with
    // three bad datagrams each give the nine drops expected below.
    send(&collector, from, "junk");
  }
  send(&collector, "192.0.2.9:1", kHeader + "Ss3" + kLine);
  // The sender now has a slot, so the same kind of drop is counted on its own row and not on the
  // other senders.
  send(&collector, "192.0.2.9:1", kHeader + "Sxx" + kLine);
  ASSERT_TRUE(collector.close_all(kNow));
  EXPECT_EQ(test_folder::entries(dir.path), std::vector<std::string>{"192.0.2.9_1"});
  EXPECT_EQ(collector.status_lines(ListenerStatus{}),
            "brindle listen: 192.0.2.9_1 192.0.2.9:1: 1 lines received, 1 written, 1 files, "
            "last line 2026-12-24T07:14:52Z, 1 dropped (1 wrong secret)\n"
            "brindle listen: other senders: 9 dropped (3 too short, 3 wrong secret, "
            "3 missing secret)\n");
}

TEST(Collector, IdleSourcesGiveTheirSlotBackAndGoOnInTheirFileWhenTheyReturn) {
  TempDir dir;
  int64_t elapsed = 0;  // the elapsed clock the rules go by
  CollectorConfig config;
  config.out_dir = dir.path;
  config.max_sources = 2;
  config.idle_us = 60 * G_USEC_PER_SEC;
  config.elapsed = [&elapsed] { return elapsed; };
  std::string error;
  ASSERT_TRUE(parse_sources({"192.0.2.1:1=main"}, &config.rules.sources, &error));
  Collector collector(config);
  send(&collector, "192.0.2.1:1", kHeader + "R" + kStart);
  // Without named sources: two senders fill the slots.
  CollectorConfig open_config = config;
  open_config.rules.sources.clear();
  Collector open_collector(open_config);
  std::string start = kHeader + "R" + kStart;
  std::string line = kHeader + "R" + kLine;
  open_collector.receive(at("192.0.2.5:1"), start.data(), start.size(), kNow);
  open_collector.receive(at("192.0.2.6:1"), line.data(), line.size(), kNow);
  open_collector.receive(at("192.0.2.7:1"), line.data(), line.size(), kNow);
  // The wall clock stepping on by hours decides nothing: only elapsed time.
  open_collector.sweep(kNow + 2 * 3600LL * G_USEC_PER_SEC);
  open_collector.receive(at("192.0.2.7:1"), line.data(), line.size(), kNow);
  EXPECT_NE(open_collector.status_lines(ListenerStatus{})
                .find("other senders: 2 dropped (2 beyond the source limit)"),
            std::string::npos);
  // An hour (here a minute) later the idle ones are gone and a new one gets in.
  elapsed += config.idle_us;
  open_collector.sweep(kNow);
  open_collector.receive(at("192.0.2.7:1"), line.data(), line.size(), kNow);
  // The one that comes back goes on in its file: the rest of its log.
  open_collector.receive(at("192.0.2.5:1"), line.data(), line.size(), kNow);
  ASSERT_TRUE(open_collector.close_all(kNow));
  std::string lines = open_collector.status_lines(ListenerStatus{});
  EXPECT_NE(lines.find("brindle listen: 192.0.2.7_1 192.0.2.7:1: 1 lines received"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("brindle listen: 192.0.2.5_1 192.0.2.5:1: 1 lines received, 1 written, "
                       "0 files"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("other senders: 2 dropped (2 beyond the source limit)"), std::string::npos)
      << lines;
  EXPECT_EQ(test_folder::texts(dir.path + "/192.0.2.5_1"),
            (std::vector<std::string>{kStart + kLine}));

  // The named source keeps its record and counters; only its file closes,
  // and its next line goes on in it.
  collector.sweep(kNow);
  collector.receive(at("192.0.2.1:1"), line.data(), line.size(), kNow);
  ASSERT_TRUE(collector.close_all(kNow));
  EXPECT_EQ(test_folder::texts(dir.path + "/main"), (std::vector<std::string>{kStart + kLine}));
  EXPECT_NE(collector.status_lines(ListenerStatus{}).find("main 192.0.2.1:1: 2 lines received"),
            std::string::npos);
}

// The wall clock steps forward two hours and back one while the disk is
// full: the retry and the idle hour go by elapsed time alone, so only the
// lines that found no room are lost, and the lines after it are written in
// the same file once the retry time has passed.
TEST(Collector, WallClockStepsDuringAFullDiskLoseNothingMore) {
  TempDir dir;
  int64_t elapsed = 1000 * G_USEC_PER_SEC;
  CollectorConfig config;
  config.out_dir = dir.path;
  config.elapsed = [&elapsed] { return elapsed; };
  std::string error;
  ASSERT_TRUE(parse_sources({"192.0.2.1:1=main"}, &config.rules.sources, &error));
  std::vector<std::string> errors;
  config.on_error = [&errors](const std::string &text) { errors.push_back(text); };
  Collector collector(config);
  // Lines of 100 bytes, so a file's size counts whole lines.
  auto line = [](int n) {
    std::string text = "L 11/03/2025 - 19:30:01: line " + std::to_string(n);
    return text + std::string(99 - text.size(), '.') + "\n";
  };
  const int64_t hour = 3600LL * G_USEC_PER_SEC;
  int next = 0;
  auto send_at = [&](int64_t wall, int count) {
    for (int i = 0; i < count; i++) {
      std::string datagram = kHeader + "R" + line(next++);
      collector.receive(at("192.0.2.1:1"), datagram.data(), datagram.size(), wall);
    }
    collector.flush(wall);
    collector.sweep(wall);
  };
  std::string start = kHeader + "R" + kStart;
  collector.receive(at("192.0.2.1:1"), start.data(), start.size(), kNow);
  send_at(kNow, 10);
  const std::string file = dir.path + "/main/L00000001.log";
  const size_t full = file_text(file).size();
  ASSERT_EQ(full, kStart.size() + 1000);
  {
    test_folder::FileSizeLimit disk_full(full);
    send_at(kNow, 3);  // no room: lost
    elapsed += 1 * G_USEC_PER_SEC;
    send_at(kNow + 2 * hour, 3);  // the clock steps forward
    elapsed += 1 * G_USEC_PER_SEC;
    send_at(kNow + hour, 3);  // and back an hour
  }
  EXPECT_EQ(errors.size(), 1u);
  // Room again; 6 s after it every line is written, though the wall clock
  // now reads an hour before the time of the failure.
  elapsed += 6 * G_USEC_PER_SEC;
  send_at(kNow + hour + 6 * G_USEC_PER_SEC, 5);
  elapsed += 2 * hour;  // the idle hour passes by elapsed time too
  collector.sweep(kNow + hour);
  send_at(kNow + hour, 2);
  ASSERT_TRUE(!collector.close_all(kNow + hour)) << "a write failed";
  std::string expected = kStart;
  for (int n = 0; n < 10; n++) expected += line(n);
  for (int n = 19; n < 26; n++) expected += line(n);
  EXPECT_EQ(test_folder::texts(dir.path + "/main"), std::vector<std::string>{expected});
  std::string flat;
  ASSERT_TRUE(json_check::flatten(collector.status_json(ListenerStatus{}), &flat));
  EXPECT_TRUE(has_line(flat, "sources[0].lines_received = 27")) << flat;
  EXPECT_TRUE(has_line(flat, "sources[0].lines_written = 18")) << flat;
  EXPECT_TRUE(has_line(flat, "sources[0].lines_lost = 9")) << flat;
  EXPECT_TRUE(has_line(flat, "sources[0].files_written = 1")) << flat;
  // The status shows the wall clock's time of the last line, as it read.
  EXPECT_TRUE(has_line(flat, "sources[0].last_line = \"2026-12-24T08:14:52Z\"")) << flat;
}

TEST(Collector, NewRulesRenameDropAndAddSourcesAndFilesGoOn) {
  TempDir dir;
  CollectorConfig config;
  config.out_dir = dir.path;
  std::string error;
  ASSERT_TRUE(parse_sources({"192.0.2.1:1=main", "192.0.2.2:1=old"}, &config.rules.sources,
                            &error));
  Collector collector(config);
  send(&collector, "192.0.2.1:1", kHeader + "R" + kStart);
  send(&collector, "192.0.2.2:1", kHeader + "R" + kStart);
  CollectorRules rules;
  rules.secret = "new";
  ASSERT_TRUE(parse_sources({"192.0.2.1:1=main", "192.0.2.3:1=added"}, &rules.sources, &error));
  collector.reconfigure(rules, kNow);
  send(&collector, "192.0.2.1:1", kHeader + "R" + kLine);   // no secret now
  send(&collector, "192.0.2.1:1", kHeader + "Snew" + kLine);
  send(&collector, "192.0.2.2:1", kHeader + "Snew" + kLine);  // no longer listed
  ASSERT_TRUE(collector.close_all(kNow));
  // The reload is no break in the log: the lines after it go on in its file.
  EXPECT_EQ(test_folder::texts(dir.path + "/main"), (std::vector<std::string>{kStart + kLine}));
  EXPECT_EQ(collector.status_lines(ListenerStatus{}),
            "brindle listen: main 192.0.2.1:1: 2 lines received, 2 written, 1 files, "
            "last line 2026-12-24T07:14:52Z, 1 dropped (1 missing secret)\n"
            "brindle listen: added 192.0.2.3:1: 0 lines received, 0 written, 0 files, "
            "last line none, 0 dropped\n"
            "brindle listen: other senders: 1 dropped (1 not allowed)\n");
}

TEST(Collector, RequestsAreAdmittedByNameAndSecretAndWrittenBeforeTheReply) {
  TempDir dir;
  CollectorConfig config;
  config.out_dir = dir.path;
  config.rules.secret = "s3";
  config.rules.http_sources = {"main"};
  Collector collector(config);
  std::string right = "s3";
  std::string wrong = "s4";
  std::string longer = "s3 ";
  EXPECT_EQ(collector.admit_http("main", &right), 200);
  EXPECT_EQ(collector.admit_http("main", &wrong), 401);
  // The right secret with a space after it. secret_matches compares only as many bytes as the
  // secret has and would accept this, so admit_http has to check the length as well.
  EXPECT_EQ(collector.admit_http("main", &longer), 401);
  EXPECT_EQ(collector.admit_http("main", nullptr), 401);
  // The name decides before the secret does: an unlisted name is 404 even with the right secret.
  EXPECT_EQ(collector.admit_http("other", &right), 404);
  EXPECT_EQ(collector.admit_http("..", &right), 404);
  // The first line comes in the HTTP form, without "L " and with milliseconds; it is stored in the
  // datagram form. The second is dropped alone, and the request still gets 200.
  std::string body = "11/17/2026 - 00:14:07.756 - Log file started\njunk\n";
  EXPECT_EQ(collector.receive_http("main", body.data(), body.size(), kNow), 200);
  // Written, not only buffered, when the reply goes.
  EXPECT_EQ(test_folder::texts(dir.path + "/main"),
            std::vector<std::string>{"L 11/17/2026 - 00:14:07: Log file started\n"});
  ListenerStatus listener;
  listener.http_bind = "127.0.0.1:8080";
  // The five refusals are those of admit_http above. The junk line is no refused request; it
  // counts as a drop of the source.
  EXPECT_EQ(collector.status_lines(listener),
            "brindle listen: HTTP 127.0.0.1:8080: 1 requests written, 5 refused (2 not found, "
            "2 wrong secret, 1 missing secret)\n"
            "brindle listen: main http: 1 lines received, 1 written, 1 files, "
            "last line 2026-12-24T07:14:52Z, 1 dropped (1 not log text)\n");
  ASSERT_TRUE(collector.close_all(kNow));
}

}  // namespace
}  // namespace brindle
