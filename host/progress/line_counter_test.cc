// line_counter_test.cc: counting a run's lines through the parse observer,
// alone or with a command's observers, never over another set's module.
#include "host/progress/line_counter.h"

#include <gtest/gtest.h>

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

// Lines counted in one run with the parser config.parser_module holds.
guint64 lines_of_run(Plugins *plugins, const std::string &dir) {
  brindle::reset_counted_lines();
  GameStats *stats = plugins->generate(dir);
  EXPECT_NE(stats, nullptr);
  plugins->free(stats);
  return brindle::counted_lines();
}

class Watcher : public brindle::ParseSubscriber {
 public:
  void after_parse_line(const gchar *, ParsedEvent *, int) override { lines++; }
  int lines = 0;
};

TEST(LineCounting, CountsAloneOrWithTheCommandsObservers) {
  Plugins plugins;
  TempDir dir;
  std::string logs = small_log(dir);
  {
    brindle::LineCounting counting;
    ASSERT_TRUE(counting.start(nullptr, BRINDLE_PLUGIN_DIR, &plugins.config));
    EXPECT_NE(plugins.config.parser_module, plugins.logscan);
    EXPECT_EQ(lines_of_run(&plugins, logs), 4u);
  }
  // The real parser is back, and nothing counts.
  EXPECT_EQ(plugins.config.parser_module, plugins.logscan);
  EXPECT_EQ(lines_of_run(&plugins, logs), 0u);

  // With a command's set, installed before or not, the counter joins it.
  for (bool installed : {true, false}) {
    brindle::Observers observers;
    Watcher watcher;
    observers.subscribe(&watcher);
    std::string error;
    if (installed) {
      ASSERT_TRUE(observers.install(BRINDLE_PLUGIN_DIR, &plugins.config, &error)) << error;
    }
    brindle::LineCounting counting;
    ASSERT_TRUE(counting.start(&observers, BRINDLE_PLUGIN_DIR, &plugins.config));
    EXPECT_EQ(lines_of_run(&plugins, logs), 4u);
    EXPECT_EQ(watcher.lines, 4);
  }
  EXPECT_EQ(plugins.config.parser_module, plugins.logscan);
}

// Regression: attached again over another set's module, the module
// forwarded to itself until the stack ran out.
TEST(LineCounting, StandsBackWhenAnotherSetHoldsTheParseObserver) {
  Plugins plugins;
  TempDir dir;
  std::string logs = small_log(dir);
  brindle::Observers others;
  Watcher watcher;
  others.subscribe(&watcher);
  std::string error;
  ASSERT_TRUE(others.install(BRINDLE_PLUGIN_DIR, &plugins.config, &error)) << error;
  GModule *installed = plugins.config.parser_module;
  brindle::LineCounting counting;
  EXPECT_FALSE(counting.start(nullptr, BRINDLE_PLUGIN_DIR, &plugins.config));
  EXPECT_EQ(plugins.config.parser_module, installed);
  EXPECT_EQ(lines_of_run(&plugins, logs), 0u);
  EXPECT_EQ(watcher.lines, 4);
}

}  // namespace
