// commands.h: the entry point of each brindle command, one per capability:
// each turns the session (host/session/session.h) into its work and an exit
// status.
#ifndef BRINDLE_HOST_COMMANDS_H
#define BRINDLE_HOST_COMMANDS_H

#include "host/check/check_command.h"
#include "host/explain/explain_command.h"
#include "host/init/init_command.h"
#include "host/matches/matches_command.h"
#include "host/parse/parse_command.h"
#include "host/report/report_command.h"
#include "host/session/session.h"
#include "host/site/site_command.h"

namespace brindle {

int run_listen_command(Session *session);  // listen_command.cc
int run_serve_command(Session *session);   // serve_command.cc

}  // namespace brindle

#endif
