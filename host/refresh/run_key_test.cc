// run_key_test.cc: a build continues a kept run only when it would read
// the same files up to the last one read and only files after it, and
// every other build gives its reason; the key survives its text form.
#include "host/refresh/run_key.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

using brindle::Continuation;
using brindle::KeyFile;
using brindle::RunKey;

class RunKeyTest : public ::testing::Test {
 protected:
  // The key of a build over the folder's files `names`, the first `read`
  // of them read (all when -1).
  RunKey key_of(const std::vector<std::string> &names, int read = -1) const {
    RunKey key;
    key.configuration = "identity_mode 0\n";
    key.plugins = "plugin tallier 100 1.0\n";
    std::vector<std::string> paths;
    for (const std::string &name : names) paths.push_back(dir.path + "/" + name);
    key.files = brindle::examine_files(paths);
    for (size_t i = 0; i < key.files.size(); i++) {
      key.files[i].read = read < 0 || static_cast<int>(i) < read;
    }
    return key;
  }

  void touch(const std::string &name, const std::string &text, gint64 seconds) const {
    std::string path = dir.write(name, text);
    // A fixed modification time, so two writes in one second still differ.
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  testing_support::TempDir dir;
};

TEST_F(RunKeyTest, OnlyFilesAfterTheLastOneReadLetABuildContinue) {
  touch("a.log", "aaaa", 1000);
  touch("b.log", "bbbb", 2000);
  touch("c.log", "cccc", 3000);
  RunKey kept = key_of({"a.log", "b.log"});
  Continuation same = brindle::compare_run_keys(kept, key_of({"a.log", "b.log"}));
  EXPECT_TRUE(same.resume);
  EXPECT_EQ(same.first_new, 2u);
  Continuation more = brindle::compare_run_keys(kept, key_of({"a.log", "b.log", "c.log"}));
  EXPECT_TRUE(more.resume) << more.reason;
  EXPECT_EQ(more.first_new, 2u);
  // A file given but not read after the last one read (an empty log being
  // written) may change: the continuing run reads it again.
  RunKey unread_last = key_of({"a.log", "b.log"}, 1);
  touch("b.log", "bbbb and more", 2500);
  Continuation grown = brindle::compare_run_keys(unread_last, key_of({"a.log", "b.log", "c.log"}));
  EXPECT_TRUE(grown.resume) << grown.reason;
  EXPECT_EQ(grown.first_new, 1u);
}

TEST_F(RunKeyTest, EveryOtherBuildSaysWhyItIsMadeInFull) {
  struct Case {
    const char *what;
    std::function<void(RunKey *kept)> before;  // changes the kept key
    std::function<void()> change;              // changes the folder
    std::vector<std::string> now;
    const char *reason;
  };
  const std::vector<Case> cases = {
      {"a changed size", nullptr, [&] { touch("b.log", "bbbbbb", 2000); }, {"a.log", "b.log"},
       "\"b.log\" changed since the last build"},
      {"a changed modification time", nullptr, [&] { touch("a.log", "aaaa", 1001); },
       {"a.log", "b.log", "c.log"}, "\"a.log\" changed since the last build"},
      {"a file removed", nullptr, [&] { g_remove((dir.path + "/a.log").c_str()); },
       {"b.log", "c.log"}, "\"a.log\" was read by the last build and is gone"},
      {"a file aged out", nullptr, nullptr, {"b.log", "c.log"},
       "\"a.log\" is no longer among the files read"},
      {"a file added before the last read", nullptr, [&] { touch("ab.log", "ab", 1500); },
       {"a.log", "ab.log", "b.log"}, "\"ab.log\" is new but comes before the last file read"},
      {"a changed configuration", [](RunKey *kept) { kept->configuration += "banned_name x\n"; },
       nullptr, {"a.log", "b.log"}, "the configuration changed"},
      {"a changed plug-in file",
       [](RunKey *kept) { kept->plugins = "plugin tallier 101 1.0\n"; }, nullptr,
       {"a.log", "b.log"}, "a plug-in or the program changed"},
      {"nothing read", [](RunKey *kept) {
         for (KeyFile &file : kept->files) file.read = false;
       },
       nullptr, {"a.log", "b.log"}, "the last build read no file"},
  };
  for (const Case &c : cases) {
    touch("a.log", "aaaa", 1000);
    touch("b.log", "bbbb", 2000);
    touch("c.log", "cccc", 3000);
    g_remove((dir.path + "/ab.log").c_str());
    RunKey kept = key_of({"a.log", "b.log"});
    if (c.before) c.before(&kept);
    if (c.change) c.change();
    RunKey now = key_of(c.now);
    Continuation verdict = brindle::compare_run_keys(kept, now);
    EXPECT_FALSE(verdict.resume) << c.what;
    std::string reason = verdict.reason;
    // Paths are reported whole; the folder is the test's.
    for (size_t at; (at = reason.find(dir.path + "/")) != std::string::npos;) {
      reason.erase(at, dir.path.size() + 1);
    }
    EXPECT_EQ(reason, c.reason) << c.what;
    EXPECT_EQ(verdict.reason.find('\n'), std::string::npos) << c.what;
  }
}

TEST_F(RunKeyTest, AKeyReadsBackAsItWasWrittenAndADamagedOneIsRefused) {
  RunKey key;
  key.configuration = std::string("banned_name a\0b\nweight x 1.5\n", 28);
  key.plugins = "program 1 2.3\n";
  key.files = {{"/logs/plain.log", 12, 3000000001, true},
               {"/logs/with space\nand line break.log", 0, 7, false},
               {"/logs/missing.log", -1, 0, false}};
  std::string text = brindle::run_key_text(key);
  RunKey back;
  std::string error;
  ASSERT_TRUE(brindle::read_run_key(text, &back, &error)) << error;
  EXPECT_EQ(back.configuration, key.configuration);
  EXPECT_EQ(back.plugins, key.plugins);
  ASSERT_EQ(back.files.size(), key.files.size());
  for (size_t i = 0; i < key.files.size(); i++) {
    EXPECT_EQ(back.files[i].path, key.files[i].path);
    EXPECT_EQ(back.files[i].size, key.files[i].size);
    EXPECT_EQ(back.files[i].modified, key.files[i].modified);
    EXPECT_EQ(back.files[i].read, key.files[i].read);
  }
  // Cut anywhere, the key is refused, never misread.
  for (size_t cut = 0; cut < text.size(); cut++) {
    EXPECT_FALSE(brindle::read_run_key(text.substr(0, cut), &back, &error)) << cut;
  }
  EXPECT_FALSE(brindle::read_run_key(text + "x", &back, &error));
  EXPECT_EQ(error, "the kept state's key is damaged");
}

}  // namespace
