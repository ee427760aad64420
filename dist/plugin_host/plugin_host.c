/* plugin_host.c: the smallest host an integrator writes, in C, against the
 * installed headers: it opens the installed parser plug-in, cuts one kill
 * line and splits its first player token.
 *   plugin_host [PLUGIN_DIR]   prints "kill Alice Red", exit 0
 * PLUGIN_DIR defaults to PLUGINS_DIR when the build defines it. */
#include <stdio.h>

#include <gmodule.h>

#include <brindle_export.h>
#include <host_api.h>
#include <host_config.h>
#include <parsed_event.h>
#include <plugin_api.h>
#include <stats.h>

int main(int argc, char **argv) {
  const gchar *line = "L 11/03/2025 - 19:30:00: \"Alice<Red>\" killed \"Bob<Blue>\" with \"rocket\"";
  gchar *path;
  GModule *module;
  ParseLineFn parse_line_fn = NULL;
  ParsePlayerFn parse_player_fn = NULL;
  ParsedEvent event;
  PlayerRef actor = {NULL, NULL, NULL, NULL};
  HostConfig config = {NULL, 0, 11, 0, NULL, NULL, NULL, 0};
  const gchar *folder = argc == 2 ? argv[1] : NULL;
  int i, status = 1;

#ifdef PLUGINS_DIR
  if (argc == 1) folder = PLUGINS_DIR;
#endif
  if (folder == NULL) {
    fprintf(stderr, "usage: plugin_host PLUGIN_DIR\n");
    return 2;
  }
  path = g_module_build_path(folder, "logscan");
  module = g_module_open(path, G_MODULE_BIND_LOCAL);
  g_free(path);
  if (module == NULL) {
    fprintf(stderr, "plugin_host: %s\n", g_module_error());
    return 1;
  }
  if (!g_module_symbol(module, "parse_line", (gpointer *)&parse_line_fn) ||
      !g_module_symbol(module, "parse_player", (gpointer *)&parse_player_fn)) {
    fprintf(stderr, "plugin_host: %s\n", g_module_error());
    g_module_close(module);
    return 1;
  }
  event.code = EVENT_NONE;
  event.token_count = 0;
  for (i = 0; i < PARSED_EVENT_TOKENS; i++) event.tokens[i] = g_string_sized_new(32);
  if (parse_line_fn(line, &event, &config) && event.token_count > 0 &&
      parse_player_fn(event.tokens[0], &actor, &config)) {
    printf("%s %s %s\n", event.code == EVENT_KILL ? "kill" : "other", actor.name,
           actor.team != NULL ? actor.team : "-");
    status = 0;
  } else {
    fprintf(stderr, "plugin_host: the line was not read\n");
  }
  for (i = 0; i < PARSED_EVENT_TOKENS; i++) g_string_free(event.tokens[i], TRUE);
  g_module_close(module);
  return status;
}
