/* host_config.h: the host's configuration record as the plug-ins read it,
 * and the host's per-weapon award record. */
#ifndef BRINDLE_HOST_CONFIG_H
#define BRINDLE_HOST_CONFIG_H

#include <glib.h>
#include <gmodule.h>

G_BEGIN_DECLS

struct PlayerStats;

/* One award per weapon the host tracks; the engine raises best_kills and
 * sets holder while it counts kills. `holder` is valid until the tree it
 * points into is released. */
typedef struct WeaponAward {
  const gchar *weapon; /* host's own: the weapon's name */
  guint32 best_kills;
  struct PlayerStats *holder;
} WeaponAward;

/* Handed to generate_stats and free_stats and passed on to every parser and
 * skill entry point. `log_dir` is the host's own; the plug-ins read the
 * other fields, in this order. */
typedef struct HostConfig {
  const gchar *log_dir;
  guint32 min_rate_seconds;
  guint32 max_log_age_months;
  gint32 identity_mode; /* 1: players keyed by id; otherwise by name */
  GModule *skill_module;
  GModule *parser_module;
  GHashTable *weapon_awards; /* weapon name -> WeaponAward */
  gint32 weapon_awards_enabled;
} HostConfig;

G_END_DECLS

#endif
