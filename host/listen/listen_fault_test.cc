// listen_fault_test.cc: `brindle listen` under attack and faults, end to end
// on loopback: forged senders, a stall under a flood, a full disk, a
// deleted folder, a flood of log starts, a reload, and the service
// manager's protocol; and that a log streamed across a reload or a full
// disk reads as the same log.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/listen/listen_run.h"
#include "host/listen/test_folder.h"
#include "host/report/json_check.h"
#include "tests/cli_run.h"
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
using listen_run::source_path;
using listen_run::wait_for_bytes;
using listen_run::wait_until;
using test_folder::entries;
using test_folder::file_text;
using test_folder::texts;
using testing_support::TempDir;

const std::string kThird = "L 11/03/2025 - 19:30:03: World triggered \"Round_Draw\"\n";

// Removes a folder of files.
void remove_folder(const std::string &folder) {
  for (const std::string &name : entries(folder)) g_remove((folder + "/" + name).c_str());
  g_rmdir(folder.c_str());
}

size_t folder_bytes(const std::string &folder) {
  size_t total = 0;
  for (const std::string &text : texts(folder)) total += text.size();
  return total;
}

// Sends `count` datagrams at about `per_second`, a slice every millisecond;
// returns how many the system took.
long paced(const Sender &sender, int to, const std::string &datagram, long count,
           long per_second) {
  long sent = 0;
  auto begin = std::chrono::steady_clock::now();
  for (long i = 0; i < count; i++) {
    if (sender.send(to, datagram)) sent++;
    // The due time is counted from the beginning, not from the last send, so delays do not add up:
    // at 5,000 a second, datagram 100 is due after 20,000 microseconds, and a late one goes out at
    // once. The product needs a 64-bit long, as 40,000 * 1,000,000 does not fit 32 bits.
    long due_us = i * 1000000 / per_second;
    auto due = begin + std::chrono::microseconds(due_us);
    if (std::chrono::steady_clock::now() < due) std::this_thread::sleep_until(due);
  }
  return sent;
}

TEST(ListenFaults, ForgedSendersWithAWrongSecretTakeNoSlot) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  std::string ini = dir.write("listen.ini", "[listen]\nsecret = s3cret\n");
  Listener listener({"-c", ini, "listen", "--bind", "127.0.0.1:0", out});
  ASSERT_GT(listener.port, 0) << listener.err;
  // 1,000 senders, as many as there are slots, each from a port of its own.
  for (int i = 0; i < 1000; i++) {
    Sender forged;
    forged.send(listener.port, kHeader + "Swrong" + kLine + '\0');
  }
  Sender real;
  real.send(listener.port, kHeader + "Ss3cret" + kStart + '\0');
  wait_for_bytes(out + "/" + real.folder(), kStart.size());
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  EXPECT_EQ(entries(out), (std::vector<std::string>{real.folder(), "status.json"}));
  std::string flat = flat_status(out);
  EXPECT_TRUE(has_line(flat, "sources [1]")) << flat;
  // The forged datagrams share one counter under other_senders, because a sender whose secret is
  // wrong gets no entry of its own. Had they taken the slots, the real sender would have found
  // none left.
  EXPECT_TRUE(has_line(flat, "other_senders.dropped.wrong_secret = 1000")) << flat;
  EXPECT_TRUE(has_line(flat, "other_senders.dropped.too_many_sources = 0")) << flat;
}

TEST(ListenFaults, DatagramsLostInAStallAreTheKernelDrops) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  Listener listener({"listen", "--bind", "127.0.0.1:0", out});
  ASSERT_GT(listener.port, 0) << listener.err;
  Sender sender;
  const std::string datagram = kHeader + "R" + kLine;
  // One line goes through before the stall, so that the sender has its folder and its entry in the
  // status. It is the 1 that sent begins with below.
  sender.send(listener.port, kHeader + "R" + kStart);
  const std::string folder = out + "/" + sender.folder();
  wait_for_bytes(folder, kStart.size());
  // Stopped, it reads nothing: the flood overflows its receive buffer.
  listener.signal(SIGSTOP);
  long sent = 1;
  for (int i = 0; i < 100000; i++) {
    // send succeeds even when the receiver's buffer is full and the kernel drops the datagram, so
    // sent minus the lines written is the loss as seen from outside.
    if (sender.send(listener.port, datagram)) sent++;
  }
  listener.signal(SIGCONT);
  // What was queued is written; then nothing more comes.
  size_t before = 0;
  // Two equal readings a second apart end the wait. before is 0 at first, so the first reading
  // cannot settle it, and the size must be past kStart, so that the time before the collector
  // wakes up is not taken for the end.
  wait_until([&] {
    size_t now = folder_bytes(folder);
    bool settled = now == before && now > kStart.size();
    before = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    return settled;
  });
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  std::string flat = flat_status(out);
  long long written = number_at(flat, source_path(flat, sender.folder()) + ".lines_written");
  long long drops = number_at(flat, "kernel_drops");
  long long lost = sent - written;
  ASSERT_GT(lost, 0) << "the flood fitted the receive buffer";
  // The two numbers may differ by a twentieth: with 60,000 lost, by 3,000 either way.
  EXPECT_LE(std::llabs(drops - lost), lost / 20) << "lost " << lost << ", kernel drops " << drops;
  EXPECT_NE(listener.err.find("datagrams dropped by the kernel"), std::string::npos)
      << listener.err;
}

// A tmpfs of 256 KiB, mounted for the test and unmounted after.
class SmallDisk {
 public:
  // mount needs root, and the && keeps it from being tried without. For root, errno is still that
  // of mount when why is filled in, as nothing runs in between. A failure leaves an object whose
  // mounted() is false, and the tests then skip.
  explicit SmallDisk(const std::string &path) : path_(path) {
    g_mkdir(path.c_str(), 0755);
    mounted_ = geteuid() == 0 && mount("tmpfs", path.c_str(), "tmpfs", 0, "size=256k") == 0;
    if (!mounted_) why = geteuid() != 0 ? "not root" : std::string("mount: ") + strerror(errno);
  }
  // MNT_DETACH takes the mount out of the tree at once, even if a file on it is still open. The
  // tests declare the disk after the TempDir and before the listener, so the listener goes first
  // and the mount before the folder under it.
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  std::string why;

 private:
  std::string path_;
  bool mounted_ = false;
};

// Fills the disk at `path` with a file of its own; false when it could not.
bool fill(const std::string &path) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::string block(4096, 'x');
  // A short write is the sign that the disk is full, and it ends the loop. The path must therefore
  // lie inside a SmallDisk, or the loop would go on until a real disk was full. The result of
  // fclose is not looked at, since a failed flush is expected here.
  while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
  }
  std::fclose(file);
  return true;
}

TEST(ListenFaults, AFullDiskLeavesWholeLinesAndWritingResumesWhenThereIsRoom) {
  TempDir dir;
  SmallDisk disk(dir.path + "/disk");
  if (!disk.mounted()) GTEST_SKIP() << "no small disk: " << disk.why;
  const std::string out = dir.path + "/disk/out";
  Listener listener({"listen", "--bind", "127.0.0.1:0", out});
  ASSERT_GT(listener.port, 0) << listener.err;
  Sender sender;
  const std::string folder = out + "/" + sender.folder();
  // Every line is 100 bytes, so the bytes of the files count whole lines.
  const std::string line = "L 11/03/2025 - 19:30:01: " + std::string(74, 'x') + "\n";
  // 25 bytes up to the text, 74 of x and the newline make 100. The checks below depend on this:
  // 5,000 bytes are 50 lines, and a remainder of size % 100 would be a torn line.
  ASSERT_EQ(line.size(), 100u);
  for (int i = 0; i < 50; i++) sender.send(listener.port, kHeader + "R" + line);
  wait_for_bytes(folder, 5000);
  ASSERT_TRUE(fill(dir.path + "/disk/filler"));
  // Lines that find no room: lost, counted, and no part of one in a file.
  long sent = 50;
  sent += paced(sender, listener.port, kHeader + "R" + line, 400, 2000);
  // (status.json cannot be written meanwhile either.) Once the files stop
  // growing, the collector has tried to write.
  size_t before = 0;
  wait_until([&] {
    size_t now = folder_bytes(folder);
    bool settled = now == before;
    before = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    return settled;
  });
  // Room again: within the retry time the same file takes the lines, the
  // rest of the same log.
  ASSERT_EQ(g_remove((dir.path + "/disk/filler").c_str()), 0);
  size_t bytes_before = folder_bytes(folder);
  auto freed = std::chrono::steady_clock::now();
  // Each try sends one more line, so there is something to write once the collector tries again.
  // The remainder of 0 makes sure that the growth seen ends with a whole line.
  bool resumed = wait_until([&] {
    if (sender.send(listener.port, kHeader + "R" + line)) sent++;
    size_t bytes = folder_bytes(folder);
    return bytes > bytes_before && bytes % 100 == 0;
  });
  EXPECT_EQ(entries(folder), std::vector<std::string>{"L00000001.log"});
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - freed).count();
  EXPECT_TRUE(resumed);
  EXPECT_LT(took, 10.0) << "retried at least every 5 s";
  // A file could not be written: exit 1.
  ASSERT_EQ(listener.stop(), 1) << listener.err;
  std::string flat = flat_status(out);
  std::string at = source_path(flat, sender.folder());
  long long written = number_at(flat, at + ".lines_written");
  long long lost = number_at(flat, at + ".lines_lost");
  EXPECT_GT(lost, 0);
  // Measured against what was received, not what was sent, so a datagram lost on the way does not
  // disturb the sum. The number of lost lines depends on timing; the test asks for more than 0 and
  // for an exact balance.
  EXPECT_EQ(number_at(flat, at + ".lines_received"), written + lost);
  EXPECT_EQ(static_cast<long long>(folder_bytes(folder)), written * 100);
  for (const std::string &text : texts(folder)) {
    EXPECT_TRUE(text.empty() || text.back() == '\n');
    EXPECT_EQ(text.size() % 100, 0u);
  }
  EXPECT_NE(listener.err.find("No space left on device"), std::string::npos) << listener.err;
}

// The lines of a sample log, each with its newline.
std::vector<std::string> sample_lines() {
  std::vector<std::string> lines;
  std::string text = file_text(std::string(BRINDLE_SOURCE_DIR) + "/samples/logs/L1103000.log");
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

// The players, weapons and maps of brindle's report of `folder`.
std::string statistics(const std::string &folder) {
  cli_run::Result r = cli_run::brindle({"-f", "json", folder});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string flat;
  EXPECT_TRUE(json_check::flatten(r.out, &flat)) << r.out;
  std::string kept;
  size_t at = 0;
  while (at < flat.size()) {
    size_t end = flat.find('\n', at);
    end = end == std::string::npos ? flat.size() : end + 1;
    std::string line = flat.substr(at, end - at);
    // Keeping these three groups leaves out what depends on the folder and the run, so a streamed
    // log and a copy written in one go can be compared as text.
    if (line.rfind("players", 0) == 0 || line.rfind("weapons", 0) == 0 ||
        line.rfind("maps", 0) == 0) {
      kept += line;
    }
    at = end;
  }
  return kept;
}

// The statistics of `text` as the one log of a folder.
std::string statistics_of_log(const TempDir &dir, const std::string &text) {
  g_mkdir((dir.path + "/log").c_str(), 0755);
  dir.write("log/L00000001.log", text);
  return statistics(dir.path + "/log");
}

void send_lines(const Sender &sender, int port, const std::vector<std::string> &lines,
                size_t from, size_t to) {
  for (size_t i = from; i < to; i++) sender.send(port, kHeader + "R" + lines[i]);
}

// The reload falls in the middle of the log: the first half is on disk before the signal, and the
// second goes out after the message that the reload is done. A reload that began another file or
// lost its place would show in the comparison with whole.
TEST(ListenFaults, ALogStreamedAcrossAReloadReportsAsTheLog) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  std::string ini = dir.write("listen.ini", "[listen]\n");
  Listener listener({"-c", ini, "listen", "--bind", "127.0.0.1:0", out});
  ASSERT_GT(listener.port, 0) << listener.err;
  Sender sender;
  const std::string folder = out + "/" + sender.folder();
  std::vector<std::string> lines = sample_lines();
  ASSERT_GT(lines.size(), 900u);
  std::string whole;
  for (const std::string &line : lines) whole += line;
  size_t half = lines.size() / 2;
  size_t half_bytes = 0;
  for (size_t i = 0; i < half; i++) half_bytes += lines[i].size();
  send_lines(sender, listener.port, lines, 0, half);
  wait_for_bytes(folder, half_bytes);
  listener.signal(SIGHUP);
  ASSERT_TRUE(listener.wait_for_line("brindle listen: configuration reloaded"));
  send_lines(sender, listener.port, lines, half, lines.size());
  wait_for_bytes(folder, whole.size());
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  EXPECT_EQ(texts(folder), std::vector<std::string>{whole});
  std::string streamed = statistics(folder);
  EXPECT_NE(streamed.find(".kills = "), std::string::npos) << streamed;
  EXPECT_EQ(streamed, statistics_of_log(dir, whole));
}

TEST(ListenFaults, ALogStreamedAcrossAFullDiskReportsAsTheLinesItsFilesHold) {
  TempDir dir;
  SmallDisk disk(dir.path + "/disk");
  if (!disk.mounted()) GTEST_SKIP() << "no small disk: " << disk.why;
  const std::string out = dir.path + "/disk/out";
  Listener listener({"listen", "--bind", "127.0.0.1:0", out});
  ASSERT_GT(listener.port, 0) << listener.err;
  Sender sender;
  const std::string folder = out + "/" + sender.folder();
  std::vector<std::string> lines = sample_lines();
  const size_t full_at = 400;
  const size_t room_at = 500;
  std::string kept;
  for (size_t i = 0; i < full_at; i++) kept += lines[i];
  send_lines(sender, listener.port, lines, 0, full_at);
  wait_for_bytes(folder, kept.size());
  ASSERT_TRUE(fill(dir.path + "/disk/filler"));
  // These find no room: lost and counted. Once the folder stops growing the
  // collector has tried to write them.
  send_lines(sender, listener.port, lines, full_at, room_at);
  // A fixed wait, because the hundred lines must be tried and given up before room returns; if
  // some were written later, the exact counts below would not hold.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(g_remove((dir.path + "/disk/filler").c_str()), 0);
  // 6 s after room returned, the rest is written into the same file.
  std::this_thread::sleep_for(std::chrono::seconds(6));
  for (size_t i = room_at; i < lines.size(); i++) kept += lines[i];
  send_lines(sender, listener.port, lines, room_at, lines.size());
  wait_for_bytes(folder, kept.size());
  ASSERT_EQ(listener.stop(), 1) << "a write failed: " << listener.err;
  EXPECT_EQ(texts(folder), std::vector<std::string>{kept});
  std::string flat = flat_status(out);
  std::string at = source_path(flat, sender.folder());
  EXPECT_EQ(number_at(flat, at + ".lines_lost"), static_cast<long long>(room_at - full_at));
  EXPECT_EQ(number_at(flat, at + ".lines_written"),
            static_cast<long long>(lines.size() - (room_at - full_at)));
  std::string streamed = statistics(folder);
  EXPECT_NE(streamed.find(".kills = "), std::string::npos) << streamed;
  EXPECT_EQ(streamed, statistics_of_log(dir, kept));
}

TEST(ListenFaults, ADeletedSourceFolderIsMadeAgainWithoutALogStart) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  Listener listener({"listen", "--bind", "127.0.0.1:0", out});
  ASSERT_GT(listener.port, 0) << listener.err;
  Sender sender;
  const std::string folder = out + "/" + sender.folder();
  sender.send(listener.port, kHeader + "R" + kStart + kLine);
  wait_for_bytes(folder, kStart.size() + kLine.size());
  remove_folder(folder);
  // This must hold before the next send: with the old folder still there, its old bytes would
  // satisfy the wait below.
  ASSERT_FALSE(g_file_test(folder.c_str(), G_FILE_TEST_EXISTS));
  sender.send(listener.port, kHeader + "R" + kOther);
  wait_for_bytes(folder, kOther.size());
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  // The new folder is empty and gives no number to count from, so the number goes on from what the
  // running collector knows, and L00000001.log does not come back.
  EXPECT_EQ(entries(folder), std::vector<std::string>{"L00000002.log"});
  EXPECT_EQ(texts(folder), std::vector<std::string>{kOther});
}

// Both streams last about 2 seconds, 10,000 datagrams at 5,000 a second and 40,000 at 20,000, so
// they overlap. The threads write one counter each, and these are read after the joins.
TEST(ListenFaults, AFloodOfLogStartsStarvesNoOtherStream) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  Listener listener({"listen", "--bind", "127.0.0.1:0", out});
  ASSERT_GT(listener.port, 0) << listener.err;
  Sender spam;
  Sender normal;
  long spam_sent = 0;
  long normal_sent = 0;
  std::thread a([&] {
    spam_sent = paced(spam, listener.port, kHeader + "R" + kStart, 10000, 5000);
  });
  std::thread b([&] {
    normal_sent = 1;
    normal.send(listener.port, kHeader + "R" + kStart);
    normal_sent += paced(normal, listener.port, kHeader + "R" + kLine, 40000, 20000);
  });
  a.join();
  b.join();
  wait_for_bytes(out + "/" + normal.folder(), kStart.size() + (normal_sent - 1) * kLine.size());
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  std::string flat = flat_status(out);
  std::string at = source_path(flat, normal.folder());
  EXPECT_EQ(number_at(flat, at + ".lines_written"), normal_sent);
  EXPECT_EQ(number_at(flat, at + ".lines_lost"), 0);
  // The flood got its 30 files of the minute, and the rest of its starts
  // went on in the last of them.
  std::string spammer = source_path(flat, spam.folder());
  EXPECT_EQ(number_at(flat, spammer + ".files_written"), 30);
  long long spam_received = number_at(flat, spammer + ".lines_received");
  EXPECT_GT(spam_received, spam_sent / 2);
  // The flood may lose datagrams on the way, so the sum starts from what was received: with 10,000
  // received, 30 opened a file and 9,970 are over the limit.
  EXPECT_EQ(number_at(flat, spammer + ".starts_over_limit"), spam_received - 30);
  EXPECT_EQ(entries(out + "/" + spam.folder()).size(), 30u);
}

TEST(ListenFaults, SighupReloadsTheRulesAndTheLogGoesOnInItsFile) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  std::string ini = dir.write("listen.ini", "[listen]\nsecret = first\n");
  Listener listener({"-c", ini, "listen", "--bind", "127.0.0.1:0", out});
  ASSERT_GT(listener.port, 0) << listener.err;
  Sender sender;
  const std::string folder = out + "/" + sender.folder();
  sender.send(listener.port, kHeader + "Sfirst" + kStart);
  wait_for_bytes(folder, kStart.size());
  dir.write("listen.ini", "[listen]\nsecret = second\n");
  listener.signal(SIGHUP);
  // Until the reload is done the old secret may still count; after it only
  // the new one does, in the same file.
  auto holds = [&](const std::string &line) {
    std::vector<std::string> files = texts(folder);
    // A reload that opened a second file would keep this false, and the wait would fail.
    return files.size() == 1 && files[0].find(line) != std::string::npos;
  };
  // The line is sent again on each try, as those that arrive before the reload is done are dropped
  // for a wrong secret. The file may therefore hold it more than once.
  ASSERT_TRUE(wait_until([&] {
    sender.send(listener.port, kHeader + "Ssecond" + kLine);
    return holds(kLine);
  }));
  // A configuration that is wrong is refused and the rules stay.
  dir.write("listen.ini", "[listen]\nsecret = second \n");
  listener.signal(SIGHUP);
  ASSERT_TRUE(listener.wait_for_line("the configuration was not reloaded"));
  // kOther goes out with the old secret before kThird with the current one. Once kThird is in the
  // file, kOther has been dealt with, and its absence below shows that it was refused and not just
  // late.
  sender.send(listener.port, kHeader + "Sfirst" + kOther);
  ASSERT_TRUE(wait_until([&] {
    sender.send(listener.port, kHeader + "Ssecond" + kThird);
    return holds(kThird);
  }));
  ASSERT_EQ(listener.stop(), 0) << listener.err;
  std::vector<std::string> files = texts(folder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].substr(0, kStart.size()), kStart);
  EXPECT_EQ(files[0].find(kOther), std::string::npos) << "the old secret counted after the reload";
  EXPECT_NE(listener.err.find("brindle: the configuration was not reloaded: configuration: "
                              "[listen] secret: begins or ends with a space\n"),
            std::string::npos)
      << listener.err;
  std::string flat = flat_status(out);
  // At least 1, because the number of tries made before the first reload was done varies; the
  // datagram sent with the old secret afterwards is certain.
  EXPECT_GE(number_at(flat, source_path(flat, sender.folder()) + ".dropped.wrong_secret"), 1);
}

TEST(ListenFaults, TheServiceManagerHearsReadyWatchdogAndStopping) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  std::string path = dir.path + "/notify";
  // The test plays the service manager, with a datagram socket at the path the listener finds in
  // NOTIFY_SOCKET. It is bound before the listener starts, or the READY message would have nowhere
  // to go.
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  std::vector<std::string> heard;
  // Reads whatever has come, without blocking, and keeps it in heard, which outlives the call. A
  // message that arrives while another is awaited is therefore found by a later call. Matching the
  // beginning allows for further fields after the state.
  auto listen_for = [&](const std::string &state) {
    return wait_until([&] {
      char message[512];
      ssize_t n;
      while ((n = recv(fd, message, sizeof message, MSG_DONTWAIT)) > 0) {
        heard.emplace_back(message, static_cast<size_t>(n));
      }
      return std::any_of(heard.begin(), heard.end(), [&](const std::string &m) {
        return m.rfind(state, 0) == 0;
      });
    });
  };
  {
    // WATCHDOG_USEC is in microseconds, so the interval is 0.2 seconds and the test need not wait
    // long for a WATCHDOG message.
    Listener listener({"listen", "--notify", "--bind", "127.0.0.1:0", out},
                      {"NOTIFY_SOCKET=" + path, "WATCHDOG_USEC=200000"});
    ASSERT_GT(listener.port, 0) << listener.err;
    EXPECT_TRUE(listen_for("READY=1"));
    EXPECT_TRUE(listen_for("WATCHDOG=1"));
    ASSERT_EQ(listener.stop(), 0) << listener.err;
    EXPECT_TRUE(listen_for("STOPPING=1"));
  }
  close(fd);
  // --notify where there is no manager to tell is a usage error.
  g_unsetenv("NOTIFY_SOCKET");
  cli_run::Result r = cli_run::brindle({"listen", "--notify", "--bind", "127.0.0.1:0", out});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "brindle: --notify: NOTIFY_SOCKET is not set (the service manager sets it)\n");
}

}  // namespace
