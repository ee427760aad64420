// error_stream.h: standard error shared by brindle and the engine. The
// engine prints its messages with g_printerr and no line breaks; brindle's
// own error lines must still begin on a line of their own.
#ifndef BRINDLE_HOST_ERROR_STREAM_H
#define BRINDLE_HOST_ERROR_STREAM_H

#include <glib.h>

namespace brindle {

// Routes g_printerr to standard error unchanged except that control bytes
// other than line breaks and tabs are escaped; remembers whether the last
// byte written ended a line.
void install_error_stream();

// Prints "brindle: " and the formatted message as one line of standard
// error, after a line break when the engine left a line unfinished.
void report_error(const char *format, ...) G_GNUC_PRINTF(1, 2);

// Ends a line that the engine left unfinished, so the shell prompt that
// follows starts on a line of its own.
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
