// dir_program.h: how the benchmark programs that take one log directory
// start: the usage check and the plug-ins loaded from the build, both
// failing with exit status 2.
#ifndef BRINDLE_BENCH_DIR_PROGRAM_H
#define BRINDLE_BENCH_DIR_PROGRAM_H

#include <cstdio>

#include "tests/plugin_set.h"

// Runs body(plugins, dir) and returns what it returns.
template <typename Body>
int run_on_directory(int argc, char **argv, Body body) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  testing_support::PluginSet plugins;
  if (!plugins.ok()) {
    std::fprintf(stderr, "%s\n", plugins.error().c_str());
    return 2;
  }
  return body(plugins, argv[1]);
}

#endif
