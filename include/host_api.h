/* host_api.h: the functions the host program exports to the plug-ins.
 * They have C linkage: the plug-ins leave these symbols undefined and the
 * dynamic loader resolves them from the program that loads them, so that
 * program exports its symbols (link it with -rdynamic, or CMake's
 * ENABLE_EXPORTS). A host written in C defines them all under these names.
 *
 * The three directory functions are named brindle_opendir, brindle_readdir
 * and brindle_closedir: a host that also uses the C library cannot define
 * functions named opendir, readdir and closedir without replacing the C
 * library's own for the whole process. */
#ifndef BRINDLE_HOST_API_H
#define BRINDLE_HOST_API_H

#include <glib.h>

#include "stats.h"

/* In C++ the declarations also live in the namespace `brindle`; the names
 * they link under are the plain C names all the same. */
#ifdef __cplusplus
namespace brindle {
extern "C" {
#endif

/* A listing handle, the host's own record. */
typedef struct HostDir HostDir;

/* One listing entry. The third field is the entry's file name, valid until
 * the next brindle_readdir or brindle_closedir on the same handle. */
typedef struct HostDirEntry {
  guint32 is_directory;
  guint32 reserved;
  const gchar *name;
} HostDirEntry;

/* A listing handle for `path`, or null when it cannot be opened. Entries
 * that are neither regular files nor directories (after following links)
 * are left out, so a pipe or a device is never offered for reading. */
HostDir *brindle_opendir(const gchar *path);
/* The next entry, or null at the end. */
HostDirEntry *brindle_readdir(HostDir *dir);
/* Releases the handle; null is ignored. */
void brindle_closedir(HostDir *dir);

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

#ifdef __cplusplus
}  /* extern "C" */
}  /* namespace brindle */
#endif

#endif
