// run_state.h: the module-level state of one generate_stats run, shared by
// the driver, the dispatch, the registry and the handlers.
// One run per process at a time; nothing here is thread-safe or re-entrant.
#ifndef BRINDLE_ENGINE_RUN_STATE_H
#define BRINDLE_ENGINE_RUN_STATE_H

#include "engine/record_memo.h"
#include "common/string_index.h"
#include "plugin_api.h"

namespace tallier {

// Room for a directory path, a separator, a file name and the NUL.
constexpr int kPathBufferSize = 1024;

struct ParserEntryPoints {
  PrintParseEventFn print_parse_event = nullptr;
  IsValidLogFn is_valid_log = nullptr;
  ParseTimestampFn parse_timestamp = nullptr;
  ParseLineFn parse_line = nullptr;
  ParsePlayerFn parse_player = nullptr;
};

using indexes::StringIndex;

struct RunState {
  HostConfig *current_config = nullptr;
  GameStats *current_stats = nullptr;  // still the returned tree after a run
  ParsedEvent *event_record = nullptr; // lives for one generate_stats call
  gint32 event_time = 0;               // never reset between runs
  PlayerRef actor_ref = {};            // the slots keep their values
  PlayerRef second_ref = {};           // across lines and runs
  PlayerRef third_ref = {};
  guint32 player_counter = 0;          // players created in this run
  ParserEntryPoints parser;
  // The skill module's event entry point, looked up once at the start of a
  // run (null when missing: each dispatched line then reports it).
  SkillPluginEventFn skill_event = nullptr;
  // The extension's run bracket, both null unless the module has both.
  SkillPluginRunFn skill_run_begin = nullptr;
  SkillPluginRunFn skill_run_end = nullptr;
  // Records found so far in the current tree, its players by key and its
  // weapon and role totals by name;
  // emptied whenever a tree is made or released, and at the end of a run
  // (forget_found_records).
  RecordMemo memo;
  StringIndex players_by_key;
  StringIndex weapons_by_name;  // the root's weapons, by name
  StringIndex roles_by_name;    // the parse state's roles, by name
};

extern RunState run;

}  // namespace tallier

#endif
