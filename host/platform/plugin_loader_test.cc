// plugin_loader_test.cc: where the program looks for its plug-ins, in the
// build tree, in an installed tree under any prefix, and by --plugin-dir.
#include "host/platform/plugin_loader.h"

#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// Makes `folder` (with its parents) and puts a file for each plug-in named
// in it; the loader only looks for the files.
void put_plugins(const std::string &folder, const std::vector<const char *> &names) {
  ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0700), 0);
  for (const char *name : names) {
    gchar *path = g_module_build_path(folder.c_str(), name);
    ASSERT_TRUE(g_file_set_contents(path, "", 0, nullptr));
    g_free(path);
  }
}

std::string installed_folder(const std::string &bin) {
  gchar *folder = g_canonicalize_filename(BRINDLE_PLUGIN_RELDIR, bin.c_str());
  std::string result = folder;
  g_free(folder);
  return result;
}

TEST(PluginFolder, FirstFolderHoldingAllThree) {
  const std::vector<const char *> all = {"logscan", "tallier", "ranker"};
  const std::vector<const char *> two = {"logscan", "tallier"};
  struct Case {
    const char *what;
    std::vector<const char *> beside_program, installed;
    const char *option;
    const char *expected;  // "option", "program", "installed" or "none"
  };
  const Case cases[] = {
      {"the option wins over every folder", all, all, "/opt/mine", "option"},
      {"the build tree: beside the program", all, all, "", "program"},
      {"an installed tree: the library folder", two, all, "", "installed"},
      {"nothing installed: no folder, never the build's", {}, two, "", "none"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir prefix;
    std::string bin = prefix.path + "/bin";
    put_plugins(bin, c.beside_program);
    put_plugins(installed_folder(bin), c.installed);
    std::string expected = c.expected == std::string("option")    ? c.option
                           : c.expected == std::string("program") ? bin
                           : c.expected == std::string("none")    ? ""
                                                                  : installed_folder(bin);
    std::string looked = "stale";
    EXPECT_EQ(brindle::plugin_folder_for(c.option, bin, &looked), expected);
    EXPECT_EQ(looked, expected.empty() ? bin + " and " + installed_folder(bin) : "");
  }
}

TEST(PluginFolder, UnknownProgramFolderFindsNothing) {
  std::string looked;
  EXPECT_EQ(brindle::plugin_folder_for("", "", &looked), "");
  EXPECT_EQ(looked, "no folder (the program's own folder is unknown)");
  EXPECT_EQ(brindle::plugin_folder_for("/opt/mine", "", &looked), "/opt/mine");
}

}  // namespace
