/* host_api.h: the functions the host program exports to the plug-ins.
 * They live in the C++ namespace `brindle` so that the host's directory
 * functions never replace the C library's opendir/readdir/closedir; the
 * plug-ins leave these symbols undefined and the dynamic loader resolves them
 * from the program that loads them (which exports its symbols). */
#ifndef BRINDLE_HOST_API_H
#define BRINDLE_HOST_API_H

#include <glib.h>

#include "stats.h"

#ifdef __cplusplus
namespace brindle {

struct HostDir;

/* One listing entry. The third field is the entry's file name, valid until
 * the next readdir or closedir on the same handle. */
struct HostDirEntry {
  guint32 is_directory;
  guint32 reserved;
  const gchar *name;
};

/* A listing handle for `path`, or null when it cannot be opened. Entries
 * that are neither regular files nor directories (after following links)
 * are left out, so a pipe or a device is never offered for reading. */
HostDir *opendir(const gchar *path);
/* The next entry, or null at the end. */
HostDirEntry *readdir(HostDir *dir);
void closedir(HostDir *dir);

/* Releases the list held in *list and every string in it (g_strdup copies);
 * leaves *list null. */
void free_list(GSList **list);
/* Releases every record of list->list with g_free, then the list and the
 * table; leaves both fields null. */
void free_list_data(IndexedList *list);

/* Bytewise order of two file names (char pointers). */
gint cmp_string(gconstpointer a, gconstpointer b);
/* Two NameUse records: the one with more `uses` first. */
gint cmp_name_uses_dsc(gconstpointer a, gconstpointer b);

/* Non-zero when the player's name or identifier is banned by the host. */
gint32 is_banned(const gchar *name, const gchar *id);
/* The weapon's weight for the skill rating; 1.0 for an unknown weapon. */
gdouble get_weapon_weight(const gchar *weapon);

}  // namespace brindle
#endif

#endif
