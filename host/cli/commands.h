// commands.h: one function per brindle command, each turning the session
// into its work and an exit status (host/session/session.h).
#ifndef BRINDLE_HOST_COMMANDS_H
#define BRINDLE_HOST_COMMANDS_H

#include "host/session/session.h"
#include "host/site/site_command.h"

namespace brindle {

int run_report_command(Session *session);  // report_command.cc
int run_parse_command(Session *session);   // parse_command.cc
int run_check_command(Session *session);   // check_command.cc
int run_listen_command(Session *session);  // listen_command.cc
int run_explain_command(Session *session);  // explain_command.cc
int run_init_command(Session *session);     // init_command.cc
int run_matches_command(Session *session);  // matches_command.cc

}  // namespace brindle

#endif
