// handlers.h: the event handlers the dispatch calls, one per event kind.
// They count into the run's tree and report nothing; what they cannot count
// (no current map, no current role) they leave out.
#ifndef BRINDLE_ENGINE_HANDLERS_H
#define BRINDLE_ENGINE_HANDLERS_H

#include "plugin_api.h"

namespace tallier {

enum class PenaltyKind { A, B, C, D };
enum class TrioKind { A, B, C };

// Combat and scoring.
void on_kill(const PlayerRef *killer, const PlayerRef *victim, const gchar *weapon, gint32 time);
void on_teamkill(const PlayerRef *killer, const PlayerRef *victim, const gchar *weapon,
                 gint32 time);
void on_suicide(const PlayerRef *ref);
void on_damage(const PlayerRef *attacker, const PlayerRef *victim, gfloat amount, gint32 time);
void on_score(const PlayerRef *ref, gint32 time);
void on_penalty(PenaltyKind kind, const PlayerRef *ref, gint32 time);
void on_trio(TrioKind kind, const PlayerRef *first, const PlayerRef *second,
             const PlayerRef *third, gint32 time);
void on_pair(const PlayerRef *first, const PlayerRef *second, gint32 time);
void update_weapon_award(PlayerStats *killer, PlayerWeapon *weapon);

// Matches, teams, balances and connections.
void on_log_start();
void on_log_end();
void on_map_start(const gchar *map, gint32 time);
void on_round_marker(const gchar *trigger);
void on_team_w(const gchar *team, gint32 time);
void on_team_l(const gchar *team, gint32 time);
void on_team_r(const gchar *team, gint32 amount, gint32 time);
void on_balance_set(const PlayerRef *ref, gint32 amount);
void on_balance_gain(const PlayerRef *ref, gint32 amount, gint32 time);
void on_balance_spend(const PlayerRef *ref, gint32 amount);
void on_player_connect(const PlayerRef *ref, gint32 time);
void on_player_enter(const PlayerRef *ref, gint32 time);
void on_player_disconnect(const PlayerRef *ref, gint32 time);
void on_player_activity(const PlayerRef *ref, gint32 time);
void on_role_change(const PlayerRef *ref, const gchar *role, gint32 time);
void on_name_change(const PlayerRef *ref, const PlayerRef *renamed);

// Moves the player's pending gained and spent amounts into the totals.
void settle_balances(PlayerStats *player);

}  // namespace tallier

#endif
