/* floor.c: the benchmark's floor. Reads every file of a directory in sorted
 * order line by line, with fgets and a 512-byte buffer as the stats engine
 * does, and counts the lines; nothing else. Names beginning with a dot are
 * skipped, as the engine skips them.  Usage: floor DIR */
#define _POSIX_C_SOURCE 200809L
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kLineBufferSize = 512, kPathBufferSize = 1024 };

static int compare_names(const void *a, const void *b) {
  return strcmp(*(char *const *)a, *(char *const *)b);
}

/* The names of `path` without dot-names, sorted; NULL on failure. */
static char **list_names(const char *path, size_t *count) {
  DIR *dir = opendir(path);
  if (dir == NULL) return NULL;
  size_t used = 0, room = 16;
  char **names = malloc(room * sizeof *names);
  struct dirent *entry;
  while (names != NULL && (entry = readdir(dir)) != NULL) {
    if (entry->d_name[0] == '.') continue;
    if (used == room) {
      room *= 2;
      char **grown = realloc(names, room * sizeof *names);
      if (grown == NULL) break;
      names = grown;
    }
    char *copy = strdup(entry->d_name);
    if (copy == NULL) break;
    names[used++] = copy;
  }
  closedir(dir);
  if (names != NULL) qsort(names, used, sizeof *names, compare_names);
  *count = used;
  return names;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  size_t count = 0;
  char **names = list_names(argv[1], &count);
  if (names == NULL) {
    fprintf(stderr, "%s: cannot list %s\n", argv[0], argv[1]);
    return 1;
  }
  char path[kPathBufferSize];
  char line[kLineBufferSize];
  unsigned long long lines = 0;
  for (size_t i = 0; i < count; i++) {
    if (snprintf(path, sizeof path, "%s/%s", argv[1], names[i]) >= (int)sizeof path) continue;
    FILE *file = fopen(path, "r");
    if (file != NULL) {
      while (fgets(line, sizeof line, file) != NULL) lines++;
      fclose(file);
    }
    free(names[i]);
  }
  free(names);
  printf("%llu\n", lines);
  return 0;
}
