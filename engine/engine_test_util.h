// engine_test_util.h: runs the real plug-ins over small log directories
// written by a test, and finds records of the returned tree.
#ifndef BRINDLE_ENGINE_TEST_UTIL_H
#define BRINDLE_ENGINE_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace engine_test {

using testing_support::line;

// One run over a temporary directory of log files.
class EngineRun : public ::testing::Test {
 protected:
  ~EngineRun() override { release(); }

  // A log file: an accepted first line at base time, then `bodies`, each a
  // line at base time + its offset in seconds.
  struct Timed {
    int offset;
    std::string body;
  };
  void add_log(const std::string &name, const std::vector<Timed> &lines) {
    std::string text = testing_support::log_start(t0);
    for (const Timed &l : lines) text += line(t0 + l.offset, l.body);
    dir.write(name, text);
  }
  GameStats *generate() {
    release();
    stats = plugins.generate(dir.path);
    return stats;
  }
  void release() {
    if (stats != nullptr) plugins.free(stats);
    stats = nullptr;
  }
  PlayerStats *player(const std::string &key) const {
    return stats ? static_cast<PlayerStats *>(g_hash_table_lookup(stats->players.table, key.c_str()))
                 : nullptr;
  }
  template <typename T>
  static T *find(const IndexedList &list, const std::string &key) {
    return static_cast<T *>(list.table ? g_hash_table_lookup(list.table, key.c_str()) : nullptr);
  }

  const std::time_t t0 = testing_support::base_time();
  testing_support::Plugins plugins;
  testing_support::TempDir dir;
  GameStats *stats = nullptr;
};

}  // namespace engine_test

#endif
