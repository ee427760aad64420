// driver.cc: generate_stats, the root record and the reading of one file.
//
// A parser entry point that cannot be bound is reported and never called;
// the run goes on as if it rejected everything: without is_valid_log no file
// is accepted, without parse_line lines are read and counted but none is
// recognised, without parse_player no player token splits and without
// parse_timestamp no time converts (events that need one are dropped).
#include "engine/driver.h"

#include <cstdio>
#include <cstring>

#include "engine/dispatch.h"
#include "engine/finalise.h"
#include "engine/line_reader.h"
#include "engine/run_carry.h"
#include "engine/registry.h"
#include "engine/run_state.h"
#include "host_api.h"

namespace tallier {

RunState run;

namespace {

// Log directories are joined with the platform's separator; only that
// character counts as a path that already ends in one.
constexpr char kSeparator = G_DIR_SEPARATOR;

template <typename Fn>
void bind(GModule *module, const char *name, Fn *slot, const char *missing_message) {
  gpointer address = nullptr;
  if (module != nullptr && g_module_symbol(module, name, &address) && address != nullptr) {
    *slot = reinterpret_cast<Fn>(address);
  } else {
    *slot = nullptr;
    g_printerr("%s", missing_message);
  }
}

void bind_parser(HostConfig *config) {
  GModule *parser = config->parser_module;
  ParserEntryPoints &p = run.parser;
  bind(parser, "print_parse_event", &p.print_parse_event,
       "Cannot find function \"print_parse_event\" in event parser plugin.");
  bind(parser, "is_valid_log", &p.is_valid_log,
       "Cannot find function \"is_valid_log\" in event parser plugin.");
  bind(parser, "parse_timestamp", &p.parse_timestamp,
       "Cannot find function \"print_timestamp\" in event parser plugin.");
  bind(parser, "parse_line", &p.parse_line,
       "Cannot find function \"parse_line_event\" in event parser plugin.");
  bind(parser, "parse_player", &p.parse_player,
       "Cannot find function \"parse_player_event\" in event parser plugin.");
}

gpointer skill_symbol(GModule *skill, const char *name) {
  gpointer address = nullptr;
  if (skill == nullptr || !g_module_symbol(skill, name, &address)) return nullptr;
  return address;
}

// The skill module's event entry point is resolved once per run; each
// dispatched line reports it when it is missing. The run bracket of the
// extension is used when the module has both of its ends.
void bind_skill(HostConfig *config) {
  GModule *skill = config->skill_module;
  run.skill_event = reinterpret_cast<SkillPluginEventFn>(skill_symbol(skill, "skill_plugin_event"));
  run.skill_run_begin = reinterpret_cast<SkillPluginRunFn>(skill_symbol(skill, "skill_plugin_run_begin"));
  run.skill_run_end = reinterpret_cast<SkillPluginRunFn>(skill_symbol(skill, "skill_plugin_run_end"));
  if (run.skill_run_begin == nullptr || run.skill_run_end == nullptr) {
    run.skill_run_begin = nullptr;
    run.skill_run_end = nullptr;
  }
}

ParsedEvent *new_event_record() {
  ParsedEvent *event = g_new0(ParsedEvent, 1);
  for (GString *&token : event->tokens) token = g_string_sized_new(32);
  return event;
}

void free_event_record(ParsedEvent *event) {
  for (GString *token : event->tokens) g_string_free(token, TRUE);
  g_free(event);
}

// Names of the directory, dot-names and names too long for the path buffer
// left out, newest first as they came.
GSList *list_names(brindle::HostDir *dir, gsize dir_length) {
  GSList *names = nullptr;
  while (brindle::HostDirEntry *entry = brindle::brindle_readdir(dir)) {
    const gchar *name = entry->name;
    if (name == nullptr || name[0] == '.') continue;
    // The 2 stands for the separator and the NUL, counted even when the
    // directory already ends in a separator.
    if (dir_length + std::strlen(name) + 2 >= static_cast<gsize>(kPathBufferSize)) {
      g_printerr("File name too long,skipping: %s", name);
      continue;
    }
    names = g_slist_prepend(names, g_strdup(name));
  }
  return names;
}

void read_directory(const gchar *log_dir, brindle::HostDir *dir) {
  gsize dir_length = std::strlen(log_dir);
  GSList *names = list_names(dir, dir_length);
  names = g_slist_sort(names, brindle::cmp_string);
  bool has_separator = dir_length > 0 && log_dir[dir_length - 1] == kSeparator;
  char path[kPathBufferSize];
  for (GSList *it = names; it != nullptr; it = it->next) {
    g_snprintf(path, sizeof path, "%s%s%s", log_dir, has_separator ? "" : G_DIR_SEPARATOR_S,
               static_cast<const gchar *>(it->data));
    process_log_file(path);
    note_file_done(path);
  }
  brindle::free_list(&names);
}

}  // namespace

void create_game_stats() {
  forget_found_records();
  GameStats *stats = g_new0(GameStats, 1);
  run.current_stats = stats;
  ParseData *data = g_try_new0(ParseData, 1);
  if (data == nullptr) {
    std::printf("FAILED TO ALLOCATE MEMORY FOR TARNPARSEDATA");
    std::fflush(stdout);
  }
  init_indexed_list(&stats->players);
  init_indexed_list(&stats->weapons);
  init_indexed_list(&stats->maps);
  init_indexed_list(&stats->spare);
  if (data != nullptr) init_indexed_list(&data->roles);
  stats->parse_data = data;
  stats->strings = g_string_chunk_new(32);
}

void process_log_file(const gchar *path) {
  GameStats *stats = run.current_stats;
  HostConfig *config = run.current_config;
  stats->line_number = 1;
  FILE *file = std::fopen(path, "r");
  if (file == nullptr) {
    g_printerr("Can't open file \"%s\"", path);
    return;
  }
  IsValidLogFn is_valid_log = run.parser.is_valid_log;
  // Hands out the lines as fgets(buffer, 512, file) would.
  LineReader lines(file);
  const gchar *line = lines.next();
  if (line != nullptr && is_valid_log != nullptr && is_valid_log(line, config) != 0) {
    stats->file_path = g_string_chunk_insert_const(stats->strings, path);
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    lines.rewind();
    // Sizes are kept in 32 bits, as the records hold them.
    stats->file_size = size < 0 ? 0u : static_cast<guint32>(static_cast<unsigned long>(size));
    stats->total_bytes += stats->file_size;

    ParseLineFn parse_line = run.parser.parse_line;
    ParsedEvent *event = run.event_record;
    while ((line = lines.next()) != nullptr) {
      if (parse_line != nullptr && parse_line(line, event, config) != 0) {
        dispatch_event(line, event);
      }
      stats->line_number++;
    }
  }
  std::fclose(file);
  settle_all_balances();
}

GameStats *generate_stats(HostConfig *config, GameStats *previous_stats, const gchar *log_dir) {
  run.current_config = config;
  run.current_stats = previous_stats;
  begin_keeping();
  bind_parser(config);
  bind_skill(config);
  run.player_counter = 0;
  run.event_record = new_event_record();
  if (log_dir == nullptr) log_dir = "";
  GTimer *timer = g_timer_new();

  brindle::HostDir *dir = brindle::brindle_opendir(log_dir);
  if (dir == nullptr) {
    g_printerr("Cannot open log directory: %s", log_dir);
    g_printerr("Please check the path in your config file.");
    drop_resumed_state();
    keep_state(nullptr);
  } else {
    // A run that continues a kept one starts from its tree.
    if (!take_resumed_state(config)) create_game_stats();
    if (run.current_stats->parse_data != nullptr) {
      // The tree is this run's alone and gains players only: the rating
      // may keep what it finds in it until the files are read.
      GameStats *stats = run.current_stats;
      if (run.skill_run_begin != nullptr) run.skill_run_begin(stats);
      read_directory(log_dir, dir);
      if (run.skill_run_end != nullptr) run.skill_run_end(stats);
      note_file_done(nullptr);
    } else {
      // Without its parse state a run cannot count anything: it ends here
      // and hands back no record.
      free_stats(config, run.current_stats);
      run.current_config = config;
    }
    brindle::brindle_closedir(dir);
  }

  g_timer_stop(timer);
  free_event_record(run.event_record);
  run.event_record = nullptr;
  if (run.current_stats != nullptr) run.current_stats->elapsed_seconds = g_timer_elapsed(timer, nullptr);
  g_timer_destroy(timer);
  if (run.current_stats != nullptr) finalise_stats();
  forget_found_records();
  return run.current_stats;
}

}  // namespace tallier
