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

G_END_DECLS

#endif
