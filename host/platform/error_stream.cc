// error_stream.cc: standard error shared by brindle and the engine.
#include "host/platform/error_stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/report/terminal_text.h"

namespace brindle {

namespace {

// Sends text to standard error through write_err, which notes in one flag whether the last byte
// ended a line. Once installed, forward_printerr brings g_printerr's text there, while
// report_error and finish_error_stream read the flag to see if a line break must come first. A
// PrinterrTap stands in front of the handler it finds and puts it back when destroyed.
bool at_line_start = true;

void write_err(const std::string &text) {
  // An empty text writes nothing, so the flag keeps its value; back() also needs at least one
  // character.
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  at_line_start = text.back() == '\n';
}

// Escapes each piece between line breaks and tabs, keeping those as they are.
void forward_printerr(const gchar *text) {
  std::string out;
  const char *piece = text;
  for (const char *p = text;; p++) {
    if (*p == '\n' || *p == '\t' || *p == '\0') {
      out += terminal_safe(piece, static_cast<size_t>(p - piece));
      if (*p == '\0') break;
      out += *p;
      piece = p + 1;
    }
  }
  write_err(out);
}

}  // namespace

void install_error_stream() { g_set_printerr_handler(forward_printerr); }

void report_error(const char *format, ...) {
  va_list args;
  va_start(args, format);
  gchar *message = g_strdup_vprintf(format, args);
  va_end(args);
  std::string line = at_line_start ? "" : "\n";
  line += "brindle: ";
  line += message;
  line += '\n';
  g_free(message);
  write_err(line);
}

void finish_error_stream() {
  if (!at_line_start) write_err("\n");
}

namespace {

struct Tap {
  PrinterrTap::Fn fn = nullptr;
  gpointer context = nullptr;
  GPrintFunc previous = nullptr;
} tap;

void tapped_printerr(const gchar *text) {
  if (tap.fn != nullptr) tap.fn(tap.context, text);
  if (tap.previous != nullptr) {
    tap.previous(text);
  } else {
    std::fputs(text, stderr);
  }
}

}  // namespace

PrinterrTap::PrinterrTap(Fn fn, gpointer context) {
  g_assert(tap.fn == nullptr);
  tap.fn = fn;
  tap.context = context;
  tap.previous = g_set_printerr_handler(tapped_printerr);
}

PrinterrTap::~PrinterrTap() {
  // Restored before the reset below, which clears tap.previous.
  g_set_printerr_handler(tap.previous);
  tap = Tap();
}

}  // namespace brindle
