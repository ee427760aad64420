// html_text.h: log text made safe for a page. Every text of the tree is
// shown through visible_text() and then html_escape(), so that it stays
// text in element content and in quoted attribute values alike.
#ifndef BRINDLE_HOST_SITE_HTML_TEXT_H
#define BRINDLE_HOST_SITE_HTML_TEXT_H

#include <cstddef>
#include <string>

namespace brindle {

// `length` bytes of `text` as valid UTF-8 in which a byte that is no part
// of a well-formed sequence is U+FFFD and a control character (below 0x20,
// or 0x7F) is its visible symbol of the U+2400 block. Null text gives "".
std::string visible_text(const char *text, size_t length);
std::string visible_text(const char *text);

// `text` with & < > " ' written as character references; safe for element
// text and for an attribute value in either kind of quotes.
std::string html_escape(const std::string &text);

}  // namespace brindle

#endif
