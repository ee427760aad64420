// exports.cc: placeholder until the library's entry points arrive.
#include "plugin_api.h"
