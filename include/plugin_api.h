/* plugin_api.h: the exports of the three plug-ins and the function-pointer
 * types under which one library finds another's exports with
 * g_module_symbol. Every library runs one call at a time per process and is
 * not re-entrant. */
#ifndef BRINDLE_PLUGIN_API_H
#define BRINDLE_PLUGIN_API_H

#include "brindle_export.h"
#include "host_config.h"
#include "parsed_event.h"
#include "stats.h"

G_BEGIN_DECLS

/* logscan */
typedef int (*ParseLineFn)(const gchar *line, ParsedEvent *event, HostConfig *config);
typedef int (*ParsePlayerFn)(GString *token, PlayerRef *ref, HostConfig *config);
typedef int (*ParseTimestampFn)(const gchar *line, gint32 *out_time, HostConfig *config);
typedef int (*IsValidLogFn)(const gchar *line, HostConfig *config);
typedef void (*PrintParseEventFn)(ParsedEvent *event);

/* tallier */
typedef GameStats *(*GenerateStatsFn)(HostConfig *config, GameStats *previous_stats,
                                      const gchar *log_dir);
typedef void (*FreeStatsFn)(HostConfig *config, GameStats *stats);

/* ranker */
typedef void (*SkillPluginInitFn)(HostConfig *config, GameStats *stats, const gchar *key);
typedef void (*SkillPluginEventFn)(HostConfig *config, GameStats *stats, ParsedEvent *event,
                                   PlayerRef *actor, PlayerRef *second);
typedef void (*SkillPluginFinishFn)(void);
/* An extension of our own beside those, which tallier uses when the skill
 * module has it: skill_plugin_run_begin(stats) says that until
 * skill_plugin_run_end(stats) nothing but the caller changes the players
 * table of `stats`, and the caller only adds players to it, so the rating
 * may keep the records it looked up in that table until the end. A caller
 * that never calls them sees the rating as above. */
typedef void (*SkillPluginRunFn)(GameStats *stats);

G_END_DECLS

#endif
