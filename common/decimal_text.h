// decimal_text.h: text-to-double conversion for the numbers of log lines,
// shared by the engine and the skill rating (each compiles its own copy).
// Header-only; locale-independent.
#ifndef BRINDLE_COMMON_DECIMAL_TEXT_H
#define BRINDLE_COMMON_DECIMAL_TEXT_H

#include <glib.h>

namespace decimal_text {

// Most digits a number may have, leading zeros and fraction included, to
// be converted directly: below 10^15 every such integer is exact in a double.
constexpr int kDirectDigits = 15;

inline bool is_digit(gchar c) { return c >= '0' && c <= '9'; }

// What strtod reads from `text` in the C locale: leading white space, a
// sign, digits, a decimal point and an exponent, hexadecimal, "inf" and
// "nan"; 0.0 when no number begins there. The shapes logs hold are
// converted directly: digits, optionally a point and more digits, at most
// kDirectDigits in all and not followed by an exponent. Both the digits
// read as one integer and the power of ten that the fraction divides by
// are exact doubles, so the one division rounds the exact quotient
// correctly, which is what strtod returns too. Anything else goes to the
// library.
inline double to_double(const gchar *text) {
  double value = 0.0;
  int digits = 0;
  const gchar *p = text;
  for (; is_digit(*p) && digits <= kDirectDigits; ++p, ++digits) value = value * 10.0 + (*p - '0');
  if (digits == 0 || digits > kDirectDigits || *p == 'x' || *p == 'X') {
    return g_ascii_strtod(text, nullptr);
  }
  double scale = 1.0;
  if (*p == '.') {
    for (++p; is_digit(*p) && digits <= kDirectDigits; ++p, ++digits) {
      value = value * 10.0 + (*p - '0');
      scale *= 10.0;
    }
  }
  if (digits > kDirectDigits || *p == 'e' || *p == 'E') return g_ascii_strtod(text, nullptr);
  return scale == 1.0 ? value : value / scale;
}

}  // namespace decimal_text

#endif
