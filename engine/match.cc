// match.cc: log start and end, maps, rounds, team lines, balances,
// connections, role and name changes.
#include <cstring>

#include "engine/handlers.h"
#include "engine/registry.h"
#include "engine/run_state.h"

namespace tallier {

namespace {

// Applies match, money, connection, role and name lines to the tree of the current run. Gains and
// spending collect in pending fields until a log end, a connect or a disconnect moves them into
// the totals. Team lines leave a time, a name and an amount in ParseData, and later money lines
// are compared with these, so the order of lines decides the result. Round counts go to the
// current map and are left out while there is none.
constexpr size_t kTeamNameSize = sizeof(ParseData::team_name);

ParseData *parse_data() { return run.current_stats->parse_data; }

// The team lines of one moment count one round between them.
void open_round_at(gint32 time) {
  ParseData *data = parse_data();
  if (data->round_time == time) return;
  // The time is stored even without a current map, so a map started within that same second does
  // not get the round afterwards.
  data->round_time = time;
  if (MapStats *map = run.current_stats->current_map) map->rounds = wrap_add(map->rounds, 1);
}

}  // namespace

void settle_balances(PlayerStats *player) {
  PlayerDetail *detail = player->detail;
  detail->total_gained = wrap_add(detail->total_gained, detail->pending_gained);
  // Clearing the pending amount makes a repeated settlement add nothing.
  detail->pending_gained = 0;
  detail->total_spent = wrap_add(detail->total_spent, detail->pending_spent);
  detail->pending_spent = 0;
}

void on_log_start() {}

void on_log_end() {
  for (GSList *it = run.current_stats->players.list; it != nullptr; it = it->next) {
    settle_balances(static_cast<PlayerStats *>(it->data));
  }
}

void on_map_start(const gchar *name, gint32 time) {
  MapStats *map = find_map(name);
  run.current_stats->current_map = map;
  map->started_at = time;
  map->starts = wrap_add(map->starts, 1);
}

void on_round_marker(const gchar *trigger) {
  MapStats *map = run.current_stats->current_map;
  // Each start marker counts, whatever its time; it neither reads nor sets round_time.
  if (map != nullptr && same_text(trigger, "Round_Start")) {
    map->rounds = wrap_add(map->rounds, 1);
  }
}

void on_team_w(const gchar *team, gint32 time) {
  ParseData *data = parse_data();
  // This moment gates on_team_r and the matching in on_balance_gain.
  data->team_time = time;
  open_round_at(time);
  // Keeps the first 8 bytes, zero-filled after a shorter name.
  size_t length = strnlen(team, kTeamNameSize);
  std::memset(data->team_name, 0, kTeamNameSize);
  std::memcpy(data->team_name, team, length);
}

void on_team_l(const gchar *, gint32 time) { open_round_at(time); }

void on_team_r(const gchar *team, gint32 amount, gint32 time) {
  ParseData *data = parse_data();
  if (data->team_time != time) return;
  // team_name holds at most 8 bytes and no terminator when full, so only a
  // name shorter than 8 bytes can equal it; the compare stays inside it.
  size_t length = strnlen(team, kTeamNameSize);
  // Comparing length + 1 bytes includes the terminator, so Red does not match a stored Redcoat.
  if (length < kTeamNameSize && std::memcmp(team, data->team_name, length + 1) == 0) {
    data->team_amount = amount;
  }
}

void on_balance_set(const PlayerRef *ref, gint32 amount) {
  PlayerStats *player = find_player(ref);
  if (is_banned_player(player)) return;
  PlayerDetail *detail = player->detail;
  // A reported balance is reconciled by booking the difference. With 1000 gained and 300 spent the
  // balance is 700: a report of 800 adds 100 to the gains, and one of 500 adds 200 to the
  // spending.
  gint32 balance = wrap_sub(detail->pending_gained, detail->pending_spent);
  if (amount > balance) {
    detail->pending_gained = wrap_add(detail->pending_gained, wrap_sub(amount, balance));
  } else if (amount < balance) {
    detail->pending_spent = wrap_add(detail->pending_spent, wrap_sub(balance, amount));
  }
}

void on_balance_gain(const PlayerRef *ref, gint32 amount, gint32 time) {
  PlayerStats *player = find_player(ref);
  if (is_banned_player(player)) return;
  PlayerDetail *detail = player->detail;
  detail->pending_gained = wrap_add(detail->pending_gained, amount);
  ParseData *data = parse_data();
  if (data->team_time == time) {
    // Only the second and the amount are compared; the player's team plays no part.
    if (amount == data->team_amount) {
      detail->team_amount_matches = wrap_add(detail->team_amount_matches, 1);
    } else {
      detail->team_amount_misses = wrap_add(detail->team_amount_misses, 1);
    }
  }
}

void on_balance_spend(const PlayerRef *ref, gint32 amount) {
  PlayerStats *player = find_player(ref);
  if (is_banned_player(player)) return;
  PlayerDetail *detail = player->detail;
  // With 1000 gained and 900 already spent, another 250 makes 1150 and is cut to 1000.
  gint32 spending = wrap_add(detail->pending_spent, amount);
  // Compared as unsigned numbers, so spending never exceeds what was gained
  // since the last settlement.
  if (static_cast<guint32>(detail->pending_gained) < static_cast<guint32>(spending)) {
    detail->pending_spent = detail->pending_gained;
  } else {
    detail->pending_spent = spending;
  }
}

void on_player_connect(const PlayerRef *ref, gint32 time) {
  PlayerStats *player = find_player(ref);
  player->last_seen = time;
  player->connected_at = time;
  // Earlier gains leave the pending fields here, so they no longer cover spending after the
  // connect.
  settle_balances(player);
  bool keyed_by_id = run.current_config->identity_mode == 1;
  NameUse *use = find_name_use(player, keyed_by_id ? ref->name : ref->id);
  use->uses = wrap_add(use->uses, 1);
  use->last_used = time;
}

void on_player_enter(const PlayerRef *ref, gint32 time) { find_player(ref)->last_seen = time; }

void on_player_disconnect(const PlayerRef *ref, gint32 time) {
  PlayerStats *player = find_player(ref);
  settle_balances(player);
  note_activity(player, time);
  // Cleared last, so zero stands whatever the calls above wrote.
  player->last_seen = 0;
}

void on_player_activity(const PlayerRef *ref, gint32 time) {
  note_activity(find_player(ref), time);
}

void on_role_change(const PlayerRef *ref, const gchar *role, gint32 time) {
  // Tested before the lookup, so that this role creates no player record.
  if (same_text(role, "none")) return;
  PlayerStats *player = find_player(ref);
  if (is_banned_player(player)) return;
  NameCount *tally = find_run_role(role);
  tally->count = wrap_add(tally->count, 1);
  // The interned name, so that a repeated find is answered by the memo.
  RoleStats *stats = find_role_stats(player, tally->name);
  stats->times_taken = wrap_add(stats->times_taken, 1);
  stats->taken_at = time;
  player->detail->current_role = stats;
}

void on_name_change(const PlayerRef *ref, const PlayerRef *renamed) {
  // Keyed by name, the new name belongs to a different player, so the record is left alone.
  if (run.current_config->identity_mode != 1) return;
  PlayerStats *player = find_player(ref);
  // The name points to the text held by the name entry. The use count is not raised here; connects
  // do that.
  player->name = find_name_use(player, renamed->name)->name;
}

}  // namespace tallier
