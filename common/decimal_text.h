// decimal_text.h: text-to-double conversion for the numbers of log lines,
// shared by the engine and the skill rating (each compiles its own copy).
// Header-only; locale-independent.
#ifndef BRINDLE_COMMON_DECIMAL_TEXT_H
#define BRINDLE_COMMON_DECIMAL_TEXT_H

#include <glib.h>

namespace decimal_text {

// What strtod reads from `text` in the C locale: leading white space, a
// sign, digits, a decimal point and an exponent, hexadecimal, "inf" and
// "nan"; 0.0 when no number begins there. A plain run of up to 15 digits
// ending the number (the common case) is converted directly: its value is
// an integer that a double holds exactly, which is what strtod returns too.
inline double to_double(const gchar *text) {
  double value = 0.0;
  int digits = 0;
  const gchar *p = text;
  for (; *p >= '0' && *p <= '9' && digits < 16; ++p, ++digits) value = value * 10.0 + (*p - '0');
  bool continues = (*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' ||
                   *p == 'x' || *p == 'X';
  if (digits == 0 || digits > 15 || continues) return g_ascii_strtod(text, nullptr);
  return value;
}

}  // namespace decimal_text

#endif
