// text_format.h: printf into a std::string, for the text that the host
// prints (reports, explanations, brindle parse).
#ifndef BRINDLE_HOST_TEXT_FORMAT_H
#define BRINDLE_HOST_TEXT_FORMAT_H

#include <glib.h>

#include <string>

namespace brindle {

// The formatted text, whatever its length (a hostile value may be hundreds
// of digits long).
std::string format_text(const char *pattern, ...) G_GNUC_PRINTF(1, 2);

}  // namespace brindle

#endif
