/* line_count_api.h: libline_count, the module that tallier loads in place
 * of the log parser while brindle shows progress. It forwards the parser's
 * five exports to the real parser and counts the lines handed to
 * parse_line, nothing else, so that a run pays as little as a stand-in can
 * cost. Like the parser, it serves one run at a time. */
#ifndef BRINDLE_LINE_COUNT_API_H
#define BRINDLE_LINE_COUNT_API_H

#include <glib.h>
#include <gmodule.h>

G_BEGIN_DECLS

/* Binds the exports of `parser` and sets the count to 0. Returns 1, or 0
 * when the parser lacks an export (then the module forwards nothing and
 * reports failure, as it does until attached). Null detaches. */
typedef int (*AttachLineCountFn)(GModule *parser);

/* The lines handed to parse_line since attaching; any thread may ask. */
typedef guint64 (*LineCountFn)(void);

G_END_DECLS

#endif
