// exports.cc: the extern "C" entry points of ranker; they only forward to
// the rules in rating.cc.
#include "skill/exports.h"

#include <type_traits>

#include "skill/rating.h"

// The host finds these functions by name, where no compiler compares types, so a signature that
// differs from plugin_api.h must stop the build here.
static_assert(std::is_same<decltype(&skill_plugin_init), SkillPluginInitFn>::value,
              "skill_plugin_init must match SkillPluginInitFn");
static_assert(std::is_same<decltype(&skill_plugin_event), SkillPluginEventFn>::value,
              "skill_plugin_event must match SkillPluginEventFn");
static_assert(std::is_same<decltype(&skill_plugin_finish), SkillPluginFinishFn>::value,
              "skill_plugin_finish must match SkillPluginFinishFn");
static_assert(std::is_same<decltype(&skill_plugin_run_begin), SkillPluginRunFn>::value &&
                  std::is_same<decltype(&skill_plugin_run_end), SkillPluginRunFn>::value,
              "the run bracket must match SkillPluginRunFn");

BRINDLE_EXPORT void skill_plugin_init(HostConfig * /*config*/, GameStats *stats,
                                      const gchar *key) {
  // Overwrites both skill values, so a repeated call for a key discards what the player gained.
  ranker::init_player(stats, key);
}

BRINDLE_EXPORT void skill_plugin_event(HostConfig *config, GameStats *stats, ParsedEvent *event,
                                       PlayerRef *actor, PlayerRef *second) {
  ranker::apply_event(config, stats, event, actor, second);
}

BRINDLE_EXPORT void skill_plugin_finish(void) {}

// Drops players kept by an earlier run; until the end call no record may be freed, as lookups
// return the kept pointers.
BRINDLE_EXPORT void skill_plugin_run_begin(GameStats *stats) { ranker::begin_run(stats); }

// Ignored unless `stats` is the one last announced, so a mismatched end leaves the current run
// intact.
BRINDLE_EXPORT void skill_plugin_run_end(GameStats *stats) { ranker::end_run(stats); }
