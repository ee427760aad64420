/* brindle_export.h: the one export macro of the plug-ins.
 * The libraries build with hidden visibility; only functions marked
 * BRINDLE_EXPORT leave them, with C linkage and their plain names. */
#ifndef BRINDLE_EXPORT_H
#define BRINDLE_EXPORT_H

#include <gmodule.h>

#ifdef __cplusplus
#define BRINDLE_EXPORT extern "C" G_MODULE_EXPORT
#else
#define BRINDLE_EXPORT G_MODULE_EXPORT
#endif

#endif
