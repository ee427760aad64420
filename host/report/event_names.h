// event_names.h: the name of each event code, as `brindle parse` shows it.
#ifndef BRINDLE_HOST_EVENT_NAMES_H
#define BRINDLE_HOST_EVENT_NAMES_H

#include <glib.h>

namespace brindle {

// "EVENT_KILL" for 19 and so on; null for a value that is no event code.
const char *event_code_name(gint32 code);

}  // namespace brindle

#endif
