// report_json.h: the JSON report, the whole statistics tree as one object.
// Members follow the records' field order; tables are left out, lists are
// arrays in list order, borrowed pointers are written as names or keys.
#ifndef BRINDLE_HOST_REPORT_JSON_H
#define BRINDLE_HOST_REPORT_JSON_H

#include <string>

#include "host/report/run_scope.h"
#include "host_config.h"
#include "stats.h"

namespace brindle {

// The report of `stats` (not null) as a JSON document ending in a line
// break. `config` gives identity_mode (which field keys a player) and the
// weapon awards; it is only read. With `scope` (a run over several folders
// or a period) the root ends with its members (run_scope.h).
std::string render_json_report(const GameStats *stats, const HostConfig *config,
                               const RunScope *scope = nullptr);

// One player's object, exactly as the report writes it among "players"
// (no line break).
std::string render_json_player(const PlayerStats *player, const HostConfig *config);

}  // namespace brindle

#endif
