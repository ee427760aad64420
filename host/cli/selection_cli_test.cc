// selection_cli_test.cc: runs over several folders and over a period, end
// to end: each equals a run over one folder holding just the files it
// reads, in the order it reads them; one folder alone is the plain run.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/cli_run.h"
#include "tests/test_support.h"

namespace {

using cli_run::brindle;
using cli_run::Result;
using testing_support::TempDir;

const char kIni[] = "samples/brindle.ini";
const std::string kLogs = BRINDLE_SOURCE_DIR "/samples/logs";

using testing_support::read_file;

std::string sample(const std::string &name) { return read_file(kLogs + "/" + name); }

// `text` with what follows each `marker` up to the next byte of `stop` cut.
std::string cut_after(std::string text, const std::string &marker, const char *stop) {
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
    size_t from = at + marker.size();
    size_t to = text.find_first_of(stop, from);
    text.erase(from, to == std::string::npos ? std::string::npos : to - from);
  }
  return text;
}

// The run's duration cut out of a text or JSON report.
std::string without_elapsed(const std::string &report) {
  return cut_after(cut_after(report, "\"elapsed_seconds\":", ","), "elapsed     ", " ");
}

// The JSON tree without what names the files' folder or the run's length,
// and without the members that say what the run read (checked apart).
std::string tree_part(const std::string &json) {
  std::string out = cut_after(without_elapsed(json), "\"file_path\":", ",");
  size_t scope = out.find(",\"folders\":");
  if (scope == std::string::npos) scope = out.find(",\"period\":");
  if (scope == std::string::npos) scope = out.find(",\"files_without_time\":");
  if (scope != std::string::npos) out = out.substr(0, scope) + "}\n";
  return out;
}

Result json_of(std::vector<std::string> args) {
  args.insert(args.begin(), {"-c", kIni, "-f", "json"});
  Result r = brindle(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r;
}

TEST(Selection, APeriodRunEqualsARunOverAFolderOfThePeriodsFiles) {
  TempDir just;
  just.write("L1105002.log", sample("L1105002.log"));
  just.write("L1106003.log", sample("L1106003.log"));
  std::string expected = tree_part(json_of({just.path}).out);
  Result period =
      json_of({"--since", "2025-11-05", "--until", "2025-11-06 19:51:01", "samples/logs"});
  EXPECT_TRUE(tree_part(period.out) == expected);
  EXPECT_NE(period.out.find(",\"period\":{\"since\":1762297200,\"until\":1762455061,"
                            "\"since_text\":\"2025-11-05\",\"until_text\":\"2025-11-06 "
                            "19:51:01\",\"files_outside\":4},\"files_without_time\":[]}"),
            std::string::npos)
      << period.out.substr(period.out.size() - 300);
  EXPECT_EQ(period.out.find("\"folders\""), std::string::npos) << "one folder is named as ever";

  // The same files by a period told relative to a fixed now, 2025-11-09
  // 19:40:00: from 2025-11-05 19:40:00 to 2025-11-07 19:40:00.
  g_setenv("BRINDLE_NOW", "1762713600", TRUE);
  Result relative = json_of({"--since", "4d", "--until", "2d", "samples/logs"});
  g_unsetenv("BRINDLE_NOW");
  EXPECT_TRUE(tree_part(relative.out) == expected);
}

TEST(Selection, APeriodIsNamedInTheHeaderAndInCheck) {
  Result r = brindle({"-c", kIni, "--since", "2025-11-07", "samples/logs"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("brindle report: samples/logs\n  period      from 2025-11-07 00:00:00 "
                       "(--since 2025-11-07); 4 files outside it\n  files read  2 "),
            std::string::npos)
      << r.out;
  r = brindle({"-c", kIni, "check", "--until", "2025-11-04", "samples/logs"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("brindle check: samples/logs\n  period      before 2025-11-04 00:00:00 "
                       "(--until 2025-11-04); 5 files outside it\n  files read  1, skipped 0"),
            std::string::npos)
      << r.out;
  // Nothing in the period: an empty run, not an error.
  r = brindle({"-c", kIni, "--since", "2030-01-01", "samples/logs"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("6 files outside it\n  files read  0 "), std::string::npos) << r.out;
}

// Three folders with interleaved first lines, one time in two folders and
// a file whose first line has no time.
struct Servers {
  TempDir a, b, c, merged;
  Servers() {
    a.write("x.log", sample("L1103000.log"));
    a.write("y.log", sample("L1106003.log"));
    b.write("x.log", sample("L1104001.log"));
    // The same first line as a/y.log, then another file's lines.
    std::string later = sample("L1107004.log");
    std::string first = sample("L1106003.log");
    b.write("z.log", first.substr(0, first.find('\n') + 1) + later.substr(later.find('\n') + 1));
    b.write("bad.log", "not a log\n");
    c.write("m.log", sample("L1105002.log"));
    c.write("n.log", sample("L1108005.log"));
    // The reading order: by time, a tie by the folders' order.
    merged.write("0.log", sample("L1103000.log"));
    merged.write("1.log", sample("L1104001.log"));
    merged.write("2.log", sample("L1105002.log"));
    merged.write("3.log", sample("L1106003.log"));
    merged.write("4.log", read_file(b.path + "/z.log"));
    merged.write("5.log", sample("L1108005.log"));
  }
};

TEST(Selection, ACombinedRunEqualsOneFolderOfTheFilesRenamedIntoTimeOrder) {
  Servers s;
  std::string expected = tree_part(json_of({s.merged.path}).out);
  Result combined = json_of({s.a.path, s.b.path, s.c.path});
  EXPECT_TRUE(tree_part(combined.out) == expected);
  gchar *a = g_path_get_basename(s.a.path.c_str());
  std::string folders = ",\"folders\":[{\"name\":\"" + std::string(a) + "\",\"path\":\"" +
                        s.a.path + "\",\"files\":2},";
  g_free(a);
  EXPECT_NE(combined.out.find(folders), std::string::npos) << combined.out.substr(combined.out.size() - 400);
  EXPECT_NE(combined.out.find("\"files_without_time\":[\"" + s.b.path + "/bad.log\"]}"),
            std::string::npos);
  // Another order of the folders breaks the tie the other way.
  EXPECT_NE(tree_part(json_of({s.b.path, s.a.path, s.c.path}).out), expected);
}

TEST(Selection, ServersOfTheConfigurationAreNamedInTheHeaderAndCheck) {
  Servers s;
  TempDir dir;
  std::string ini = dir.write("servers.ini", "[servers]\nmain = " + s.a.path + "\narena = " +
                                                 s.b.path + "\nduel = " + s.c.path + "\n");
  Result r = brindle({"-c", ini});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("brindle report: main, arena, duel\n  folder      main: 2 files in " +
                            s.a.path + "\n  folder      arena: 2 files in " + s.b.path +
                            "\n  folder      duel: 2 files in " + s.c.path +
                            "\n  no time     1 file not read: no valid time on the first "
                            "line\n  files read  6 ",
                        0),
            0u)
      << r.out;
  r = brindle({"-c", ini, "check", "--strict"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.out.find("\n  " + s.b.path + "/bad.log: no-time: "), std::string::npos) << r.out;
  r = brindle({"-c", ini, "check", "-f", "json"});
  EXPECT_NE(r.out.find("{\"file\":\"" + s.c.path + "/n.log\",\"accepted\":true"),
            std::string::npos)
      << r.out;
  // A command line's folders are named by their base names, made unique.
  r = brindle({"-c", kIni, s.a.path, s.a.path});
  ASSERT_EQ(r.status, 0) << r.err;
  gchar *base = g_path_get_basename(s.a.path.c_str());
  EXPECT_NE(r.out.find(std::string("\n  folder      ") + base + "-2: 2 files"), std::string::npos)
      << r.out;
  g_free(base);
}

TEST(Selection, AFolderThatCannotBeReadStopsTheRunWithItsName) {
  Servers s;
  TempDir out;
  for (const char *command : {"report", "check", "explain", "site"}) {
    std::vector<std::string> args = {"-c", kIni};
    if (std::string(command) == "check") args.push_back("check");
    if (std::string(command) == "explain") args.insert(args.end(), {"explain", "Alice"});
    if (std::string(command) == "site") args.insert(args.end(), {"site", out.path + "/site"});
    args.insert(args.end(), {s.a.path, s.a.path + "/missing"});
    Result r = brindle(args);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("brindle: no statistics: cannot read the log folder \"" + s.a.path +
                         "/missing\""),
              std::string::npos)
        << r.err;
  }
  EXPECT_FALSE(g_file_test((out.path + "/site").c_str(), G_FILE_TEST_EXISTS)) << "no site";
}

TEST(Selection, OneFolderAloneIsThePlainRunByteForByte) {
  TempDir dir;
  std::string ini = dir.write("one.ini", read_file(BRINDLE_SOURCE_DIR "/samples/brindle.ini") +
                                             "\n[servers]\nmain = samples/logs\n");
  for (const char *format : {"text", "json"}) {
    Result plain = brindle({"-c", kIni, "-f", format});
    Result given = brindle({"-c", kIni, "-f", format, "samples/logs"});
    Result server = brindle({"-c", ini, "-f", format});
    ASSERT_EQ(plain.status, 0);
    // Only the run's duration differs from run to run.
    std::string expected = without_elapsed(plain.out);
    EXPECT_NE(expected, plain.out);
    EXPECT_EQ(without_elapsed(given.out), expected) << format;
    EXPECT_EQ(without_elapsed(server.out), expected) << format;
    EXPECT_EQ(plain.out.find("\"folders\""), std::string::npos);
    EXPECT_EQ(plain.out.find("files_without_time"), std::string::npos);
  }
}

}  // namespace

namespace {

// Every file below `root` (its path from root, its bytes), in order.
void files_below(const std::string &root, const std::string &relative,
                 std::vector<std::pair<std::string, std::string>> *out) {
  std::string path = relative.empty() ? root : root + "/" + relative;
  GDir *dir = g_dir_open(path.c_str(), 0, nullptr);
  if (dir == nullptr) {
    out->push_back({relative, read_file(path)});
    return;
  }
  std::vector<std::string> names;
  while (const gchar *name = g_dir_read_name(dir)) names.push_back(name);
  g_dir_close(dir);
  std::sort(names.begin(), names.end());
  for (const std::string &name : names) {
    files_below(root, relative.empty() ? name : relative + "/" + name, out);
  }
}

TEST(Selection, CollectorFoldersOfTheSameFileNamesGiveTheSameSiteEveryTime) {
  // Two collectors' folders: both begin at L00000001.log.
  TempDir dir;
  std::string main = dir.path + "/main", arena = dir.path + "/arena";
  ASSERT_EQ(g_mkdir(main.c_str(), 0755), 0);
  ASSERT_EQ(g_mkdir(arena.c_str(), 0755), 0);
  dir.write("main/L00000001.log", sample("L1103000.log"));
  dir.write("main/L00000002.log", sample("L1105002.log"));
  dir.write("arena/L00000001.log", sample("L1104001.log"));
  dir.write("arena/L00000002.log", sample("L1106003.log"));
  std::vector<std::pair<std::string, std::string>> first;
  for (int run = 0; run < 4; run++) {
    std::string out = dir.path + "/site" + std::to_string(run);
    Result r = brindle({"-c", kIni, "site", out, main, arena}, "", "export BRINDLE_NOW=1798980929; ");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<std::string, std::string>> files;
    files_below(out, "", &files);
    ASSERT_GT(files.size(), 20u);
    if (run == 0) {
      first = files;
      continue;
    }
    ASSERT_EQ(files.size(), first.size()) << "run " << run;
    for (size_t i = 0; i < files.size(); i++) {
      EXPECT_EQ(files[i].first, first[i].first) << "run " << run;
      EXPECT_TRUE(files[i].second == first[i].second) << "run " << run << ": " << files[i].first;
    }
  }
  // Each server's matches on pages of their own, named by the server.
  std::string site = dir.path + "/site0/matches/";
  struct Page {
    const char *name, *server, *day, *other_day;
  };
  const Page pages[] = {{"main_L00000001.log.html", "main", "2025-11-03", "2025-11-04"},
                        {"main_L00000002.log.html", "main", "2025-11-05", "2025-11-06"},
                        {"arena_L00000001.log.html", "arena", "2025-11-04", "2025-11-03"},
                        {"arena_L00000002.log.html", "arena", "2025-11-06", "2025-11-05"}};
  for (const Page &page : pages) {
    std::string html = read_file(site + page.name);
    EXPECT_NE(html.find(std::string("id=\"match-server\">") + page.server + "<"),
              std::string::npos)
        << page.name;
    size_t start = html.find("id=\"match-start\">");
    ASSERT_NE(start, std::string::npos) << page.name;
    EXPECT_EQ(html.compare(start + 17, 10, page.day), 0) << page.name;
    // The match's own content; the footer gives the site's newest log.
    EXPECT_EQ(html.substr(0, html.find("<footer>")).find(page.other_day), std::string::npos)
        << page.name;
    EXPECT_NE(html.find("<footer>"), std::string::npos) << page.name;
  }
  // `matches` takes a server's file by its key; a bare name two servers
  // share names none.
  Result one = brindle({"-c", kIni, "-f", "json", "matches", "arena/L00000001.log", main, arena});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("\"first_time\": 1762281420"), std::string::npos) << one.out;
  Result shared = brindle({"-c", kIni, "matches", "L00000001.log", main, arena});
  EXPECT_EQ(shared.status, 1);
}

}  // namespace
