// site_command.h: brindle site OUT_DIR: every run the site needs (the
// all-time board with its matches, the period boards and the boards they
// are measured against, each server's own site), the pages rendered into a
// folder beside OUT_DIR, and that folder put in place of OUT_DIR.
#ifndef BRINDLE_HOST_SITE_SITE_COMMAND_H
#define BRINDLE_HOST_SITE_SITE_COMMAND_H

#include "host/session/session.h"

namespace brindle {

// Builds the site of the session's folders into options.out_dir. Returns
// kExitReport; kExitUsage for a bad --theme, a refused OUT_DIR or a
// plug-in without the engine's exports; kExitNoReport when nothing was read
// (without --allow-empty) or a page or the folder could not be written,
// OUT_DIR then left as it was. Reports on standard error.
int run_site_command(Session *session);

}  // namespace brindle

#endif
