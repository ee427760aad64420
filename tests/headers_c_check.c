/* headers_c_check.c: proves that every public header compiles as C. */
#include "brindle_export.h"
#include "host_api.h"
#include "host_config.h"
#include "parsed_event.h"
#include "plugin_api.h"
#include "stats.h"

int brindle_headers_compile_as_c(void);
int brindle_headers_compile_as_c(void) { return (int)sizeof(GameStats); }
