// report_json.h: the JSON report, the whole statistics tree as one object.
// Members follow the records' field order; tables are left out, lists are
// arrays in list order, borrowed pointers are written as names or keys.
#ifndef BRINDLE_HOST_REPORT_JSON_H
#define BRINDLE_HOST_REPORT_JSON_H

#include <functional>
#include <string>

#include "host/observe/extras.h"
#include "host/report/json_writer.h"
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

// The same document handed to `sink` in parts while it is written, so a
// large report never lies in memory whole: a part ends after the first
// player that takes it to `part_size` bytes or more, the last part at the
// end. Once the sink returned false it gets nothing more, and this returns
// false.
bool write_json_report(const GameStats *stats, const HostConfig *config, const RunScope *scope,
                       const std::function<bool(const std::string &part)> &sink,
                       size_t part_size = 1 << 20);

// Members a caller adds at the end of the root, after the tree's own.
using RootMembers = std::function<void(JsonWriter *json)>;

// The same, with `more` writing its members last.
bool write_json_report(const GameStats *stats, const HostConfig *config, const RunScope *scope,
                       const std::function<bool(const std::string &part)> &sink,
                       size_t part_size, const RootMembers &more);

// The extra figures' members of one player as a JSON object.
void write_extras(JsonWriter *json, const Extras &extras);

// The root member "extras": for every player of `stats`, in the order of
// "players", its key and the figures `extras_of` gives for it.
void write_extras_member(JsonWriter *json, const GameStats *stats, const HostConfig *config,
                         const std::function<Extras(const std::string &key)> &extras_of);

}  // namespace brindle

#endif
