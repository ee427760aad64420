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
/* An extension of our own beside those, used only by our host: a run that
 * continues another. keep_run_state(path, after_file) asks the next
 * generate_stats to write its state (the tree before its derived values,
 * the last event time, the count of players made, the weapon awards it
 * reached) to `path`: as it stood right after the file whose path, as the
 * run builds it, is `after_file`, or after the last file when that is
 * null; the run itself goes on unchanged. was_run_state_kept() then says
 * whether it did (1) or not (0). resume_run_state(config, path, &error)
 * reads such a state and returns 1 when it can be trusted (its length,
 * version and checksum match and every record is whole): the next
 * generate_stats then starts from it instead of an empty tree and puts the
 * kept awards into config->weapon_awards, so that a run over files A kept
 * and a run over files B resumed from it return the tree of one run over A
 * and B. Otherwise it returns 0 and sets *error to the reason (release it
 * with g_free); nothing is held. A host that never calls them sees the
 * engine exactly as above. */
typedef void (*KeepRunStateFn)(const gchar *path, const gchar *after_file);
typedef int (*WasRunStateKeptFn)(void);
typedef int (*ResumeRunStateFn)(HostConfig *config, const gchar *path, gchar **error);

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
