// fuzz_run.cc: libFuzzer target for a whole run: the input becomes a small
// log directory, read by the real plug-ins through our host layer; the tree
// is checked, rendered as JSON (strictly checked) and as text, and released.
#include <glib/gstdio.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/json_strict.h"
#include "host/platform/host_layer.h"
#include "host/platform/plugin_loader.h"
#include "host/report/report_json.h"
#include "host/report/report_text.h"
#include "host/platform/weapon_awards.h"
#include "plugin_api.h"

namespace {

using fuzz_input::check;

struct Harness {
  GModule *logscan = nullptr;
  GModule *tallier = nullptr;
  GModule *ranker = nullptr;
  GenerateStatsFn generate_stats = nullptr;
  FreeStatsFn free_stats = nullptr;
  std::string dir;
};

Harness harness;

const char *file_name(size_t index) {
  static const char *const kNames[fuzz_input::kMaxFiles] = {"a.log", "b.log", "c.log", "d.log"};
  return kNames[index];
}

void discard(const gchar * /*text*/) {}

void remove_dir() {
  for (size_t i = 0; i < fuzz_input::kMaxFiles; i++) {
    g_unlink((harness.dir + "/" + file_name(i)).c_str());
  }
  g_rmdir(harness.dir.c_str());
}

GModule *load(const char *name) {
  std::string error;
  GModule *module = brindle::open_plugin(BRINDLE_PLUGIN_DIR, name, &error);
  if (module == nullptr) std::fprintf(stderr, "%s\n", error.c_str());
  check(module != nullptr, "plug-in loads");
  return module;
}

size_t list_length(const IndexedList &list) { return g_slist_length(list.list); }

// What the records promise after any run: tables and lists agree, every
// player has its detail and a name use, sequences count down from the
// number of players, and every balance is settled.
void check_tree(const GameStats *stats) {
  check(stats->parse_data != nullptr && stats->strings != nullptr, "root complete");
  check(g_hash_table_size(stats->players.table) == list_length(stats->players), "players agree");
  check(g_hash_table_size(stats->maps.table) == list_length(stats->maps), "maps agree");
  check(g_hash_table_size(stats->weapons.table) == list_length(stats->weapons), "weapons agree");
  check(stats->spare.list == nullptr, "spare stays empty");
  gint32 expected_sequence = static_cast<gint32>(list_length(stats->players));
  for (GSList *it = stats->players.list; it != nullptr; it = it->next) {
    auto *player = static_cast<const PlayerStats *>(it->data);
    check(player->sequence == expected_sequence--, "sequences count down");
    check(player->detail != nullptr, "player has a detail");
    check(player->name_uses.list != nullptr, "player has a name use");
    check(player->detail->pending_gained == 0 && player->detail->pending_spent == 0,
          "balances settled");
    check(g_hash_table_size(player->rivals.table) == list_length(player->rivals), "rivals agree");
  }
}

// The text report keeps every byte a log supplied away from the terminal:
// the only control byte it holds is the line break.
void check_text(const std::string &text) {
  for (unsigned char c : text) check(c == '\n' || (c >= 0x20 && c != 0x7F), "no control byte");
}

void render(const GameStats *stats, const HostConfig *config) {
  std::string error;
  std::string json = brindle::render_json_report(stats, config);
  if (!json_strict::valid(json, &error)) std::fprintf(stderr, "%s\n", error.c_str());
  check(json_strict::valid(json), "the JSON report is valid JSON");
  brindle::TextReportOptions options;
  options.log_dir = harness.dir.c_str();
  options.top = 0;
  check_text(brindle::render_text_report(stats, config, options));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  // GLib's slice allocator would hide leaks from LeakSanitizer; local time
  // is that of the tests.
  g_setenv("G_SLICE", "always-malloc", TRUE);
  g_setenv("TZ", "Europe/Berlin", TRUE);
  tzset();
  g_set_printerr_handler(discard);
  g_set_print_handler(discard);
  harness.logscan = load("logscan");
  harness.tallier = load("tallier");
  harness.ranker = load("ranker");
  std::string error;
  harness.generate_stats = reinterpret_cast<GenerateStatsFn>(
      brindle::plugin_symbol(harness.tallier, "generate_stats", &error));
  harness.free_stats = reinterpret_cast<FreeStatsFn>(
      brindle::plugin_symbol(harness.tallier, "free_stats", &error));
  check(harness.generate_stats != nullptr && harness.free_stats != nullptr, "engine exports");
  gchar *dir = g_dir_make_tmp("brindle-fuzz-XXXXXX", nullptr);
  check(dir != nullptr, "temporary folder");
  harness.dir = dir;
  g_free(dir);
  std::atexit(remove_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_input::RunInput input = fuzz_input::split_run_input(data, size);
  for (size_t i = 0; i < fuzz_input::kMaxFiles; i++) {
    std::string path = harness.dir + "/" + file_name(i);
    if (i < input.files.size()) {
      const std::string &text = input.files[i];
      check(g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                nullptr) != FALSE,
            "log file written");
    } else {
      g_unlink(path.c_str());
    }
  }

  brindle::host_reset();
  if (input.ban_ann) brindle::host_ban_name("Ann");
  brindle::host_set_weapon_weight("rocket", 1.5);
  HostConfig config{};
  config.log_dir = harness.dir.c_str();
  config.min_rate_seconds = input.min_rate_seconds;
  config.max_log_age_months = 11;
  config.identity_mode = input.identity_by_id ? 1 : 0;
  config.parser_module = harness.logscan;
  config.skill_module = harness.ranker;
  config.weapon_awards = brindle::new_weapon_awards({"rocket", "knife", "w"});
  config.weapon_awards_enabled = input.weapon_awards ? 1 : 0;

  GameStats *stats = harness.generate_stats(&config, nullptr, config.log_dir);
  check(stats != nullptr, "a readable folder gives a tree");
  check_tree(stats);
  render(stats, &config);
  if (input.second_run) {
    // An earlier tree handed in stays untouched and valid beside the new one.
    GameStats *again = harness.generate_stats(&config, stats, config.log_dir);
    check(again != nullptr && again != stats, "a second run makes a new tree");
    check_tree(again);
    render(again, &config);
    render(stats, &config);
    harness.free_stats(&config, again);
  }
  harness.free_stats(&config, stats);
  g_hash_table_destroy(config.weapon_awards);
  return 0;
}
