// error_stream.h: standard error shared by brindle and the plug-ins. The
// plug-ins print their messages with g_printerr and no line breaks; brindle
// shows each on a line of its own, and keeps a progress line that it draws
// in place apart from every message.
// Every function may be called from any thread.
#ifndef BRINDLE_HOST_ERROR_STREAM_H
#define BRINDLE_HOST_ERROR_STREAM_H

#include <glib.h>

#include <string>

namespace brindle {

// Routes g_printerr to standard error with control bytes other than line
// breaks and tabs escaped, and a line break after every message that does
// not end in one; the text is otherwise unchanged.
void install_error_stream();

// Prints "brindle: " and the formatted message as one line of standard
// error, after a line break when a line was left unfinished.
void report_error(const char *format, ...) G_GNUC_PRINTF(1, 2);

// The same for a warning, with the message made safe for a terminal; left
// out while warnings are off (--quiet).
void report_warning(const char *format, ...) G_GNUC_PRINTF(1, 2);
void set_warnings_shown(bool shown);

// The same for a line that is neither (progress written to a file): not
// made safe, not silenced.
void report_info(const std::string &message);

// Draws `text` as the status line: at the start of the line, over the one
// drawn before, clearing what is left of it. Standard error must be a
// terminal. Any other output clears the status line first; the next call
// draws it again.
void show_status_line(const std::string &text);
// Clears the status line if it is drawn.
void clear_status_line();

// Ends a line that was left unfinished, so the shell prompt that follows
// starts on a line of its own.
void finish_error_stream();

// While alive, every text printed with g_printerr is handed to `tap` as it
// was printed, then goes on where it went before (standard error, or a
// test's capture). One at a time; brindle check reads the engine's messages
// about the files it could not open through it.
class PrinterrTap {
 public:
  using Fn = void (*)(gpointer context, const gchar *text);
  PrinterrTap(Fn tap, gpointer context);
  ~PrinterrTap();
  PrinterrTap(const PrinterrTap &) = delete;
  PrinterrTap &operator=(const PrinterrTap &) = delete;
};

}  // namespace brindle

#endif
