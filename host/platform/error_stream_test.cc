// error_stream_test.cc: what reaches standard error, byte for byte: plug-in
// messages each on a line, warnings made safe and silenced by --quiet, and
// the status line cleared before any other output.
#include "host/platform/error_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "tests/test_support.h"

namespace {

// Standard error, into a file while alive.
class CaptureStderr {
 public:
  CaptureStderr() : path_(dir_.path + "/err") {
    // Bytes still buffered belong to the real standard error, so they go out before the descriptor
    // is swapped.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    FILE *file = std::fopen(path_.c_str(), "w");
    dup2(fileno(file), STDERR_FILENO);
    // dup2 gave STDERR_FILENO its own hold on the open file, so closing this stream does not end
    // the capture.
    std::fclose(file);
  }
  ~CaptureStderr() { restore(); }
  std::string text() {
    // Ends the capture before reading, so the file is complete and later output, such as a failed
    // expectation, goes to the real standard error.
    restore();
    gchar *contents = nullptr;
    gsize length = 0;
    std::string out;
    if (g_file_get_contents(path_.c_str(), &contents, &length, nullptr)) {
      out.assign(contents, length);
    }
    g_free(contents);
    return out;
  }

 private:
  void restore() {
    // saved_ is -1 once restored, which makes the destructor's call after text() do nothing.
    if (saved_ < 0) return;
    // Flushed while the descriptor still points at the file, or the last bytes would miss it.
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  // Declared before path_, since members are initialized in this order and path_ is built from
  // dir_.path.
  testing_support::TempDir dir_;
  std::string path_;
  int saved_ = -1;
};

TEST(ErrorStream, EveryPluginMessageGetsALineOfItsOwn) {
  CaptureStderr capture;
  brindle::install_error_stream();
  g_printerr("Cannot open log directory: %s", "/x");
  g_printerr("Please check the path in your config file.");
  g_printerr("ends\n");
  g_printerr("two\nlines, a\ttab and \x1b[31m");
  g_printerr("%s", "");
  brindle::report_error("after %d", 3);
  // The handler is process-wide, so GLib's default is put back for the tests that follow.
  g_set_printerr_handler(nullptr);
  EXPECT_EQ(capture.text(),
            "Cannot open log directory: /x\nPlease check the path in your config file.\nends\n"
            "two\nlines, a\ttab and \\x1b[31m\nbrindle: after 3\n");
}

TEST(ErrorStream, WarningsAreMadeSafeAndQuietSilencesThem) {
  CaptureStderr capture;
  brindle::report_warning("key \"%s\"", "a\x1b\x07");
  brindle::set_warnings_shown(false);
  brindle::report_warning("not shown");
  brindle::report_error("error kept");
  brindle::set_warnings_shown(true);
  brindle::report_warning("shown");
  EXPECT_EQ(capture.text(),
            "brindle: key \"a\\x1b\\x07\"\nbrindle: error kept\nbrindle: shown\n");
}

TEST(ErrorStream, TheStatusLineIsClearedBeforeAnyOtherOutput) {
  CaptureStderr capture;
  brindle::install_error_stream();
  brindle::clear_status_line();  // nothing drawn: nothing to clear
  brindle::show_status_line("one");
  // Drawn over "one" with no clear between: each drawing starts with a carriage return and ends
  // with the erase-to-end-of-line sequence.
  brindle::show_status_line("two");
  g_printerr("message");
  brindle::show_status_line("three");
  brindle::report_info("info");
  brindle::clear_status_line();
  brindle::show_status_line("four");
  brindle::clear_status_line();
  // Nothing is drawn by now, so the expected text ends with a single clear after "four".
  brindle::clear_status_line();
  g_set_printerr_handler(nullptr);
  EXPECT_EQ(capture.text(),
            "\rone\x1b[K\rtwo\x1b[K\r\x1b[Kmessage\n\rthree\x1b[K\r\x1b[Kbrindle: info\n"
            "\rfour\x1b[K\r\x1b[K");
}

}  // namespace
