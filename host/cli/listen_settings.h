// listen_settings.h: the collector's settings as listen and serve read
// them from [listen] and the command line.
#ifndef BRINDLE_HOST_CLI_LISTEN_SETTINGS_H
#define BRINDLE_HOST_CLI_LISTEN_SETTINGS_H

#include <string>

#include "host/cli/config_file.h"
#include "host/listen/collector.h"
#include "host/listen/endpoint.h"

namespace brindle {

// What [listen] says may change while the collector runs. False with the
// message in *error for a setting that is wrong.
bool read_listen_rules(const Settings &settings, CollectorRules *rules, std::string *error);

// ADDR:PORT, or "none" for off (*on false); `where` names it in *error.
bool read_listen_address(const std::string &text, const std::string &where, bool *on,
                         Endpoint *out, std::string *error);

// --notify needs NOTIFY_SOCKET, which the service manager sets; false with
// the message in *error when it is given without.
bool notify_usable(bool notify, std::string *error);

}  // namespace brindle

#endif
