// empty_plugin.cc: a loadable module without any of the plug-in exports,
// used to test how brindle reports a plug-in that lacks its entry points.
#include "brindle_export.h"

BRINDLE_EXPORT int brindle_empty_plugin_marker(void) { return 0; }
