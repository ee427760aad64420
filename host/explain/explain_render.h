// explain_render.h: an Explanation as text for a terminal or as JSON.
#ifndef BRINDLE_HOST_EXPLAIN_RENDER_H
#define BRINDLE_HOST_EXPLAIN_RENDER_H

#include <cstddef>
#include <string>

#include "host/explain/explanation.h"

namespace brindle {

// The text: a header (key, display name, start and final values), one line
// per kept change, oldest first, and a summary by event and role. Every
// text from the logs is made terminal-safe; times are local. The tables fit
// `width` columns (a terminal's), the file:line column kept whole; with 0
// nothing is cut.
std::string render_explain_text(const Explanation &explanation, size_t width = 0);

// The JSON document, ending in a line break: key, display name, start,
// changes, totals by event, final, and the unchanged counts. Strings are
// the exact bytes, doubles read back to the same bits.
std::string render_explain_json(const Explanation &explanation);

// "killer", "victim", "attacker" ...: the role's word for the event.
const char *explain_role_word(gint32 code, RatingRole role);

}  // namespace brindle

#endif
