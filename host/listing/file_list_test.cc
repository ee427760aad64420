// file_list_test.cc: a run over a chosen list of files gives the tree of a
// run over a folder that holds just those files.
#include "host/listing/file_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/report/report_json.h"
#include "tests/test_support.h"

namespace {

using testing_support::Plugins;
using testing_support::TempDir;

// The JSON report with what names the run's folder or its duration left
// out: the path of the last file read and the elapsed time.
std::string tree_of(Plugins *plugins, const std::string &dir) {
  GameStats *stats = plugins->generate(dir);
  EXPECT_NE(stats, nullptr);
  if (stats == nullptr) return "";
  stats->elapsed_seconds = 0.0;
  stats->file_path = nullptr;
  std::string json = brindle::render_json_report(stats, &plugins->config);
  plugins->free(stats);
  return json;
}

using testing_support::read_file;

const std::string kSamples = BRINDLE_SOURCE_DIR "/samples/logs";

TEST(FileList, OneFolderSubsetEqualsAFolderOfJustThoseFiles) {
  Plugins plugins;
  TempDir copy;
  std::vector<brindle::LogFile> chosen;
  for (const char *name : {"L1104001.log", "L1106003.log"}) {
    copy.write(name, read_file(kSamples + "/" + name));
    chosen.push_back({kSamples, name});
  }
  std::string expected = tree_of(&plugins, copy.path);

  brindle::FileList list = brindle::file_list_of(chosen);
  EXPECT_EQ(list.log_dir, kSamples);
  brindle::host_serve_file_list(&list);
  std::string served = tree_of(&plugins, kSamples);
  brindle::host_serve_file_list(nullptr);
  EXPECT_EQ(served, expected);
  EXPECT_NE(served, tree_of(&plugins, kSamples)) << "the whole folder is another run";
}

TEST(FileList, SeveralFoldersAreReadInTheListsOrder) {
  Plugins plugins;
  TempDir first, second, merged;
  // Two folders with a file of the same name each; read second's first.
  std::vector<std::string> samples = {"L1103000.log", "L1104001.log", "L1105002.log"};
  first.write("a.log", read_file(kSamples + "/" + samples[1]));
  second.write("a.log", read_file(kSamples + "/" + samples[0]));
  second.write("b.log", read_file(kSamples + "/" + samples[2]));
  merged.write("1.log", read_file(kSamples + "/" + samples[0]));
  merged.write("2.log", read_file(kSamples + "/" + samples[1]));
  merged.write("3.log", read_file(kSamples + "/" + samples[2]));

  brindle::FileList list = brindle::file_list_of(
      {{second.path, "a.log"}, {first.path, "a.log"}, {second.path, "b.log"}});
  EXPECT_EQ(list.log_dir, "/");
  ASSERT_EQ(list.names.size(), 3u);
  EXPECT_NE(list.names[0], list.names[1]);
  brindle::host_serve_file_list(&list);
  std::string served = tree_of(&plugins, "/");
  brindle::host_serve_file_list(nullptr);
  EXPECT_EQ(served, tree_of(&plugins, merged.path));
}

TEST(FileList, AFileThatIsGoneIsPassedOverAndTheRestRead) {
  Plugins plugins;
  TempDir dir;
  dir.write("b.log", read_file(kSamples + "/L1103000.log"));
  brindle::FileList list = brindle::file_list_of({{dir.path, "gone.log"}, {dir.path, "b.log"}});
  brindle::ListingRecord record;
  brindle::host_record_listing(&record);
  brindle::host_serve_file_list(&list);
  testing_support::CaptureGlibOutput output;
  GameStats *stats = plugins.generate(dir.path);
  brindle::host_serve_file_list(nullptr);
  brindle::host_record_listing(nullptr);
  ASSERT_NE(stats, nullptr);
  // A name that stat cannot reach is passed over, as in a real listing.
  EXPECT_EQ(output.err(), "");
  EXPECT_NE(stats->players.list, nullptr);
  ASSERT_EQ(record.entries.size(), 2u);
  EXPECT_EQ(record.entries[0].kind, brindle::ListedKind::kUnreachable);
  EXPECT_EQ(record.released_names, std::vector<std::string>{"b.log"});
  plugins.free(stats);
}

}  // namespace
