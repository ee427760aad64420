// check_test.cc: brindle check over small directories, one kind of problem
// each and all of them together: the run's verdict, the reason and hint,
// the line counts and the clock, and which file each result belongs to.
#include "host/check/check_run.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "host/check/check_json.h"
#include "host/check/check_text.h"
#include "host/check/file_counter.h"
#include "host/report/json_check.h"
#include "tests/test_support.h"

namespace {

using brindle::CheckReport;
using brindle::FileCheck;
using brindle::SkipReason;
using testing_support::line;
using testing_support::log_start;
using testing_support::TempDir;
using namespace std::string_literals;

struct Checked {
  brindle::CheckStatus status = brindle::CheckStatus::kNoRun;
  CheckReport report;
  std::string error;
};

// A check as the brindle program makes it: the observers installed just
// before the run, the real plug-ins back in the configuration after it;
// with `dialect`, run through it.
Checked check(testing_support::Plugins *plugins, const std::string &dir,
              brindle::LogDialect *dialect = nullptr) {
  Checked out;
  brindle::Observers observers;
  brindle::CheckInputs inputs;
  inputs.observers = &observers;
  inputs.dialect = dialect;
  if (dialect != nullptr) observers.set_dialect(dialect);
  inputs.run = [&]() -> GameStats * {
    std::string error;
    if (!observers.install(BRINDLE_PLUGIN_DIR, &plugins->config, &error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    return plugins->generate(dir);
  };
  inputs.release = plugins->free_stats;
  inputs.config = &plugins->config;
  inputs.log_dir = dir;
  EXPECT_TRUE(brindle::bind_first_line_parser(plugins->logscan, &inputs.parser, &out.error));
  out.status = brindle::run_check(inputs, &out.report, &out.error);
  return out;
}

const FileCheck *file_named(const CheckReport &report, const std::string &name) {
  for (const FileCheck &file : report.files) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

std::string reason_of(const FileCheck &file) {
  const char *name = brindle::skip_reason_name(file.reason);
  return name != nullptr ? name : "read";
}

bool has(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

// Noon of the 15th, `months` away from the current month.
std::time_t months_from_now(int months) {
  std::time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  struct tm t{};
  t.tm_year = local.tm_year;
  t.tm_mon = local.tm_mon + months;
  t.tm_mday = 15;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

const std::time_t kT = testing_support::base_time();

// A file whose first line is `first`, followed by one recognised line.
std::string log_file(const std::string &first) {
  return first + line(kT + 1, "\"Ann<Red>\" entered the game");
}

// Each case puts one entry "m..." between two good files, "a.log" (two
// lines) and "z.log" (three), so a result given to the wrong file shows.
struct DirCase {
  const char *what;
  std::function<void(const TempDir &)> make;
  std::string entry;    // the problem entry's name
  std::string verdict;  // a file's reason ("read" when accepted), or a passed-over reason
  std::string detail;   // a part of its detail
  std::string hint;     // a part of its hint; empty: no hint
  guint32 max_age = 11;
  bool needs_non_root = false;
};

void PrintTo(const DirCase &c, std::ostream *os) { *os << c.what; }

class CheckDirectory : public testing::TestWithParam<DirCase> {};

TEST_P(CheckDirectory, TellsTheRunsVerdictAndWhy) {
  const DirCase &c = GetParam();
  // Root opens any file, whatever its permissions (CI runs as root).
  if (c.needs_non_root && geteuid() == 0) GTEST_SKIP() << "root reads unreadable files";
  TempDir dir;
  // This month's: read whatever the case's maximum age.
  std::string first = log_start(months_from_now(0));
  dir.write("a.log", log_file(first));
  dir.write("z.log", log_file(first) + line(kT + 2, "\"Ann<Red>\" disconnected"));
  c.make(dir);
  testing_support::Plugins plugins;
  plugins.config.max_log_age_months = c.max_age;
  Checked r = check(&plugins, dir.path);
  ASSERT_EQ(r.status, brindle::CheckStatus::kDone) << r.error;

  const FileCheck *a = file_named(r.report, "a.log");
  const FileCheck *z = file_named(r.report, "z.log");
  ASSERT_TRUE(a != nullptr && z != nullptr);
  EXPECT_TRUE(a->accepted && z->accepted);
  EXPECT_EQ(a->lines, 2u);
  EXPECT_EQ(z->lines, 3u);
  EXPECT_EQ(a->codes.at(EVENT_LOG_START), 1u);
  EXPECT_EQ(z->codes.at(EVENT_PLAYER_DISCONNECT), 1u);

  std::string verdict, detail, hint;
  if (const FileCheck *m = file_named(r.report, c.entry)) {
    verdict = reason_of(*m);
    detail = m->detail;
    hint = m->hint;
    EXPECT_EQ(r.report.files.size(), 3u);
    EXPECT_EQ(r.report.files[1].name, c.entry) << "read in sorted order";
    if (!m->accepted) {
      EXPECT_EQ(m->lines + m->recognised + m->codes.size(), 0u);
    }
    EXPECT_TRUE(r.report.passed_over.empty());
  } else {
    ASSERT_EQ(r.report.passed_over.size(), 1u) << c.entry;
    EXPECT_EQ(r.report.passed_over[0].name, c.entry);
    verdict = brindle::pass_reason_name(r.report.passed_over[0].reason);
    detail = r.report.passed_over[0].detail;
    EXPECT_EQ(r.report.files.size(), 2u);
  }
  EXPECT_EQ(verdict, c.verdict);
  EXPECT_TRUE(has(detail, c.detail)) << detail;
  if (c.hint.empty()) {
    EXPECT_EQ(hint, "");
  } else {
    EXPECT_TRUE(has(hint, c.hint)) << hint;
  }
  bool counted = verdict != "dot-name" && verdict != "read";
  EXPECT_EQ(r.report.files_read(), verdict == "read" ? 3u : 2u);
  EXPECT_EQ(r.report.files_skipped(), counted ? 1u : 0u);
}

std::function<void(const TempDir &)> writes(const std::string &name, const std::string &content) {
  return [=](const TempDir &dir) { dir.write(name, content); };
}

const std::string kStartBody = "Log file started (file \"x.log\")\n";

std::string utf16le(const std::string &text) {
  std::string out = "\xFF\xFE";
  for (char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    EveryReasonAndHint, CheckDirectory,
    testing::Values(
        DirCase{"a UTF-8 byte-order mark", writes("m.log", "\xEF\xBB\xBF" + log_start(kT)),
                "m.log", "bad-time", "does not begin with \"L \"",
                "the file begins with a UTF-8 byte-order mark (EF BB BF)"},
        DirCase{"UTF-16", writes("m.log", utf16le(log_start(kT))), "m.log", "bad-time",
                "does not begin", "UTF-16, little-endian (it begins with FF FE)"},
        DirCase{"UTF-16 big-endian", writes("m.log", "\xFE\xFF" + std::string("\0L\0 "s)),
                "m.log", "bad-time", "", "UTF-16, big-endian"},
        DirCase{"binary", writes("m.log", "\x7f" "ELF\x02\x01\x01\0\0\0\0\n"s), "m.log",
                "bad-time", "", "looks binary"},
        DirCase{"a time before 1970", writes("m.log", "L 06/15/26 - 12:00:00: " + kStartBody),
                "m.log", "bad-time", "gives no time from 1970 to 2038", ""},
        DirCase{"a start line from another log kind",
                writes("m.log", log_file(line(kT, "Log opened (game \"other\")"))), "m.log",
                "not-log-start", "not a log's start line",
                "a log line but not a log's start line: " + testing_support::prefix(kT) +
                    "Log opened (game \"other\")"},
        DirCase{"a start line cut at 80 bytes in the hint",
                writes("m.log", line(kT, "Log opened " + std::string(100, 'y'))), "m.log",
                "not-log-start", "",
                ": " + testing_support::prefix(kT) + "Log opened " + std::string(44, 'y')},
        DirCase{"too old with max 1", writes("m.log", log_start(months_from_now(-3))), "m.log",
                "too-old", "3 months back, more than max_log_age_months 1 (the age is counted "
                           "in months within a year; years are not compared)",
                "", 1},
        DirCase{"two months back is read with max 2", writes("m.log", log_start(months_from_now(-2))),
                "m.log", "read", "", "", 2},
        DirCase{"empty", writes("m.log", ""), "m.log", "empty", "", ""},
        DirCase{"unreadable",
                [](const TempDir &dir) { g_chmod(dir.write("m.log", log_start(kT)).c_str(), 0); },
                "m.log", "unreadable", "cannot open it: Permission denied", "", 11, true},
        DirCase{"a subdirectory",
                [](const TempDir &dir) { g_mkdir((dir.path + "/m").c_str(), 0700); }, "m",
                "unreadable", "Is a directory", "a directory: the run reads only the files"},
        DirCase{"a dot-name", writes(".m.log", log_start(kT)), ".m.log", "dot-name", "", ""},
        DirCase{"a FIFO",
                [](const TempDir &dir) { mkfifo((dir.path + "/m").c_str(), 0600); }, "m",
                "not-a-file", "a named pipe", ""},
        DirCase{"a dangling link",
                [](const TempDir &dir) {
                  ASSERT_EQ(symlink("/nonexistent/x", (dir.path + "/m").c_str()), 0);
                },
                "m", "not-a-file", "No such file or directory", ""}));

// With the log directory's length fixed, a name is read when the directory,
// a separator, the name and the NUL fit in 1024 bytes, and passed over when
// they do not.
TEST(CheckNames, NamesTooLongForThePathBuffer) {
  TempDir top;
  std::string dir = top.path;
  while (dir.size() < 800) {
    dir += "/" + std::string(std::min<size_t>(200, 800 - dir.size()), 'd');
    ASSERT_EQ(g_mkdir(dir.c_str(), 0700), 0) << dir;
  }
  size_t fits = 1021 - dir.size();
  std::string longest(fits, 'n'), too_long(fits + 1, 'n');
  ASSERT_LE(too_long.size(), 255u) << "longer than a file system name";
  for (const std::string &name : {longest, too_long}) {
    std::FILE *f = std::fopen((dir + "/" + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(log_start(kT).c_str(), f);
    std::fclose(f);
  }
  testing_support::Plugins plugins;
  testing_support::CaptureGlibOutput capture;
  Checked r = check(&plugins, dir);
  ASSERT_EQ(r.status, brindle::CheckStatus::kDone) << r.error;
  ASSERT_EQ(r.report.files.size(), 1u);
  EXPECT_EQ(r.report.files[0].name, longest);
  EXPECT_TRUE(r.report.files[0].accepted);
  ASSERT_EQ(r.report.passed_over.size(), 1u);
  EXPECT_EQ(r.report.passed_over[0].name, too_long);
  EXPECT_EQ(r.report.passed_over[0].reason, brindle::PassReason::kNameTooLong);
  // The engine's own message still goes out.
  EXPECT_EQ(capture.err(), "File name too long,skipping: " + too_long);
  EXPECT_EQ(r.report.files_skipped(), 1u);
}

// Everything at once: each result goes to its own file, in the run's order,
// and the engine's message about the unreadable file still goes out.
TEST(CheckMixed, EachResultBelongsToItsFile) {
  TempDir dir;
  dir.write("b_bom.log", "\xEF\xBB\xBF" + log_start(kT));
  dir.write("c_empty.log", "");
  dir.write("d_good.log", log_file(log_start(kT)));
  g_mkdir((dir.path + "/e_sub").c_str(), 0700);
  dir.write("f_other.log", line(kT, "Log opened"));
  dir.write("g_empty.log", "");
  std::string locked = dir.write("h_locked.log", log_file(log_start(kT)));
  g_chmod(locked.c_str(), 0);
  dir.write("i_good.log", log_file(log_start(kT)) + line(kT + 3, "\"Ann<Red>\" disconnected"));
  mkfifo((dir.path + "/j_fifo").c_str(), 0600);
  dir.write(".k_hidden", log_start(kT));
  dir.write("l_empty.log", "");
  testing_support::Plugins plugins;
  testing_support::CaptureGlibOutput capture;
  Checked r = check(&plugins, dir.path);
  ASSERT_EQ(r.status, brindle::CheckStatus::kDone) << r.error;
  bool root = geteuid() == 0;
  std::vector<std::string> got;
  for (const FileCheck &file : r.report.files) {
    got.push_back(file.name + " " + reason_of(file) + " " + std::to_string(file.lines));
  }
  std::vector<std::string> expected = {
      "b_bom.log bad-time 0",   "c_empty.log empty 0",   "d_good.log read 2",
      "e_sub unreadable 0",     "f_other.log not-log-start 0", "g_empty.log empty 0",
      root ? "h_locked.log read 2" : "h_locked.log unreadable 0",
      "i_good.log read 3",      "l_empty.log empty 0"};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(capture.err(), root ? "" : "Can't open file \"" + locked + "\"");
  ASSERT_EQ(r.report.passed_over.size(), 2u);
  EXPECT_EQ(r.report.files_read(), root ? 3u : 2u);
  EXPECT_EQ(r.report.files_skipped(), root ? 7u : 8u);  // the FIFO too, the dot-name not
}

TEST(CheckLines, LongLinesClockAndShapes) {
  TempDir dir;
  std::string body = "\"Ann<Red>\" say \"" + std::string(560, 'x') + "\"";
  std::string lines = log_start(kT) +                                      // 1
                      line(kT + 10, "\"Ann<Red>\" entered the game") +     // 2
                      line(kT + 1, body) +                                 // 3, 4: 600 bytes
                      line(kT - 50, "\"Ann<Red>\" disconnected") +         // 5: 60 s back
                      line(kT + 5, "\"Ann<Red>\" threw \"grenade\"") +     // 6
                      line(kT + 2, "\"Bob<Blue>\" threw \"knife\"") +      // 7
                      line(kT + 3, "\"Ann<Red>\" entered the game") +      // 8
                      "garbage\n" +                                        // 9
                      line(kT + 4, "Server   says 12 hello") +             // 10
                      line(kT + 1, "\"Cy<Red>\" threw \"x\"");             // 11
  dir.write("a.log", lines);
  testing_support::Plugins plugins;
  Checked r = check(&plugins, dir.path);
  ASSERT_EQ(r.status, brindle::CheckStatus::kDone) << r.error;
  ASSERT_EQ(r.report.files.size(), 1u);
  const FileCheck &f = r.report.files[0];
  EXPECT_EQ(f.lines, 11u);
  EXPECT_EQ(f.long_lines, 1u);
  // The times the run converted: lines 1, 2, 5 and 8 (the others need none).
  EXPECT_TRUE(f.has_time);
  EXPECT_EQ(f.first_time, kT);
  EXPECT_EQ(f.last_time, kT + 3);
  EXPECT_EQ(f.clock_backwards, 1u);
  EXPECT_EQ(f.largest_step_back, 60);
  std::vector<std::string> shapes;
  for (const auto &s : f.shapes) {
    shapes.push_back(s.shape + " " + std::to_string(s.count) + " " + std::to_string(s.example_line));
  }
  std::vector<std::string> expected = {"\"...\" threw 3 6",
                                       "(the rest of a line longer than 511 bytes) 1 4",
                                       "(no time prefix) 1 9", "Server says 1 10"};
  EXPECT_EQ(shapes, expected);
  EXPECT_EQ(f.unrecognised, 6u);
  EXPECT_EQ(f.recognised + f.unrecognised, f.lines);
}

TEST(CheckLines, TopTenShapesByCountThenFirstLine) {
  TempDir dir;
  std::string lines = log_start(kT);
  for (int shape = 0; shape < 12; shape++) {
    for (int k = 0; k <= shape % 4; k++) {
      lines += line(kT, "\"A<B>\" verb" + std::string(1, static_cast<char>('a' + shape)));
    }
  }
  dir.write("a.log", lines);
  testing_support::Plugins plugins;
  Checked r = check(&plugins, dir.path);
  ASSERT_EQ(r.status, brindle::CheckStatus::kDone) << r.error;
  const FileCheck &f = r.report.files.at(0);
  ASSERT_EQ(f.shapes.size(), 10u);
  std::string order;
  for (const auto &s : f.shapes) order += s.shape.back();
  // Counts 4 (d h l), 3 (c g k), 2 (b f j), 1 (a e i): the last one of 1 left out.
  EXPECT_EQ(order, "dhlcgkbfja");
}

TEST(CheckRun, DirectoryThatCannotBeOpened) {
  testing_support::Plugins plugins;
  testing_support::CaptureGlibOutput capture;
  Checked r = check(&plugins, "/nonexistent/logs");
  EXPECT_EQ(r.status, brindle::CheckStatus::kNoRun);
  EXPECT_TRUE(r.report.files.empty() && r.report.passed_over.empty());
  EXPECT_EQ(capture.err().rfind("Cannot open log directory: /nonexistent/logs", 0), 0u);
  // The run's own plug-in comes back into the configuration.
  EXPECT_EQ(plugins.config.parser_module, plugins.logscan);
}

TEST(CheckRender, JsonAndTextOfASkippedAndAReadFile) {
  TempDir dir;
  dir.write("a.log", log_file(log_start(kT)) + "garbage \x1b[31m\n");
  dir.write("b.log", "\xEF\xBB\xBF" "L \x1b]0;x\n");
  testing_support::Plugins plugins;
  Checked r = check(&plugins, dir.path);
  ASSERT_EQ(r.status, brindle::CheckStatus::kDone) << r.error;
  std::string flat;
  ASSERT_TRUE(json_check::flatten(brindle::render_check_json(r.report), &flat)) << flat;
  for (const std::string &want :
       {std::string("log_dir = \"") + dir.path + "\"", std::string("passed_over [0]"),
        std::string("files[0].file = \"a.log\""), std::string("files[0].accepted = true"),
        std::string("files[0].reason = null"), std::string("files[0].lines = 3"),
        std::string("files[0].codes.4 = 1"), std::string("files[0].codes.13 = 1"),
        std::string("files[0].unrecognised = 1"),
        std::string("files[0].unrecognised_shapes[0].shape = \"(no time prefix)\""),
        std::string("files[0].unrecognised_shapes[0].example_line = 3"),
        std::string("files[0].first_time = ") + std::to_string(kT),
        std::string("files[1].accepted = false"), std::string("files[1].reason = \"bad-time\""),
        std::string("files[1].codes {}"), std::string("files[1].first_time = null"),
        std::string("files[1].hint = \"the file begins with a UTF-8 byte-order mark (EF BB BF)\""),
        std::string("totals.files_read = 1"), std::string("totals.files_skipped = 1"),
        std::string("totals.lines = 3"), std::string("totals.recognised = 2")}) {
    EXPECT_TRUE(json_check::has_line(flat, want)) << want << "\n" << flat;
  }
  std::string text = brindle::render_check_text(r.report);
  EXPECT_TRUE(has(text, "  files read  1, skipped 1; lines 3, recognised 2\n")) << text;
  EXPECT_TRUE(has(text, "\n  b.log: bad-time: ")) << text;
  EXPECT_TRUE(has(text, "\n    hint: the file begins with a UTF-8 byte-order mark")) << text;
  EXPECT_TRUE(has(text, "\n  a.log: 1 of 3 lines\n")) << text;
  EXPECT_FALSE(has(text, "\x1b")) << text;
}

TEST(CheckShape, OfUnrecognisedLines) {
  struct Row {
    std::string line;
    bool continuation;
    std::string shape;
  };
  const std::string p = testing_support::prefix(kT);
  const Row rows[] = {
      {p + "World   triggered \"Round_Start\"\n", false, "World triggered"},
      {p + "\"A<B>\"  threw \"x\"\n", false, "\"...\" threw"},
      {p + "\"A<B>\"\n", false, "\"...\""},
      {p + "7 lines\n", false, "(nothing before the first quote or digit)"},
      {"L 12\n", false, "(no time prefix)"},
      {"xx" + p + "a\n", false, "(no time prefix)"},
      {"anything\n", true, "(the rest of a line longer than 511 bytes)"},
      {p + std::string(100, 'w') + "\n", false, std::string(80, 'w')},
  };
  for (const Row &row : rows) EXPECT_EQ(brindle::line_shape(row.line.c_str(), row.continuation), row.shape) << row.line;
}

// The standard server log format: the folder hint needs 10 such lines and
// one in 20 of the lines read; with the dialect on, the rules are counted
// per file instead.
TEST(CheckDialect, FolderHintAndRuleCounts) {
  std::time_t t = testing_support::base_time();
  auto folder = [&](int standard, int native) {
    std::string text = log_start(t);
    for (int i = 0; i < standard; i++) {
      text += line(t, "\"A<2><STEAM_1:0:1><CT>\" [1 2 3] attacked \"B<3><STEAM_1:0:2><TERRORIST>\" "
                      "[4 5 6] with \"ak47\" (damage \"27\")");
    }
    for (int i = 0; i < native; i++) text += line(t, "\"A<Red>\" entered the game");
    return text;
  };
  struct Case {
    int standard, native;
    bool hint;
  } cases[] = {{9, 0, false}, {10, 0, true}, {10, 189, true}, {10, 190, false}};
  for (const Case &c : cases) {
    testing_support::Plugins plugins;
    plugins.config.max_log_age_months = 11;
    TempDir dir;
    dir.write("a.log", folder(c.standard, c.native));
    Checked r = check(&plugins, dir.path);
    ASSERT_EQ(r.status, brindle::CheckStatus::kDone) << r.error;
    EXPECT_EQ(r.report.hints.size(), c.hint ? 1u : 0u) << c.standard << " of " << c.native;
    EXPECT_TRUE(r.report.dialect_rules().empty());
  }
  testing_support::Plugins plugins;
  plugins.config.max_log_age_months = 11;
  TempDir dir;
  dir.write("a.log", folder(12, 3));
  dir.write("b.log", folder(2, 0));
  brindle::DialectOptions options;
  options.source = true;
  brindle::LogDialect dialect(options);
  Checked r = check(&plugins, dir.path, &dialect);
  ASSERT_EQ(r.status, brindle::CheckStatus::kDone) << r.error;
  EXPECT_TRUE(r.report.hints.empty());
  ASSERT_EQ(r.report.files.size(), 2u);
  EXPECT_EQ(r.report.files[0].dialect_rules, (std::map<std::string, guint64>{{"damage_attacked", 12}}));
  EXPECT_EQ(r.report.files[1].dialect_rules, (std::map<std::string, guint64>{{"damage_attacked", 2}}));
  EXPECT_EQ(r.report.dialect_rules(), (std::map<std::string, guint64>{{"damage_attacked", 14}}));
  EXPECT_EQ(r.report.files[0].codes.at(EVENT_DAMAGE), 12u);
  std::string text = brindle::render_check_text(r.report);
  EXPECT_NE(text.find("Classified again by log_dialect = source, all files\n"), std::string::npos)
      << text;
  std::string flat;
  ASSERT_TRUE(json_check::flatten(brindle::render_check_json(r.report), &flat)) << flat;
  EXPECT_TRUE(json_check::has_line(flat, "totals.dialect_rules.damage_attacked = 14")) << flat;
  EXPECT_TRUE(json_check::has_line(flat, "files[1].dialect_rules.damage_attacked = 2")) << flat;
  EXPECT_TRUE(json_check::has_line(flat, "hints [0]")) << flat;
}

}  // namespace
