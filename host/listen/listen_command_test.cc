// listen_command_test.cc: `brindle listen` end to end on loopback, with ports
// the system chooses: senders stream log lines and junk, SIGTERM stops the
// collector, and brindle reads the folders it wrote.
#include <arpa/inet.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "host/listen/listen_run.h"
#include "host/listen/test_folder.h"
#include "host/report/json_check.h"
#include "tests/cli_run.h"
#include "tests/test_support.h"

namespace {

using cli_run::Result;
using listen_run::flat_status;
using listen_run::kHeader;
using listen_run::kLine;
using listen_run::kOther;
using listen_run::kStart;
using listen_run::Listener;
using listen_run::Sender;
using listen_run::source_path;
using listen_run::wait_for_bytes;
using json_check::has_line;
using test_folder::entries;
using test_folder::file_text;
using test_folder::texts;
using testing_support::TempDir;

// The JSON report of a folder, flattened, without the members that name the
// last file read or the time the run took.
std::string report_of(const std::string &folder) {
  Result r = cli_run::brindle({"-c", "samples/brindle.ini", "--format", "json", folder});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string flat;
  EXPECT_TRUE(json_check::flatten(r.out, &flat)) << flat;
  std::istringstream in(flat);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    // These two members differ between runs even on equal logs: a collected folder holds
    // L00000001.log where the sample folder holds L1103000.log, and the time taken changes from
    // run to run.
    if (line.rfind("file_path = ", 0) == 0 || line.rfind("elapsed_seconds = ", 0) == 0) continue;
    kept += line + "\n";
  }
  return kept;
}

std::string sample_log(const std::string &name) {
  return file_text(BRINDLE_SOURCE_DIR "/samples/logs/" + name);
}

struct Junk {
  std::string datagram;
  std::string reason;  // its key in status.json
};

// The entries after the first two begin with the right header and so reach the later checks. No
// secret is configured in the stream test, and an S datagram still counts as wrong_secret there.
// In the wrong_header entry the hex escape ends before R, which is no hexadecimal digit, so R is a
// byte of its own.
const Junk kJunk[] = {
    {"\xFF\xFF", "too_short"},
    {"\xFE\xFF\xFF\xFFR" + kLine, "wrong_header"},
    {kHeader + "Q" + kLine, "unknown_type"},
    {kHeader + "Rrcon from 10.0.0.1: \"status\"\n", "not_log_text"},
    {kHeader + "S1234" + kLine, "wrong_secret"},
};

// Streams `files` line by line as R datagrams with a junk datagram after
// every seventh line, pausing a millisecond every 50 datagrams; counts the
// junk sent by reason.
void stream(const Sender *sender, int to, const std::vector<std::string> *files,
            std::map<std::string, int> *junk_sent) {
  int sent = 0;
  int lines = 0;
  for (const std::string &file : *files) {
    std::istringstream in(sample_log(file));
    for (std::string line; std::getline(in, line);) {
      // getline took the newline off, so it is added again. The NUL is part of the std::string and
      // goes out with the datagram, but it must not reach the file, which the test compares byte
      // for byte.
      sender->send(to, kHeader + "R" + line + "\n" + '\0');
      if (++lines % 7 == 0) {
        const Junk &junk = kJunk[static_cast<size_t>(lines / 7) % (sizeof kJunk / sizeof kJunk[0])];
        sender->send(to, junk.datagram);
        (*junk_sent)[junk.reason]++;
        sent++;
      }
      // The pause gives the collector time to empty its receive buffer. UDP drops what does not
      // fit without telling the sender, and one lost line would fail the exact comparison of the
      // files.
      if (++sent % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

// Two threads stream to one collector at once; then the files, brindle's reports of them,
// status.json and the lines at exit are checked against what was sent. Each thread has its own
// sender, file list and junk map, so no lock is needed, and the results are read after both joins.
TEST(Listen, TwoStreamsOfTheSampleLogsGiveTheirReportsAmidJunk) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  Listener listener({"listen", "--bind", "127.0.0.1:0", out});
  ASSERT_GT(listener.port, 0);
  const std::vector<std::string> files[2] = {{"L1103000.log", "L1105002.log", "L1107004.log"},
                                             {"L1104001.log", "L1106003.log", "L1108005.log"}};
  Sender senders[2];
  std::map<std::string, int> junk[2];
  std::thread a(stream, &senders[0], listener.port, &files[0], &junk[0]);
  std::thread b(stream, &senders[1], listener.port, &files[1], &junk[1]);
  a.join();
  b.join();
  for (int i = 0; i < 2; i++) {
    size_t bytes = 0;
    for (const std::string &file : files[i]) {
      // Junk adds nothing to the sum, since none of it may reach a file. Waiting for the full size
      // means that the stop cannot come before the last line is written.
      bytes += sample_log(file).size();
    }
    wait_for_bytes(out + "/" + senders[i].folder(), bytes);
  }
  ASSERT_EQ(listener.stop(), 0) << listener.err;

  std::string flat = flat_status(out);
  EXPECT_TRUE(has_line(flat, "bind = \"127.0.0.1:" + std::to_string(listener.port) + "\""));
  EXPECT_TRUE(has_line(flat, "sources [2]")) << flat;
  for (int i = 0; i < 2; i++) {
    const std::string folder = out + "/" + senders[i].folder();
    // Each sample log arrives whole, as its own file, in the order sent.
    std::vector<std::string> logs = texts(folder);
    ASSERT_EQ(logs.size(), 3u) << folder;
    EXPECT_EQ(entries(folder),
              (std::vector<std::string>{"L00000001.log", "L00000002.log", "L00000003.log"}));
    size_t lines = 0;
    for (size_t f = 0; f < 3; f++) {
      std::string sample = sample_log(files[i][f]);
      // The comparison stands inside EXPECT_TRUE so that a difference prints the file's name
      // instead of two whole logs.
      EXPECT_TRUE(logs[f] == sample) << files[i][f] << " differs";
      lines += static_cast<size_t>(std::count(sample.begin(), sample.end(), '\n'));
    }

    // brindle reads the collected folder as it reads the sample logs.
    TempDir expected;
    for (const std::string &file : files[i]) {
      expected.write(file, sample_log(file));
    }
    std::string collected = report_of(folder);
    // Two empty reports would be equal too; the size rules that out.
    EXPECT_GT(collected.size(), 10000u);
    EXPECT_TRUE(collected == report_of(expected.path)) << "the reports differ for " << folder;

    // The status counts each kind of junk.
    std::string at = source_path(flat, senders[i].folder());
    EXPECT_TRUE(has_line(flat, at + ".address = \"" + senders[i].address() + "\""));
    EXPECT_TRUE(has_line(flat, at + ".lines_received = " + std::to_string(lines)));
    EXPECT_TRUE(has_line(flat, at + ".lines_written = " + std::to_string(lines)));
    EXPECT_TRUE(has_line(flat, at + ".files_written = 3"));
    int dropped = 0;
    for (const Junk &kind : kJunk) {
      // The map gives 0 for a kind that was not sent, and EXPECT_GT then fails. Without that
      // check, a sample too short to reach some kind would match a count of 0 and prove nothing.
      int count = junk[i][kind.reason];
      dropped += count;
      EXPECT_GT(count, 0);
      EXPECT_TRUE(has_line(flat, at + ".dropped." + kind.reason + " = " + std::to_string(count)))
          << kind.reason << "\n" << flat;
    }
    EXPECT_TRUE(has_line(flat, at + ".dropped.missing_secret = 0"));
    // And so does the line at exit.
    std::string line = "brindle listen: " + senders[i].folder() + " " + senders[i].address() +
                       ": " + std::to_string(lines) + " lines received, " +
                       std::to_string(lines) + " written, 3 files, last line ";
    size_t found = listener.err.find(line);
    ASSERT_NE(found, std::string::npos) << line << "\n" << listener.err;
    std::string rest = listener.err.substr(found + line.size());
    // The time in this line cannot be known beforehand, so what follows it is checked separately.
    // The cut at the newline keeps the other source's dropped count from satisfying the check.
    rest = rest.substr(0, rest.find('\n'));
    EXPECT_NE(rest.find("Z, " + std::to_string(dropped) + " dropped ("), std::string::npos)
        << rest;
  }
}

TEST(Listen, SecretDecidesWhichDatagramsCount) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  std::string ini = dir.write("listen.ini", "[listen]\nsecret = s3cret!\n");
  Listener listener({"-c", ini, "listen", "--bind", "127.0.0.1:0", out});
  ASSERT_GT(listener.port, 0);
  Sender sender;
  for (const std::string &datagram : {
           kHeader + "Ss3cret!" + kStart + '\0',   // right
           kHeader + "Ss3cret?" + kLine + '\0',    // wrong
           kHeader + "Ss3cre" + '\0',              // wrong: cut short
           kHeader + "S" + kLine + '\0',           // wrong: none
           kHeader + "R" + kLine + '\0',           // missing
           kHeader + "log " + kLine + '\0',        // missing
           kHeader + "Ss3cret!" + kOther + '\0',   // right
       }) {
    sender.send(listener.port, datagram);
  }
  const std::string folder = out + "/" + sender.folder();
  // The datagram with kOther was sent last, so once its bytes are in the file the collector has
  // dealt with the five bad ones ahead of it, and the counts below are complete.
  wait_for_bytes(folder, kStart.size() + kOther.size());
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  EXPECT_EQ(texts(folder), (std::vector<std::string>{kStart + kOther}));
  std::string flat = flat_status(out);
  std::string at = source_path(flat, sender.folder());
  // Three are wrong: the last byte differs, the datagram ends before the secret is complete, or
  // log text stands where the secret belongs. The R and log forms have no place for a secret and
  // count as missing.
  EXPECT_TRUE(has_line(flat, at + ".dropped.wrong_secret = 3")) << flat;
  EXPECT_TRUE(has_line(flat, at + ".dropped.missing_secret = 2")) << flat;
  EXPECT_TRUE(has_line(flat, at + ".lines_written = 2")) << flat;
  EXPECT_EQ(file_text(out + "/status.json").find("s3cret"), std::string::npos);
  EXPECT_EQ(listener.err.find("s3cret"), std::string::npos) << listener.err;
}

TEST(Listen, OnlyTheConfiguredSourcesAreTakenUnderTheirNames) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  // The senders are made before the listener, because their addresses go into its configuration.
  Sender main_server;
  Sender quiet;
  Sender stranger;
  std::string ini = dir.write("listen.ini", "[listen]\nsources = " + main_server.address() +
                                                "=main;" + quiet.address() + "=quiet\n");
  Listener listener({"-c", ini, "listen", "--bind", "127.0.0.1:0", out});
  ASSERT_GT(listener.port, 0);
  // The stranger sends first, so its two datagrams are ahead in the queue and have been counted by
  // the time main_server's line is in the file.
  stranger.send(listener.port, kHeader + "R" + kStart + '\0');
  stranger.send(listener.port, kHeader + "R" + kLine + '\0');
  main_server.send(listener.port, kHeader + "R" + kStart + '\0');
  wait_for_bytes(out + "/main", kStart.size());
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  // The stranger gets no folder, and neither does quiet: a configured source that sent nothing
  // leaves no empty folder, though the status still lists it.
  EXPECT_EQ(entries(out), (std::vector<std::string>{"main", "status.json"}));
  EXPECT_EQ(texts(out + "/main"), (std::vector<std::string>{kStart}));
  std::string flat = flat_status(out);
  EXPECT_TRUE(has_line(flat, "other_senders.dropped.not_allowed = 2")) << flat;
  EXPECT_TRUE(has_line(flat, source_path(flat, "quiet") + ".lines_received = 0")) << flat;
  EXPECT_NE(listener.err.find("brindle listen: quiet " + quiet.address() +
                              ": 0 lines received, 0 written, 0 files, last line none, "
                              "0 dropped\nbrindle listen: other senders: 2 dropped (2 not "
                              "allowed)\n"),
            std::string::npos)
      << listener.err;
}

// 2 + 6,000 + 1 = 6,003 bytes, and 60,003 for the huge line below. IPv4 lets a UDP datagram carry
// 65,507 bytes, which leaves 5,504 for the header, the type and the short lines sent around the
// huge one.
const std::string kLongLine = "L " + std::string(6000, 'a') + "\n";
const std::string kHugeLine = "L " + std::string(60000, 'b') + "\n";

// The cases share one collector, but each has a sender and so a folder of its own, and one case
// cannot change the files of another. The final comparison covers the number of files as well as
// their text, so a wrong split fails too.
TEST(Listen, DatagramFormsAreWrittenAsReceived) {
  struct Case {
    std::vector<std::string> datagrams;
    std::vector<std::string> files;
  } cases[] = {
      // The older engines' form.
      {{kHeader + "log " + kStart + '\0', kHeader + "log " + kLine}, {kStart + kLine}},
      // Several lines in one datagram; a line that starts a log starts a file.
      {{kHeader + "R" + kStart + kLine + kStart + kOther + '\0'},
       {kStart + kLine, kStart + kOther}},
      // A newline added when the text has none; nothing after the NUL.
      {{kHeader + "R" + kStart.substr(0, kStart.size() - 1), kHeader + "R" + kLine + '\0' + kOther},
       {kStart + kLine}},
      // The first line after the start begins a file even when it is no log start.
      {{kHeader + "R" + kLine + '\0', kHeader + "R" + kStart + '\0'}, {kLine, kStart}},
      // Datagrams larger than the receive slot of a usual line arrive whole.
      {{kHeader + "R" + kLongLine, kHeader + "R" + kLine + kHugeLine + kLine},
       {kLongLine + kLine + kHugeLine + kLine}},
  };
  TempDir dir;
  const std::string out = dir.path + "/out";
  Listener listener({"listen", "--bind", "127.0.0.1:0", out});
  ASSERT_GT(listener.port, 0);
  std::vector<std::unique_ptr<Sender>> senders;
  for (const Case &c : cases) {
    senders.push_back(std::make_unique<Sender>());
    for (const std::string &datagram : c.datagrams) senders.back()->send(listener.port, datagram);
  }
  for (size_t i = 0; i < senders.size(); i++) {
    size_t bytes = 0;
    for (const std::string &file : cases[i].files) bytes += file.size();
    wait_for_bytes(out + "/" + senders[i]->folder(), bytes);
  }
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  for (size_t i = 0; i < senders.size(); i++) {
    EXPECT_EQ(texts(out + "/" + senders[i]->folder()), cases[i].files) << "case " << i;
  }
}

// The collector runs twice over one output folder. The first run leaves two files, as its datagram
// holds two log starts; the second must take number 3 rather than write over or add to what is
// there.
TEST(Listen, RestartContinuesTheNumberingAndLoadsNoPlugin) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  // Declared outside the inner block, so both runs see the same address and port and use the same
  // folder.
  Sender sender;
  const std::string folder = out + "/" + sender.folder();
  {
    Listener listener({"listen", "--bind", "127.0.0.1:0", out});
    ASSERT_GT(listener.port, 0);
    sender.send(listener.port, kHeader + "R" + kStart + kLine + kStart + kLine + '\0');
    wait_for_bytes(folder, 2 * (kStart.size() + kLine.size()));
    ASSERT_EQ(listener.stop(), 0) << listener.err;
  }
  // The plug-ins are not needed: a folder without them does not matter.
  Listener listener({"--plugin-dir", dir.path, "listen", "--bind", "127.0.0.1:0", out});
  ASSERT_GT(listener.port, 0);
  sender.send(listener.port, kHeader + "R" + kOther + '\0');
  // The first run's bytes still count, so the sum covers both runs; a wait for kOther's size alone
  // would be over at once.
  wait_for_bytes(folder, 2 * (kStart.size() + kLine.size()) + kOther.size());
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  EXPECT_EQ(entries(folder),
            (std::vector<std::string>{"L00000001.log", "L00000002.log", "L00000003.log"}));
  // kOther starts no log, yet it stands alone in the third file: a new run does not go on in the
  // last file of the one before.
  EXPECT_EQ(texts(folder),
            (std::vector<std::string>{kStart + kLine, kStart + kLine, kOther}));
}

// An IPv6 socket that also takes IPv4 shows an IPv4 peer in mapped form, with ::ffff: before the
// address. The folder name and the address in the status must be the plain IPv4 ones, as with an
// IPv4 socket.
TEST(Listen, DualStackSocketTakesIpv4SendersUnderTheirIpv4Address) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  Listener listener({"listen", "--bind", "[::]:0", out});
  // Port 0 means that the listener did not start. The test is skipped for this one message;
  // another failure goes on to the ASSERT below.
  if (listener.port == 0 && listener.err.find("cannot make a UDP socket") != std::string::npos) {
    GTEST_SKIP() << "no IPv6 here: " << listener.err;
  }
  ASSERT_GT(listener.port, 0) << listener.err;
  EXPECT_EQ(listener.bound, "[::]:" + std::to_string(listener.port));
  Sender sender;
  sender.send(listener.port, kHeader + "R" + kStart + '\0');
  wait_for_bytes(out + "/" + sender.folder(), kStart.size());
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  std::string flat = flat_status(out);
  EXPECT_TRUE(has_line(flat, "bind = \"" + listener.bound + "\"")) << flat;
  EXPECT_TRUE(has_line(flat, source_path(flat, sender.folder()) + ".address = \"" +
                                 sender.address() + "\""))
      << flat;
}

// Each case names the exit status and the exact stderr text: 1 where the output folder cannot be
// made, 2 where the command line or the configuration is wrong.
TEST(Listen, StartFailuresExitAtOnce) {
  TempDir dir;
  std::string file = dir.write("file", "");
  std::string bad_sources = dir.write("sources.ini", "[listen]\nsources = 127.0.0.1:27015\n");
  std::string bad_bind = dir.write("bind.ini", "[listen]\nbind = 127.0.0.1\n");
  std::string spaced = dir.write("spaced.ini", "[listen]\nsecret = s3cret \n");
  // As a folder name the second item would lead out of the output folder; the rule on characters
  // refuses it.
  std::string bad_names = dir.write("names.ini", "[listen]\nhttp_sources = main;../x\n");
  std::string bad_limit = dir.write("limit.ini", "[listen]\nmax_files_per_minute = -1\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"listen", "--bind", "127.0.0.1:0", file}, 1,
       "brindle: cannot make the folder " + file + ": Not a directory\n"},
      {{"listen", "--bind", "127.0.0.1:0", file + "/out"}, 1,
       "brindle: cannot make the folder " + file + "/out: Not a directory\n"},
      {{"-c", bad_sources, "listen", dir.path}, 2,
       "brindle: configuration: [listen] sources: item \"127.0.0.1:27015\": is not "
       "ADDR:PORT=NAME\n"},
      {{"-c", bad_bind, "listen", dir.path}, 2,
       "brindle: configuration: [listen] bind: \"127.0.0.1\" is not ADDR:PORT (an IPv6 address "
       "goes in brackets)\n"},
      {{"listen", "--bind", "[::1]:99999", dir.path}, 2,
       "brindle: --bind: \"99999\" is not a port from 0 to 65535\n"},
      {{"-c", spaced, "listen", dir.path}, 2,
       "brindle: configuration: [listen] secret: begins or ends with a space\n"},
      {{"-c", bad_names, "listen", dir.path}, 2,
       "brindle: configuration: [listen] http_sources: item \"../x\": the name must be 1 to 32 "
       "letters, digits, '_' or '-'\n"},
      {{"-c", bad_limit, "listen", dir.path}, 2,
       "brindle: configuration " + bad_limit + ": line 2: [listen] max_files_per_minute: Value "
       "\u201c-1\u201d is not a whole number from 0 to 4294967295.\n"},
      {{"listen", "--bind", "none", dir.path}, 2,
       "brindle: listen: nothing to receive on: UDP is off (none) and no HTTP address is "
       "given\n"},
      {{"listen", "--http", "localhost:80", dir.path}, 2,
       "brindle: --http: \"localhost\" is not a numeric IPv4 address\n"},
  };
  for (const Case &c : cases) {
    Result r = cli_run::brindle(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
    EXPECT_EQ(r.err, c.err);
  }
  // Just the files the test wrote are there, in sorted order. Several cases use dir.path as the
  // output folder, so a status.json or a source folder made before the failure would show up here.
  EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"bind.ini", "file", "limit.ini",
                                                         "names.ini", "sources.ini",
                                                         "spaced.ini"}));
}

TEST(Listen, AFolderThatTakesNoFilesIsExitOne) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  TempDir dir;
  std::string out = dir.path + "/out";
  // 0555 allows reading and entering the folder but not creating a file in it. So the folder
  // itself is accepted, and the failure comes with the writing of the status file.
  ASSERT_EQ(g_mkdir(out.c_str(), 0555), 0);
  Result r = cli_run::brindle({"listen", "--bind", "127.0.0.1:0", out});
  g_chmod(out.c_str(), 0755);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("brindle: cannot write the status file: ", 0), 0u) << r.err;
  EXPECT_EQ(entries(out), std::vector<std::string>{});
}

}  // namespace
