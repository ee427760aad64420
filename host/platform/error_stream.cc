// error_stream.cc: standard error shared by brindle and the plug-ins.
#include "host/platform/error_stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "host/text/terminal_text.h"

namespace brindle {

namespace {

// Erases the line the cursor is on and returns to its start.
const char kClearLine[] = "\r\x1b[K";

struct Stream {
  std::mutex mutex;
  bool at_line_start = true;
  bool status_drawn = false;
  bool warnings_shown = true;
};

Stream &stream() {
  static Stream s;
  return s;
}

void put(const std::string &text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Writes `text` below no status line; the caller holds the lock.
void write_locked(Stream &s, const std::string &text) {
  if (text.empty()) return;
  if (s.status_drawn) {
    put(kClearLine);
    s.status_drawn = false;
  }
  put(text);
  s.at_line_start = text.back() == '\n';
}

void write_err(const std::string &text) {
  Stream &s = stream();
  std::lock_guard<std::mutex> lock(s.mutex);
  write_locked(s, text);
}

// Escapes each piece between line breaks and tabs, keeping those as they
// are, and ends the message's line.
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
  if (!out.empty() && out.back() != '\n') out += '\n';
  write_err(out);
}

// "brindle: " and the message as a line of its own.
void write_message(const std::string &message) {
  Stream &s = stream();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string line = s.at_line_start ? "" : "\n";
  line += "brindle: ";
  line += message;
  line += '\n';
  write_locked(s, line);
}

std::string format_message(const char *format, va_list args) {
  gchar *message = g_strdup_vprintf(format, args);
  std::string text = message;
  g_free(message);
  return text;
}

}  // namespace

void install_error_stream() { g_set_printerr_handler(forward_printerr); }

void report_error(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = format_message(format, args);
  va_end(args);
  write_message(message);
}

void report_info(const std::string &message) { write_message(message); }

void report_warning(const char *format, ...) {
  {
    Stream &s = stream();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.warnings_shown) return;
  }
  va_list args;
  va_start(args, format);
  std::string message = format_message(format, args);
  va_end(args);
  write_message(terminal_safe(message.c_str(), message.size()));
}

void set_warnings_shown(bool shown) {
  Stream &s = stream();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.warnings_shown = shown;
}

void show_status_line(const std::string &text) {
  Stream &s = stream();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A line left unfinished stays: the status line goes below it.
  put((s.at_line_start ? "\r" : "\n") + text + "\x1b[K");
  s.at_line_start = true;
  s.status_drawn = true;
}

void clear_status_line() {
  Stream &s = stream();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.status_drawn) return;
  put(kClearLine);
  s.status_drawn = false;
}

void finish_error_stream() {
  Stream &s = stream();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.at_line_start) write_locked(s, "\n");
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
