// combat.cc: kills, teamkills, suicides, damage, scores, penalties and the
// two- and three-player events.
#include <cstring>

#include "engine/handlers.h"
#include "engine/registry.h"
#include "engine/run_state.h"

namespace tallier {

namespace {

// Needs run.current_stats to be set. The result is null while no map is current, so each caller
// tests it before use.
MapStats *current_map() { return run.current_stats->current_map; }

// Adds `delta` to the score of the current map's tally and of the player's
// record for that map, and stamps the player's record with the time.
void score_on_current_map(PlayerStats *player, gint32 delta, gint32 time) {
  MapStats *map = current_map();
  // Without a current map nothing is recorded here, yet on_score and on_penalty still go on to
  // change the player's own score through add_to_score.
  if (map == nullptr) return;
  map->tally->score = wrap_add(map->tally->score, delta);
  PlayerMapStats *record = find_player_map(player, map->name);
  record->tally->score = wrap_add(record->tally->score, delta);
  record->last_time = time;
}

// The overall score changes in every case; the current role, when there is one, gets the same
// delta, so a role's score holds what was earned while it was current.
void add_to_score(PlayerStats *player, gint32 delta) {
  PlayerDetail *detail = player->detail;
  detail->score = wrap_add(detail->score, delta);
  if (detail->current_role != nullptr) {
    detail->current_role->score = wrap_add(detail->current_role->score, delta);
  }
}

}  // namespace

// Expects weapon->kills to include the kill being handled, since that count is compared with the
// best so far. The award keeps a plain pointer to the killer's record.
void update_weapon_award(PlayerStats *killer, PlayerWeapon *weapon) {
  HostConfig *config = run.current_config;
  if (config->weapon_awards_enabled == 0 || config->weapon_awards == nullptr) return;
  // The host's table does not change during a run, so its answer for each
  // weapon string of the chunk is remembered, a missing award included.
  static char no_award;
  GHashTable *awards = config->weapon_awards;
  gpointer known = run.memo.find(awards, weapon->weapon);
  // Null from the memo means this weapon has not been asked about yet. A weapon known to have no
  // award is stored as the address of no_award, which keeps the two cases apart and spares the
  // host's table a second lookup.
  if (known == nullptr) {
    known = g_hash_table_lookup(awards, weapon->weapon);
    if (known == nullptr) known = &no_award;
    run.memo.remember(awards, weapon->weapon, known);
  }
  if (known == &no_award) return;
  auto *award = static_cast<WeaponAward *>(known);
  // Strictly less, so a tie leaves the holder in place: with best_kills at 5, another player's
  // fifth kill changes nothing and their sixth takes the award.
  if (award->best_kills < weapon->kills) {
    award->best_kills = weapon->kills;
    award->holder = killer;
  }
}

// Spreads one kill over the map, the run's weapon totals, both players' weapons, their rival
// entries and their own counts. A ban on either side drops the whole kill, so the totals stay in
// step with each other.
void on_kill(const PlayerRef *killer_ref, const PlayerRef *victim_ref, const gchar *weapon,
             gint32 time) {
  PlayerStats *killer = find_player(killer_ref);
  PlayerStats *victim = find_player(victim_ref);
  if (is_banned_player(killer) || is_banned_player(victim)) return;

  if (MapStats *map = current_map()) {
    map->kills = wrap_add(map->kills, 1);
    PlayerMapStats *killer_map = find_player_map(killer, map->name);
    PlayerMapStats *victim_map = find_player_map(victim, map->name);
    killer_map->kills = wrap_add(killer_map->kills, 1);
    killer_map->last_time = time;
    victim_map->deaths = wrap_add(victim_map->deaths, 1);
    victim_map->last_time = time;
  }

  NameCount *weapon_total = find_run_weapon(weapon);
  weapon_total->count = wrap_add(weapon_total->count, 1);
  // The same text, now as the run's interned copy for the finds that follow.
  const gchar *weapon_key = weapon_total->name;

  PlayerWeapon *killer_weapon = find_player_weapon(killer, weapon_key);
  PlayerWeapon *victim_weapon = find_player_weapon(victim, weapon_key);
  killer_weapon->kills++;
  victim_weapon->deaths = wrap_add(victim_weapon->deaths, 1);
  update_weapon_award(killer, killer_weapon);

  // One entry for each direction: the killer's entry about the victim counts kills, the victim's
  // entry about the killer counts deaths.
  RivalStats *killer_rival = find_rival(killer, victim);
  RivalStats *victim_rival = find_rival(victim, killer);
  killer->kills++;
  victim->deaths++;
  killer_rival->kills = wrap_add(killer_rival->kills, 1);
  victim_rival->deaths = wrap_add(victim_rival->deaths, 1);

  // The weapon is counted only in the victim's entry, which therefore tells what this killer used
  // against them.
  NameCount *rival_weapon = find_name_count_by_key(&victim_rival->weapons, weapon_key);
  rival_weapon->count = wrap_add(rival_weapon->count, 1);

  note_activity(killer, time);
  note_activity(victim, time);

  // A victim on this team earns the killer a point on top of the kill. The team may be null, hence
  // the test first; on_score finds the player again from the reference and applies its own checks.
  if (victim_ref->team != nullptr && same_text(victim_ref->team, "NOTEAMBOT")) {
    on_score(killer_ref, time);
  }
}

// Kept apart from on_kill: the kill, death, map and rival counts stay as they are, and the time
// goes only into the log record.
void on_teamkill(const PlayerRef *killer_ref, const PlayerRef *victim_ref, const gchar *weapon,
                 gint32 time) {
  PlayerStats *killer = find_player(killer_ref);
  PlayerStats *victim = find_player(victim_ref);
  if (is_banned_player(killer) || is_banned_player(victim)) return;

  killer->teamkills++;
  victim->teamkilled = wrap_add(victim->teamkilled, 1);

  // Only the record itself is allocated here; victim, map, role and weapon point into data held
  // elsewhere. Map and role stay null when none is current.
  KillRecord *record = g_new0(KillRecord, 1);
  record->victim = victim;
  record->map = current_map() != nullptr ? current_map()->name : nullptr;
  RoleStats *role = killer->detail->current_role;
  record->role = role != nullptr ? role->role : nullptr;
  record->time = time;
  // Takes the string held by the killer's weapon entry instead of the argument, so the record does
  // not depend on the caller's text.
  record->weapon = find_player_weapon(killer, weapon)->weapon;
  IndexedList *log = &killer->detail->teamkill_log;
  // Prepending makes the log run from the newest teamkill to the oldest.
  log->list = g_slist_prepend(log->list, record);
}

// Receives no time, so the map record's last_time is left alone.
void on_suicide(const PlayerRef *ref) {
  PlayerStats *player = find_player(ref);
  player->suicides = wrap_add(player->suicides, 1);
  if (MapStats *map = current_map()) {
    map->suicides = wrap_add(map->suicides, 1);
    PlayerMapStats *record = find_player_map(player, map->name);
    record->suicides = wrap_add(record->suicides, 1);
  }
}

void on_damage(const PlayerRef *attacker_ref, const PlayerRef *victim_ref, gfloat amount,
               gint32 time) {
  PlayerStats *attacker = find_player(attacker_ref);
  PlayerStats *victim = find_player(victim_ref);
  // Damage to oneself is ignored. Comparing pointers works because both references to one player
  // lead to the same record.
  if (attacker == victim) return;
  if (is_banned_player(attacker) || is_banned_player(victim)) return;
  attacker->detail->damage_given += amount;
  victim->detail->damage_taken += amount;
  note_activity(attacker, time);
  note_activity(victim, time);
}

void on_score(const PlayerRef *ref, gint32 time) {
  PlayerStats *player = find_player(ref);
  if (is_banned_player(player) || is_unknown_person(player)) return;
  score_on_current_map(player, 1, time);
  add_to_score(player, 1);
  note_activity(player, time);
}

// Every kind costs one point on the map, the player and the current role, so a score of 3 becomes
// 2; the kind only selects which counter goes up.
void on_penalty(PenaltyKind kind, const PlayerRef *ref, gint32 time) {
  PlayerStats *player = find_player(ref);
  if (is_banned_player(player)) return;
  score_on_current_map(player, -1, time);
  PlayerDetail *detail = player->detail;
  // Each kind needs its case below, because the counter is dereferenced right after the switch.
  gint32 *counter = nullptr;
  switch (kind) {
    case PenaltyKind::A: counter = &detail->penalty_a_count; break;
    case PenaltyKind::B: counter = &detail->penalty_b_count; break;
    case PenaltyKind::C: counter = &detail->penalty_c_count; break;
    case PenaltyKind::D: counter = &detail->penalty_d_count; break;
  }
  *counter = wrap_add(*counter, 1);
  add_to_score(player, -1);
  note_activity(player, time);
}

// Only the first player is credited; the second and third just have their activity noted. One
// banned player among the three cancels the event for all.
void on_trio(TrioKind kind, const PlayerRef *first_ref, const PlayerRef *second_ref,
             const PlayerRef *third_ref, gint32 time) {
  PlayerStats *first = find_player(first_ref);
  PlayerStats *second = find_player(second_ref);
  PlayerStats *third = find_player(third_ref);
  if (is_banned_player(first) || is_banned_player(second) || is_banned_player(third)) return;

  PlayerDetail *detail = first->detail;
  gint32 *counter = nullptr;
  switch (kind) {
    case TrioKind::A: counter = &detail->trio_a_count; break;
    case TrioKind::B: counter = &detail->trio_b_count; break;
    case TrioKind::C: counter = &detail->trio_c_count; break;
  }
  // Kind A is the only one also tallied per map; B and C reach the player's detail alone.
  if (kind == TrioKind::A) {
    if (MapStats *map = current_map()) {
      map->tally->trio_a_count = wrap_add(map->tally->trio_a_count, 1);
      PlayerMapStats *record = find_player_map(first, map->name);
      record->tally->trio_a_count = wrap_add(record->tally->trio_a_count, 1);
      record->last_time = time;
    }
  }
  *counter = wrap_add(*counter, 1);
  note_activity(first, time);
  note_activity(second, time);
  note_activity(third, time);
}

// Changes no counter: the event serves only as a sign that two different players were active at
// this time.
void on_pair(const PlayerRef *first_ref, const PlayerRef *second_ref, gint32 time) {
  PlayerStats *first = find_player(first_ref);
  PlayerStats *second = find_player(second_ref);
  if (first == second) return;
  if (is_banned_player(first) || is_banned_player(second)) return;
  note_activity(first, time);
  note_activity(second, time);
}

}  // namespace tallier
