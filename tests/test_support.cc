// test_support.cc: helpers shared by the tests.
#include "tests/test_support.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "host/platform/host_layer.h"

namespace testing_support {

std::string plugin_path(const std::string &name) {
  gchar *path = g_module_build_path(BRINDLE_PLUGIN_DIR, name.c_str());
  std::string result = path;
  g_free(path);
  return result;
}

GModule *open_module(const std::string &path) {
  GModule *module = g_module_open(path.c_str(), G_MODULE_BIND_LOCAL);
  // EXPECT_NE records the failure without stopping the test, so null can be returned; symbol()
  // accepts that and returns null too.
  EXPECT_NE(module, nullptr) << path << ": " << g_module_error();
  return module;
}

void *symbol(GModule *module, const char *name) {
  gpointer address = nullptr;
  if (module == nullptr || !g_module_symbol(module, name, &address)) return nullptr;
  return address;
}

Plugins::Plugins() {
  // The PluginSet base is constructed first, so the modules are already loaded when the host layer
  // is reset.
  brindle::host_reset();
  EXPECT_TRUE(ok()) << error();
}

Plugins::~Plugins() {
  // A table still set here is owned by this object. A test that destroys its own table must set
  // the pointer to null, or it would be freed twice. This runs before the base destructor closes
  // the modules.
  if (config.weapon_awards != nullptr) g_hash_table_destroy(config.weapon_awards);
  brindle::host_reset();
}

GameStats *Plugins::generate(const std::string &dir, GameStats *previous) {
  EXPECT_NE(generate_stats, nullptr);
  // The expectation above does not return, so this test is what prevents a call through null.
  if (generate_stats == nullptr) return nullptr;
  return generate_stats(&config, previous, dir.c_str());
}

void Plugins::free(GameStats *stats) {
  if (free_stats != nullptr) free_stats(&config, stats);
}

namespace {
// Works depth first, because g_rmdir removes only empty folders. A path that cannot be opened
// skips the loop, and errors are ignored.
void remove_tree(const std::string &path) {
  GDir *dir = g_dir_open(path.c_str(), 0, nullptr);
  if (dir != nullptr) {
    while (const gchar *name = g_dir_read_name(dir)) {
      std::string child = path + "/" + name;
      // G_FILE_TEST_IS_DIR follows symbolic links. The second test sends a link to a folder to
      // g_unlink, which removes the link and leaves its target's content alone.
      if (g_file_test(child.c_str(), G_FILE_TEST_IS_DIR) &&
          !g_file_test(child.c_str(), G_FILE_TEST_IS_SYMLINK)) {
        // A test may have taken away a folder's permissions; without them its entries could be
        // neither listed nor removed.
        g_chmod(child.c_str(), 0700);
        remove_tree(child);
      } else {
        g_unlink(child.c_str());
      }
    }
    g_dir_close(dir);
  }
  g_rmdir(path.c_str());
}
}  // namespace

TempDir::TempDir() {
  gchar *made = g_dir_make_tmp("brindle-test-XXXXXX", nullptr);
  EXPECT_NE(made, nullptr);
  // The fallback keeps path from being empty, which would make write() build names directly under
  // the root.
  path = made ? made : "/nonexistent";
  g_free(made);
}

TempDir::~TempDir() { remove_tree(path); }

std::string TempDir::write(const std::string &name, const std::string &content) const {
  std::string full = path + "/" + name;
  // Binary mode writes the bytes unchanged, line ends included. An existing file is replaced.
  std::ofstream out(full, std::ios::binary);
  out << content;
  EXPECT_TRUE(out.good()) << full;
  return full;
}

std::string read_file(const std::string &path) {
  gchar *text = nullptr;
  gsize length = 0;
  EXPECT_TRUE(g_file_get_contents(path.c_str(), &text, &length, nullptr)) << path;
  // Passing the length keeps NUL bytes inside the content; after a failed read it is 0 and the
  // result is empty.
  std::string content(text == nullptr ? "" : text, length);
  g_free(text);
  return content;
}

std::string prefix(std::time_t t) {
  struct tm local;
  localtime_r(&t, &local);
  char buffer[64];
  // tm_mon counts from 0 and tm_year from 1900, so 11 and 126 print as 12 and 2026.
  std::snprintf(buffer, sizeof buffer, "L %02d/%02d/%04d - %02d:%02d:%02d: ", local.tm_mon + 1,
                local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return buffer;
}

std::string line(std::time_t t, const std::string &body) { return prefix(t) + body + "\n"; }

std::string log_start(std::time_t t) {
  return line(t, "Log file started (file \"logs/test.log\") (game \"valve\") (version \"1.0\")");
}

std::time_t base_time() {
  struct tm local {};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 5;
  local.tm_mday = 15;
  local.tm_hour = 12;
  // -1 lets mktime work out whether daylight saving applies, so the hour stays 12 in any time
  // zone.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

namespace {
// GLib's print handlers receive only the text, no user pointer, so the collected output has to
// live at file level.
std::string captured_err;
std::string captured_out;
GPrintFunc previous_err = nullptr;
GPrintFunc previous_out = nullptr;
void collect_err(const gchar *text) { captured_err += text; }
void collect_out(const gchar *text) { captured_out += text; }
}  // namespace

// The buffers and saved handlers are shared, so only one capture may be alive at a time: a nested
// one would clear the outer one's text and overwrite its saved handlers.
CaptureGlibOutput::CaptureGlibOutput() {
  captured_err.clear();
  captured_out.clear();
  previous_err = g_set_printerr_handler(collect_err);
  previous_out = g_set_print_handler(collect_out);
}

CaptureGlibOutput::~CaptureGlibOutput() {
  g_set_printerr_handler(previous_err);
  g_set_print_handler(previous_out);
}

std::string CaptureGlibOutput::err() const { return captured_err; }
std::string CaptureGlibOutput::out() const { return captured_out; }

}  // namespace testing_support
