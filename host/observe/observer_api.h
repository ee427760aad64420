/* observer_api.h: the two observer modules of the host and how the host
 * attaches to them. tallier loads an observer module in place of a plug-in
 * (its handle goes into HostConfig.parser_module or skill_module); the
 * module exports the plug-in's functions, forwards every call to the real
 * plug-in and tells the host about it through the callbacks below, so the
 * host can watch (or, for parse_player, adapt) a run without any change to
 * the plug-ins. Like the plug-ins, a module serves one run at a time. */
#ifndef BRINDLE_OBSERVER_API_H
#define BRINDLE_OBSERVER_API_H

#include <glib.h>
#include <gmodule.h>

#include "host_config.h"
#include "parsed_event.h"
#include "stats.h"

G_BEGIN_DECLS

/* libparse_observer: the log parser's five exports, forwarded to `parser`.
 * `dialect`, when not null, is the host's brindle::LogDialect
 * (host/observe/log_dialect.h), which the module, compiled with it, calls
 * itself around the real is_valid_log, parse_line and parse_timestamp,
 * without a callback per line: it chooses the line the real function
 * reads and classifies parse_line's event again. Each callback runs after
 * the real function returned (and the dialect), gets the line as tallier
 * passed it, and may be null. after_parse_player returns the result that
 * tallier gets; it may rewrite the reference (and the token's text, in
 * place) when result is 1. */
typedef struct ParseObserver {
  GModule *parser;
  gpointer context;
  gpointer dialect;
  void (*after_is_valid_log)(gpointer context, const gchar *line, int result);
  void (*after_parse_line)(gpointer context, const gchar *line, ParsedEvent *event, int result);
  void (*after_parse_timestamp)(gpointer context, const gchar *line, gint32 *out_time,
                                int result);
  int (*after_parse_player)(gpointer context, GString *token, PlayerRef *ref, int result);
} ParseObserver;

/* libskill_observer: the skill rating's three exports, forwarded to
 * `skill`. before_event and after_event bracket every skill_plugin_event;
 * after_init follows every skill_plugin_init. Each may be null. `dialect`,
 * when not null, is the same brindle::LogDialect, which adapts the event
 * before before_event and the rating see it. */
typedef struct SkillObserver {
  GModule *skill;
  gpointer context;
  gpointer dialect;
  void (*after_init)(gpointer context, HostConfig *config, GameStats *stats, const gchar *key);
  void (*before_event)(gpointer context, HostConfig *config, GameStats *stats,
                       ParsedEvent *event, PlayerRef *actor, PlayerRef *second);
  void (*after_event)(gpointer context, HostConfig *config, GameStats *stats, ParsedEvent *event,
                      PlayerRef *actor, PlayerRef *second);
} SkillObserver;

/* The modules' own exports. Attaching binds the real plug-in's exports and
 * keeps a copy of the observer; it returns 1, or 0 when the real plug-in
 * lacks an export (then the module forwards nothing). Null detaches. Until
 * attached, the forwarding exports do nothing and report failure. */
typedef int (*AttachParseObserverFn)(const ParseObserver *observer);
typedef int (*AttachSkillObserverFn)(const SkillObserver *observer);

G_END_DECLS

#endif
