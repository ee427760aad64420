// extra_lines.h: the lines of the standard server log format that carry
// the figures a scoreboard shows beside kills and deaths (assists, damage,
// healing, ubercharges, headshots, captures, team scores and rounds), read
// from the line's text. The statistics engine counts none of these itself;
// the extra figures (extra_figures.h) count them from what this returns.
#ifndef BRINDLE_HOST_EXTRA_LINES_H
#define BRINDLE_HOST_EXTRA_LINES_H

#include <glib.h>

#include <string_view>
#include <vector>

namespace brindle {

enum class ExtraKind {
  kNone,            // no figure: a player line still names its actor
  kAssist,          // "A" triggered "kill assist" against "V"; "A" assisted killing "V"
  kDamage,          // "A" triggered "damage" [against "V"] (damage "N"); "A" attacked "V" ... (damage "N")
  kHealed,          // "M" triggered "healed" against "P" (healing "N")
  kChargeDeployed,  // "M" triggered "chargedeployed"
  kMedicDeath,      // "K" triggered "medic_death" against "M" ... (ubercharge "1")
  kKill,            // "A" killed "V" with "W" ... (flags: headshot, backstab)
  kCapture,         // flagevent (event "captured"); "P" triggered "Planted_The_Bomb"
  kPointCaptured,   // Team "T" triggered "pointcaptured" ... (player1 "X") (player2 "Y") ...
  kCaptureBlock,    // "P" triggered "captureblocked"; flagevent (event "defended"); "Defused_The_Bomb"
  kDomination,      // "A" triggered "domination" against "V"
  kRevenge,         // "A" triggered "revenge" against "V"
  kDisconnect,      // "P" disconnected
  kFinalScore,      // Team "T" final score "N" with ...
  kCurrentScore,    // Team "T" current score "N" with ...; Team "T" scored "N" with ...
  kRoundWin,        // World triggered "Round_Win" (winner "T"): ends the round too
  kTeamRoundWin,    // Team "T" triggered "SFUI_Notice_..." (a round's end notice)
  kRoundStart,      // World triggered "Round_Start"
  kRoundEnd,        // World triggered "Round_Stalemate" or "Game_Over"
};

// What one line says. The views point into the line read.
struct ExtraLine {
  ExtraKind kind = ExtraKind::kNone;
  // Player tokens without their quotes ("NAME<uid><id><team>"); empty when
  // the line names none. `actor` is set for every line that begins with a
  // player token, whatever its kind.
  std::string_view actor, target;
  std::vector<std::string_view> cappers;  // kPointCaptured, in the line's order
  std::string_view team;                  // team lines and kRoundWin's winner
  gint64 amount = 0;                      // damage, healing or a score
  bool headshot = false, backstab = false;  // kKill
  bool uber_dropped = false;                // kMedicDeath with (ubercharge "1")
};

// Reads `line` (NUL-terminated, the time prefix's 25 bytes first, no
// position groups and no byte-order mark) into *out. Returns false, with
// *out as kNone and no actor, for a line too short to have a body or one
// that names no player or team. A kind whose amount is missing, empty or
// not a whole number of 0 or more is read as kNone.
bool read_extra_line(const char *line, ExtraLine *out);
// The same for a line of `length` bytes before its NUL. *out's capper list
// keeps its memory for the next line.
bool read_extra_line(const char *line, size_t length, ExtraLine *out);

// The player token that begins at `at` (just after its opening quote) in
// `text`: it ends at the first `>"` followed by a space, `)`, a line
// break or the end, so a name with a double quote in it is read whole.
// Returns the token's text, or an empty view when it does not end so.
std::string_view player_token_at(std::string_view text, size_t at);

// The text of the property `(name "...")` that first follows `from` in
// `text`, up to the next `")`; false when there is none.
bool property_text(std::string_view text, size_t from, std::string_view name,
                   std::string_view *value);

}  // namespace brindle

#endif
