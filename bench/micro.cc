// micro.cc: Google Benchmark micro-benchmarks of the per-line work: the
// parser's parse_line on each line shape, parse_player and parse_timestamp
// (through the built logscan), and the dispatch of a kill line through
// tallier's handlers and ranker (tallier's internals, linked in).
//   micro [--benchmark_filter=REGEX] ...
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/plugin_set.h"
#include "engine/dispatch.h"
#include "engine/driver.h"
#include "engine/finalise.h"
#include "engine/run_state.h"

namespace {

const char *const kPrefix = "L 03/03/2025 - 18:00:51: ";
const char *const kKillLine =
    "L 03/03/2025 - 18:00:51: \"Moet<Red>\" killed \"[CLAN] Orphto<Blue>\" with \"rifle\"\n";
const char *const kTeamLine = "L 03/03/2025 - 18:00:51: Team \"Red\" reward amount: 3250\n";
const char *const kPlainLine = "L 03/03/2025 - 18:00:51: World triggered \"Round_Start\"\n";
constexpr int kPlayers = 64;
constexpr int kKillLines = 256;

testing_support::PluginSet &plugins() {
  static testing_support::PluginSet set;
  return set;
}

bool ready(benchmark::State &state) {
  if (plugins().ok()) return true;
  state.SkipWithError(plugins().error().c_str());
  return false;
}

void parse_line_shape(benchmark::State &state, const char *line) {
  if (!ready(state)) return;
  testing_support::EventRecord record;
  for (auto _ : state) {
    benchmark::DoNotOptimize(plugins().parse_line(line, &record.event, &plugins().config));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::strlen(line)));
}

void BM_parse_line_player(benchmark::State &state) { parse_line_shape(state, kKillLine); }
void BM_parse_line_team(benchmark::State &state) { parse_line_shape(state, kTeamLine); }
void BM_parse_line_plain(benchmark::State &state) { parse_line_shape(state, kPlainLine); }
BENCHMARK(BM_parse_line_player);
BENCHMARK(BM_parse_line_team);
BENCHMARK(BM_parse_line_plain);

// parse_player cuts the token in place; the two cut bytes are put back
// before every call, which costs two stores.
void BM_parse_player(benchmark::State &state) {
  if (!ready(state)) return;
  GString *token = g_string_new("[CLAN] Orphto<Blue>");
  const gsize open = std::strrchr(token->str, '<') - token->str;
  PlayerRef ref{};
  for (auto _ : state) {
    token->str[open] = '<';
    token->str[token->len - 1] = '>';
    benchmark::DoNotOptimize(plugins().parse_player(token, &ref, &plugins().config));
    benchmark::ClobberMemory();
  }
  g_string_free(token, TRUE);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_parse_player);

// The time of a line: mktime in local time. Without TZ in the environment
// the C library looks at /etc/localtime on every call.
void BM_parse_timestamp(benchmark::State &state) {
  if (!ready(state)) return;
  gint32 time = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(plugins().parse_timestamp(kPrefix, &time, &plugins().config));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_parse_timestamp);

// What the dispatch looks up by name for every line.
void BM_skill_symbol_lookup(benchmark::State &state) {
  if (!ready(state)) return;
  gpointer address = nullptr;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        g_module_symbol(plugins().config.skill_module, "skill_plugin_event", &address));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_skill_symbol_lookup);

// tallier's run state set up as generate_stats sets it, with a map started
// and 64 players on two teams already known, and kill lines between them
// parsed into records of their own.
struct DispatchRun {
  DispatchRun() {
    testing_support::PluginSet &p = plugins();
    tallier::RunState &run = tallier::run;
    run.current_config = &p.config;
    run.parser.parse_line = p.parse_line;
    run.parser.parse_player = p.parse_player;
    run.parser.parse_timestamp = p.parse_timestamp;
    run.parser.is_valid_log = p.is_valid_log;
    run.skill_event = p.skill_plugin_event;
    run.player_counter = 0;
    tallier::create_game_stats();
    run.event_record = &scratch.event;
    dispatch(std::string(kPrefix) + "Started map \"de_harbor\" (CRC \"1\")\n");
    for (int i = 0; i < kKillLines; i++) {
      int killer = i % kPlayers, victim = (i * 7 + 1) % kPlayers;
      if (killer % 2 == victim % 2) victim = (victim + 1) % kPlayers;
      lines.push_back(std::string(kPrefix) + "\"Player" + std::to_string(killer) +
                      (killer % 2 ? "<Red>" : "<Blue>") + "\" killed \"Player" +
                      std::to_string(victim) + (victim % 2 ? "<Red>" : "<Blue>") +
                      "\" with \"" + kWeapons[i % 6] + "\"\n");
    }
    records = std::vector<testing_support::EventRecord>(lines.size());
    for (size_t i = 0; i < lines.size(); i++) {
      p.parse_line(lines[i].c_str(), &records[i].event, &p.config);
      for (int t : {0, 2}) tokens.push_back(records[i].event.tokens[t]->str);
      dispatch(lines[i]);  // every player exists before the timing starts
    }
  }
  ~DispatchRun() {
    tallier::free_stats(&plugins().config, tallier::run.current_stats);
    tallier::run.event_record = nullptr;
  }
  void dispatch(const std::string &line) {
    if (plugins().parse_line(line.c_str(), &scratch.event, &plugins().config) != 0) {
      tallier::dispatch_event(line.c_str(), &scratch.event);
    }
  }
  // Puts back the player tokens that the last dispatch of record i cut.
  void restore(size_t i) {
    for (int k = 0; k < 2; k++) {
      GString *token = records[i].event.tokens[k * 2];
      std::memcpy(token->str, tokens[i * 2 + k].data(), token->len);
    }
  }
  static constexpr const char *kWeapons[6] = {"rifle", "rocket", "smg", "shotgun", "pistol", "knife"};
  testing_support::EventRecord scratch;
  std::vector<std::string> lines;
  std::vector<testing_support::EventRecord> records;
  std::vector<std::string> tokens;
};

// dispatch_event of a parsed kill line: two parse_player, the time, on_kill
// with its finds and the host's is_banned, and ranker's skill_plugin_event.
void BM_dispatch_kill(benchmark::State &state) {
  if (!ready(state)) return;
  DispatchRun run;
  size_t i = 0;
  for (auto _ : state) {
    run.restore(i);
    tallier::dispatch_event(run.lines[i].c_str(), &run.records[i].event);
    i = (i + 1) % run.lines.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_dispatch_kill);

// One kill line from the text on: parse_line, then the dispatch.
void BM_kill_line(benchmark::State &state) {
  if (!ready(state)) return;
  DispatchRun run;
  size_t i = 0;
  for (auto _ : state) {
    run.dispatch(run.lines[i]);
    i = (i + 1) % run.lines.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_kill_line);

}  // namespace

BENCHMARK_MAIN();
