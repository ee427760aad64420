// finalise.cc: per-file settlement, end-of-run derived values, release.
#include "engine/finalise.h"

#include "engine/handlers.h"
#include "engine/registry.h"
#include "engine/run_state.h"
#include "host_api.h"

namespace tallier {

namespace {

// Closes a run in stages: pending balances move into totals, ratios, rates and display fields are
// derived from the finished counters, and a tree is released from its innermost lists outwards.
// The first two stages walk the players of run.current_stats. The release takes its tree as an
// argument and puts it in the run state first.
template <typename T, typename F>
void for_each(GSList *list, F visit) {
  for (GSList *it = list; it != nullptr; it = it->next) visit(static_cast<T *>(it->data));
}

void finalise_player(PlayerStats *player, const HostConfig *config) {
  const double kills = player->kills;
  const double deaths = player->deaths;
  const guint32 teamkills = player->teamkills;
  const guint32 seconds = player->time_played;

  // Without a death the ratio is the kill count itself, so 5 kills and 0 deaths give 5.0.
  player->kill_ratio = player->deaths != 0 ? kills / deaths : kills;
  if (seconds == 0 || seconds < config->min_rate_seconds) {
    player->kills_per_minute = 0.0;
  } else {
    // Whole minutes plus one, in integers: 59 s divide by 1, 60 s by 2.
    player->kills_per_minute = kills / static_cast<double>(seconds / 60u + 1u);
  }

  PlayerDetail *detail = player->detail;
  // Teamkills are not part of kills, so they are added here: 3 kills and 1 teamkill give a ratio
  // of 0.25.
  const guint32 all_kills = player->kills + teamkills;
  detail->teamkill_ratio = all_kills == 0 ? 0.0 : teamkills / static_cast<double>(all_kills);
  // With no time played the bare count stands in for the rate; 2 teamkills in 1800 s give 4.0.
  detail->teamkills_per_hour =
      seconds == 0 ? static_cast<double>(teamkills) : (teamkills * 3600.0) / seconds;

  // The sort may change the head, so it is stored back before the head is read. The list must hold
  // at least one entry.
  player->name_uses.list = g_slist_sort(player->name_uses.list, brindle::cmp_name_uses_dsc);
  const gchar *most_used = static_cast<NameUse *>(player->name_uses.list->data)->name;
  if (config->identity_mode == 1) {
    player->display_name = most_used;
  } else {
    // Outside mode 1 a connect records ids in name_uses, so the head is an id here.
    player->display_id = most_used;
  }
}

}  // namespace

void settle_all_balances() {
  for_each<PlayerStats>(run.current_stats->players.list, settle_balances);
}

void finalise_stats() {
  if (run.current_stats == nullptr) return;
  for_each<PlayerStats>(run.current_stats->players.list,
                        [](PlayerStats *player) { finalise_player(player, run.current_config); });
}

void free_stats(HostConfig *config, GameStats *stats) {
  run.current_config = config;
  run.current_stats = stats;
  forget_found_records();
  if (stats == nullptr) return;

  for_each<PlayerStats>(stats->players.list, [](PlayerStats *player) {
    // Nested lists go first, because reaching them needs the record that the next call frees.
    for_each<RivalStats>(player->rivals.list,
                         [](RivalStats *rival) { brindle::free_list_data(&rival->weapons); });
    brindle::free_list_data(&player->rivals);
    for_each<PlayerMapStats>(player->maps.list, [](PlayerMapStats *map) { g_free(map->tally); });
    brindle::free_list_data(&player->maps);
    brindle::free_list_data(&player->name_uses);
    brindle::free_list_data(&player->weapons);
    brindle::free_list_data(&player->spare);
    brindle::free_list_data(&player->detail->roles);
    brindle::free_list_data(&player->detail->teamkill_log);
    g_free(player->detail);
  });
  brindle::free_list_data(&stats->players);
  brindle::free_list_data(&stats->weapons);
  for_each<MapStats>(stats->maps.list, [](MapStats *map) { g_free(map->tally); });
  brindle::free_list_data(&stats->maps);
  brindle::free_list_data(&stats->spare);
  brindle::free_list_data(&stats->parse_data->roles);
  g_free(stats->parse_data);
  g_string_chunk_free(stats->strings);
  g_free(stats);
  run.current_stats = nullptr;
}

}  // namespace tallier
