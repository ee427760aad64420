// hostile_test.cc: log directories that a player or a careless admin could
// hand us: junk bytes, huge lines, odd line ends, unterminated tokens,
// absurd numbers, hostile names, odd file names and things that are not
// files. Every run must end, count what the rules count and drop the rest,
// and leave reports that are valid JSON and safe for a terminal.
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>

#include "engine/engine_test_util.h"
#include "fuzz/json_strict.h"
#include "host/platform/host_layer.h"
#include "host/report/report_json.h"
#include "host/report/report_text.h"

namespace {

using engine_test::EngineRun;
using testing_support::CaptureGlibOutput;
using testing_support::line;
using testing_support::log_start;

const char *kKill = "\"Ann<Red>\" killed \"Bob<Blue>\" with \"rocket\"";

// How many lines the driver's fgets with a 512-byte buffer makes of `text`:
// each read ends after a line feed or after 511 bytes.
size_t fgets_reads(const std::string &text) {
  size_t reads = 0;
  for (size_t pos = 0; pos < text.size(); reads++) {
    size_t end = text.find('\n', pos);
    size_t line_end = end == std::string::npos ? text.size() : end + 1;
    pos = std::min(line_end, pos + 511);
  }
  return reads;
}

// Aborts the test program when a run does not end: a run that blocks on a
// pipe or reads a device forever would otherwise hang the suite.
class Watchdog {
 public:
  explicit Watchdog(const char *what)
      : thread_([this, what] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_.wait_for(lock, std::chrono::minutes(2), [this] { return finished_; })) {
            std::fprintf(stderr, "run did not end: %s\n", what);
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

class HostileTest : public EngineRun {
 protected:
  GameStats *run(const char *what = "hostile directory") {
    Watchdog watchdog(what);
    return generate();
  }
  std::string log(const std::vector<std::string> &bodies) const {
    std::string text = log_start(t0);
    for (size_t i = 0; i < bodies.size(); i++) text += line(t0 + 1 + static_cast<int>(i), bodies[i]);
    return text;
  }
  guint32 kills(const std::string &name) const {
    PlayerStats *p = player(name);
    return p ? p->kills : 0u;
  }
  // The reports of the tree: valid JSON, and text whose only control byte
  // is the line break.
  void expect_safe_reports() const {
    std::string error;
    EXPECT_TRUE(json_strict::valid(brindle::render_json_report(stats, &plugins.config), &error))
        << error;
    brindle::TextReportOptions options;
    options.log_dir = dir.path.c_str();
    options.top = 0;
    std::string text = brindle::render_text_report(stats, &plugins.config, options);
    for (size_t i = 0; i < text.size(); i++) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      ASSERT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7F))
          << "control byte " << int(c) << " at " << i << " of the text report";
    }
  }
};

TEST_F(HostileTest, BinaryJunkIsReadLineByLineWithoutEvents) {
  std::mt19937 random(7);
  std::string junk;
  for (int i = 0; i < 1 << 16; i++) junk.push_back(static_cast<char>(random() & 0xFF));
  dir.write("a.log", junk);  // no accepted first line: skipped
  std::string accepted = log_start(t0) + junk + "\n" + line(t0 + 5, kKill);
  dir.write("b.log", accepted);
  ASSERT_NE(run(), nullptr);
  EXPECT_EQ(stats->total_bytes, accepted.size());
  EXPECT_EQ(stats->line_number, fgets_reads(accepted) + 1);
  // Junk may by chance make players, but the kill after it still counts.
  EXPECT_EQ(kills("Ann"), 1u);
  expect_safe_reports();
}

TEST_F(HostileTest, TwentyMebibyteLineArrivesAsShortReads) {
  std::string text = log_start(t0) + std::string(20u << 20, 'x') + "\n" + line(t0 + 5, kKill);
  dir.write("a.log", text);
  ASSERT_NE(run(), nullptr);
  // The start line, 41041 reads of at most 511 bytes for the long line (its
  // LF in the last), the kill: line_number stands one past them.
  EXPECT_EQ(stats->line_number, 1u + ((20u << 20) + 1u + 510u) / 511u + 1u + 1u);
  EXPECT_EQ(stats->file_size, text.size());
  EXPECT_EQ(kills("Ann"), 1u);
  EXPECT_EQ(g_hash_table_size(stats->players.table), 2u);
}

TEST_F(HostileTest, NulBytesEndTheLineForTheParserButNotForReading) {
  using namespace std::string_literals;
  std::string text = log_start(t0) +
                     // The weapon's quote is cut at the NUL: four tokens, dropped.
                     line(t0 + 1, "\"Cid<Red>\" killed \"Dan<Blue>\" with \"rock\0et\""s) +
                     // A NUL inside the time prefix rejects the line.
                     "L 06/15\0/2026 - 12:00:02: "s + kKill + "\n" +
                     // After a whole kill the NUL only hides the rest.
                     line(t0 + 3, kKill + "\0\"Eve<Red>\" killed \"Fay<Blue>\" with \"x\""s);
  dir.write("a.log", text);
  ASSERT_NE(run(), nullptr);
  EXPECT_EQ(stats->line_number, 5u);
  EXPECT_EQ(kills("Ann"), 1u);
  EXPECT_EQ(g_hash_table_size(stats->players.table), 2u) << "only Ann and Bob exist";
}

TEST_F(HostileTest, CarriageReturnOnlyLinesArriveAs511ByteReads) {
  // A file with CR line ends has no line feed: fgets hands it over in reads
  // of 511 bytes, and the parser stops each at its first CR. A line padded
  // to fill a read exactly therefore still counts.
  auto padded = [](std::string text) {
    text.back() = ' ';  // the LF of line()
    text.resize(510, ' ');
    return text + "\r";
  };
  std::string text = padded(log_start(t0));
  for (int i = 1; i <= 3; i++) text += padded(line(t0 + i, kKill));
  dir.write("a.log", text);
  // Short CR lines: only the start of each read can be an event.
  std::string short_lines = log_start(t0);
  short_lines.back() = '\r';
  for (int i = 1; i <= 40; i++) short_lines += line(t0 + i, "\"Gus<Red>\" disconnected\r");
  dir.write("b.log", short_lines);
  ASSERT_NE(run(), nullptr);
  EXPECT_EQ(kills("Ann"), 3u);
  EXPECT_EQ(stats->line_number, fgets_reads(short_lines) + 1) << "b.log is read last";
  EXPECT_EQ(stats->total_bytes, text.size() + short_lines.size());
}

TEST_F(HostileTest, LastLineWithoutLineEndCounts) {
  std::string text = log_start(t0) + line(t0 + 1, kKill);
  text.pop_back();
  dir.write("a.log", text);
  ASSERT_NE(run(), nullptr);
  EXPECT_EQ(kills("Ann"), 1u);
  EXPECT_EQ(stats->line_number, 3u);
}

TEST_F(HostileTest, UnterminatedTokensDropTheirEventsAndNothingElse) {
  // Every one of these is rejected or lacks a token its event needs, so no
  // player is ever looked up; the kill after them is counted normally.
  const std::vector<std::string> dropped = {
      "\"Cid<Red> killed Dan",                                   // player quote open
      "\"Cid<Red>",                                              // nothing but the open quote
      "\"Cid<Red>\" killed \"Dan<Blue>\" with \"rocket",         // weapon quote open
      "\"Cid<Red>\" killed \"Dan<Blue>\" with \"rocket\\2",      // escape swallows the LF
      "\"Cid<Red>\\3\" killed \"Dan<Blue>\" with \"x\"",         // escaped quote runs on: code 0
      "\"Cid<Red>\" hurt \"Dan<Blue>\" (for 12",                 // parenthesis never closed
      "\"Cid<Red>\" (killed",                                    // verb parenthesised, open
      "Team \"Red",                                              // team quote open
      "Team \"Red\" \"wins",                                     // tested token open
      "\"Cid<Red>\" changed role to \"med",                      // role quote open
  };
  std::vector<std::string> bodies = dropped;
  bodies.push_back(kKill);
  // Last, an escape right before the end of the file.
  dir.write("a.log", log(bodies) + testing_support::prefix(t0 + 99) +
                         "\"Cid<Red>\" killed \"Dan<Blue>\" with \"rocket\\2");
  ASSERT_NE(run(), nullptr);
  EXPECT_EQ(g_hash_table_size(stats->players.table), 2u);
  EXPECT_EQ(kills("Ann"), 1u);
  EXPECT_EQ(stats->line_number, dropped.size() + 4);
}

TEST_F(HostileTest, AmountsFarBeyond32BitsSaturate) {
  dir.write("a.log", log({"\"Ann<Red>\" adds money 999999999999999999999999999999",
                          "\"Bob<Red>\" adds money -999999999999999999999999999999",
                          "\"Cid<Red>\" sets bank 99999999999999999999",
                          "Team \"Red\" reward amount: 184467440737095516161",
                          "\"Dan<Red>\" hurt \"Eve<Blue>\" for 1e39"}));
  ASSERT_NE(run(), nullptr);
  EXPECT_EQ(player("Ann")->detail->total_gained, G_MAXINT32);
  EXPECT_EQ(player("Bob")->detail->total_gained, G_MININT32);
  ASSERT_NE(player("Cid"), nullptr);
  // Beyond the float range the narrowed damage is infinite.
  EXPECT_EQ(player("Dan")->detail->damage_given, INFINITY);
  EXPECT_EQ(player("Eve")->detail->damage_taken, INFINITY);
  expect_safe_reports();
}

TEST_F(HostileTest, DamageTextsConvertAsTheCLibraryReadsThem) {
  struct Case {
    const char *text;
    float expected;
  };
  const Case cases[] = {{"1e999", INFINITY}, {"-1e999", -INFINITY}, {"inf", INFINITY},
                        {"-0", 0.0f},         {"0x1p4", 16.0f},      {"1e-50", 0.0f},
                        {"12.5xyz", 12.5f},   {"", 0.0f}};
  std::vector<std::string> bodies;
  for (size_t i = 0; i < std::size(cases); i++) {
    bodies.push_back("\"A" + std::to_string(i) + "<Red>\" hurt \"V" + std::to_string(i) +
                     "<Blue>\" for " + cases[i].text);
  }
  bodies.push_back("\"An<Red>\" hurt \"Vn<Blue>\" for nan");
  dir.write("a.log", log(bodies));
  ASSERT_NE(run(), nullptr);
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(cases[i].text);
    PlayerStats *attacker = player("A" + std::to_string(i));
    ASSERT_NE(attacker, nullptr);
    EXPECT_EQ(attacker->detail->damage_given, cases[i].expected);
    EXPECT_EQ(player("V" + std::to_string(i))->detail->damage_taken, cases[i].expected);
  }
  // -0 added to the zero sum leaves +0.
  EXPECT_FALSE(std::signbit(player("A3")->detail->damage_given));
  // "nan" is a number to the C library: the damage is added, as NaN.
  EXPECT_TRUE(std::isnan(player("An")->detail->damage_given));
  EXPECT_TRUE(std::isnan(player("Vn")->detail->damage_taken));
  expect_safe_reports();
}

TEST_F(HostileTest, FormatDirectivesAndEscapesInNamesAreJustBytes) {
  const std::string percent = "%s%n%x%99999999d%";
  // No CR or LF: those end a line before the name does.
  const std::string escape = "\x1b[2J\x1b]0;owned\x07\x9b" "31m\b\x7f";
  const std::string invalid = "\xff\xfe\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\x80";
  dir.write("a.log",
            log({"Started map \"" + invalid + "%n\x1b[5m\"",
                 "\"" + percent + "<Red>\" changed role to \"" + escape + "\"",
                 "\"" + percent + "<Red>\" killed \"" + escape + "<Blue>\" with \"" + invalid + "\"",
                 "\"" + invalid + "<" + escape + ">\" teamkilled \"" + percent +
                     "<Red>\" with \"%s\"",
                 "\"" + invalid + "<Red>\" changed name to \"" + escape + percent + "<Red>\""}));
  ASSERT_NE(run(), nullptr);
  EXPECT_EQ(kills(percent), 1u);
  ASSERT_NE(player(escape), nullptr);
  EXPECT_EQ(player(escape)->deaths, 1u);
  ASSERT_NE(player(invalid), nullptr);
  EXPECT_EQ(player(invalid)->teamkills, 1u);
  EXPECT_NE(find<NameCount>(stats->weapons, invalid), nullptr);
  expect_safe_reports();
}

TEST_F(HostileTest, OddFileNamesAreReadLikeAnyOther) {
  dir.write("new\nline.log", log({kKill}));
  dir.write("\xff\xfe\x80.log", log({kKill}));
  dir.write("\x1b[31m%s.log", log({kKill}));
  ASSERT_NE(run(), nullptr);
  EXPECT_EQ(kills("Ann"), 3u);
  EXPECT_EQ(brindle::host_call_counts().listed_files, 3u);
  expect_safe_reports();
}

TEST_F(HostileTest, TenThousandSmallFiles) {
  const std::string text = log({kKill});
  for (int i = 0; i < 10000; i++) dir.write("f" + std::to_string(i) + ".log", text);
  ASSERT_NE(run(), nullptr);
  EXPECT_EQ(kills("Ann"), 10000u);
  EXPECT_EQ(stats->total_bytes, 10000u * text.size());
  EXPECT_EQ(brindle::host_call_counts().listed_files, 10000u);
}

TEST_F(HostileTest, SubdirectoryIsNotDescendedInto) {
  ASSERT_EQ(g_mkdir((dir.path + "/a.log").c_str(), 0700), 0);
  dir.write("a.log/inner.log", log({kKill}));
  dir.write("b.log", log({"\"Cid<Red>\" killed \"Dan<Blue>\" with \"x\""}));
  ASSERT_NE(run(), nullptr);
  EXPECT_EQ(player("Ann"), nullptr);
  EXPECT_EQ(kills("Cid"), 1u);
  EXPECT_EQ(stats->total_bytes, log({"\"Cid<Red>\" killed \"Dan<Blue>\" with \"x\""}).size());
}

TEST_F(HostileTest, FileThatCannotBeOpenedIsReportedAndSkipped) {
  // Listed but gone by the time it is opened (a log rotated away).
  brindle::host_fake_listing({"b.log", "gone.log"});
  dir.write("b.log", log({kKill}));
  CaptureGlibOutput capture;
  ASSERT_NE(run(), nullptr);
  EXPECT_EQ(capture.err(), "Can't open file \"" + dir.path + "/gone.log\"");
  EXPECT_EQ(kills("Ann"), 1u);
}

TEST_F(HostileTest, UnreadableFileIsReportedAndSkipped) {
  std::string path = dir.write("a.log", log({"\"Cid<Red>\" killed \"Dan<Blue>\" with \"x\""}));
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  dir.write("b.log", log({kKill}));
  auto run_and_check = [&] {
    CaptureGlibOutput capture;
    ASSERT_NE(run(), nullptr);
    EXPECT_EQ(capture.err(), "Can't open file \"" + path + "\"");
    EXPECT_EQ(player("Cid"), nullptr);
    EXPECT_EQ(kills("Ann"), 1u);
  };
  if (geteuid() != 0) {
    run_and_check();
    return;
  }
  // Root reads a file whatever its mode, so the run is made by a child
  // that has become an unprivileged user.
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    run_and_check();
    _exit(HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

TEST_F(HostileTest, LinkLoopPipeAndDeviceAreLeftOutOfTheListing) {
  std::string base = dir.path + "/";
  ASSERT_EQ(symlink((base + "loop2.log").c_str(), (base + "loop1.log").c_str()), 0);
  ASSERT_EQ(symlink((base + "loop1.log").c_str(), (base + "loop2.log").c_str()), 0);
  ASSERT_EQ(symlink((base + "missing.log").c_str(), (base + "dangling.log").c_str()), 0);
  ASSERT_EQ(mkfifo((base + "pipe.log").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (base + "zero.log").c_str()), 0);
  // A link to a log file is read like the file itself.
  std::string real = dir.write("real.txt", log({kKill}));
  ASSERT_EQ(symlink(real.c_str(), (base + "linked.log").c_str()), 0);
  CaptureGlibOutput capture;
  ASSERT_NE(run("a pipe or a device was opened"), nullptr);
  EXPECT_EQ(capture.err(), "");
  EXPECT_EQ(brindle::host_call_counts().listed_files, 2u) << "real.txt and linked.log";
  EXPECT_EQ(kills("Ann"), 2u);
}

}  // namespace
