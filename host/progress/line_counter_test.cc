// line_counter_test.cc: counting a run's lines through libline_count, in
// place of the parser or of the observers that stand in for it.
#include "host/progress/line_counter.h"

#include <gtest/gtest.h>

#include "host/observe/observers.h"
#include "tests/test_support.h"

namespace {

using testing_support::Plugins;
using testing_support::TempDir;

// A log of four lines.
std::string small_log(const TempDir &dir) {
  std::time_t t = testing_support::base_time();
  dir.write("L1.log", testing_support::log_start(t) +
                          testing_support::line(t, "World triggered \"Round_Start\"") +
                          testing_support::line(t, "\"A<1><X><Red>\" say \"hi\"") +
                          testing_support::line(t, "garbage"));
  return dir.path;
}

// Lines `counting` counted in one run with the parser config.parser_module
// holds.
guint64 lines_of_run(Plugins *plugins, const std::string &dir,
                     const brindle::LineCounting &counting) {
  guint64 before = counting.lines();
  GameStats *stats = plugins->generate(dir);
  EXPECT_NE(stats, nullptr);
  plugins->free(stats);
  return counting.lines() - before;
}

class Watcher : public brindle::ParseSubscriber {
 public:
  void after_parse_line(const gchar *, ParsedEvent *, int) override { lines++; }
  int lines = 0;
};

TEST(LineCounting, CountsEveryLineAndPutsTheParserBack) {
  Plugins plugins;
  TempDir dir;
  std::string logs = small_log(dir);
  {
    brindle::LineCounting counting;
    ASSERT_TRUE(counting.start(BRINDLE_PLUGIN_DIR, &plugins.config));
    EXPECT_NE(plugins.config.parser_module, plugins.logscan);
    EXPECT_EQ(lines_of_run(&plugins, logs, counting), 4u);
    EXPECT_EQ(lines_of_run(&plugins, logs, counting), 4u);
    // One stand-in at a time: a second would forward to itself.
    brindle::LineCounting second;
    EXPECT_FALSE(second.start(BRINDLE_PLUGIN_DIR, &plugins.config));
    EXPECT_EQ(second.lines(), 0u);
  }
  EXPECT_EQ(plugins.config.parser_module, plugins.logscan);

  // A parser without the exports: nothing stands in for it.
  GModule *empty =
      testing_support::open_module(testing_support::plugin_path("brindle_empty_plugin"));
  plugins.config.parser_module = empty;
  {
    brindle::LineCounting counting;
    EXPECT_FALSE(counting.start(BRINDLE_PLUGIN_DIR, &plugins.config));
    EXPECT_EQ(plugins.config.parser_module, empty);
  }
  plugins.config.parser_module = plugins.logscan;
  g_module_close(empty);
}

// Regression: the counter subscribed to the parse observer's set, or
// attached that module a second time over a command's own set, which then
// forwarded to itself until the stack ran out. Stacked over the observers,
// both count.
TEST(LineCounting, CountsOverObserversThatStandInForTheParser) {
  Plugins plugins;
  TempDir dir;
  std::string logs = small_log(dir);
  brindle::Observers others;
  Watcher watcher;
  others.subscribe(&watcher);
  std::string error;
  ASSERT_TRUE(others.install(BRINDLE_PLUGIN_DIR, &plugins.config, &error)) << error;
  GModule *installed = plugins.config.parser_module;
  {
    brindle::LineCounting counting;
    ASSERT_TRUE(counting.start(BRINDLE_PLUGIN_DIR, &plugins.config));
    EXPECT_EQ(lines_of_run(&plugins, logs, counting), 4u);
    EXPECT_EQ(watcher.lines, 4);
  }
  EXPECT_EQ(plugins.config.parser_module, installed);
}

}  // namespace
