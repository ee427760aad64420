// format_text.h: printf-style formatting into a std::string (numbers as
// LC_NUMERIC has them, which brindle keeps at "C").
#ifndef BRINDLE_HOST_FORMAT_TEXT_H
#define BRINDLE_HOST_FORMAT_TEXT_H

#include <glib.h>

#include <cstdarg>
#include <string>

namespace brindle {

std::string format_text(const char *format, ...) G_GNUC_PRINTF(1, 2);
std::string format_text_v(const char *format, va_list args) G_GNUC_PRINTF(1, 0);

}  // namespace brindle

#endif
