// extra_lines.cc: reading the scoreboard's lines of the standard server
// log format by their text.
#include "host/observe/extra_lines.h"

#include <cstring>

namespace brindle {

namespace {

constexpr size_t kPrefix = 25;  // the time prefix before a line's body

using View = std::string_view;

// Inline, so that a comparison with a constant text is a few word compares.
inline bool starts(View text, size_t at, View with) {
  return at <= text.size() && text.size() - at >= with.size() &&
         std::memcmp(text.data() + at, with.data(), with.size()) == 0;
}

// A whole number of 0 or more, at most 18 digits (so it cannot overflow).
bool whole_number(View text, gint64 *value) {
  if (text.empty() || text.size() > 18) return false;
  gint64 v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

bool amount_of(View text, size_t from, View name, gint64 *value) {
  View figure;
  return property_text(text, from, name, &figure) && whole_number(figure, value);
}

// The quoted text at `at` (which holds the opening quote) up to the next
// quote; *end is the index after the closing quote.
bool quoted_at(View text, size_t at, View *value, size_t *end) {
  if (at >= text.size() || text[at] != '"') return false;
  size_t close = text.find('"', at + 1);
  if (close == View::npos) return false;
  *value = text.substr(at + 1, close - at - 1);
  *end = close + 1;
  return true;
}

// `against "V"` at `at`: the target's token, *end after its closing quote.
bool against_at(View text, size_t at, View *target, size_t *end) {
  static constexpr View kAgainst = " against \"";
  if (!starts(text, at, kAgainst)) return false;
  View token = player_token_at(text, at + kAgainst.size());
  if (token.empty()) return false;
  *target = token;
  *end = at + kAgainst.size() + token.size() + 1;
  return true;
}

// Every capper of a point capture: (player1 "X") (player2 "Y") ...
void read_cappers(View text, size_t from, std::vector<View> *cappers) {
  static constexpr View kPlayer = "(player";
  for (size_t at = text.find(kPlayer, from); at != View::npos; at = text.find(kPlayer, at + 1)) {
    size_t digits = at + kPlayer.size();
    size_t after = digits;
    while (after < text.size() && text[after] >= '0' && text[after] <= '9') after++;
    if (after == digits || !starts(text, after, " \"")) continue;
    View token = player_token_at(text, after + 2);
    if (!token.empty()) cappers->push_back(token);
  }
}

void read_triggered(View body, View action, size_t after, ExtraLine *out) {
  View target;
  size_t end = after;
  bool against = against_at(body, after, &target, &end);
  if (against) out->target = target;
  if (action == "kill assist") {
    if (against) out->kind = ExtraKind::kAssist;
  } else if (action == "damage") {
    // With or without a target.
    if (amount_of(body, end, "damage", &out->amount)) out->kind = ExtraKind::kDamage;
  } else if (action == "healed") {
    if (against && amount_of(body, end, "healing", &out->amount)) out->kind = ExtraKind::kHealed;
  } else if (action == "chargedeployed") {
    out->kind = ExtraKind::kChargeDeployed;
  } else if (action == "medic_death") {
    if (!against) return;
    out->kind = ExtraKind::kMedicDeath;
    View uber;
    out->uber_dropped = property_text(body, end, "ubercharge", &uber) && uber == "1";
  } else if (action == "flagevent") {
    View event;
    if (!property_text(body, end, "event", &event)) return;
    if (event == "captured") out->kind = ExtraKind::kCapture;
    if (event == "defended") out->kind = ExtraKind::kCaptureBlock;
  } else if (action == "Planted_The_Bomb") {
    out->kind = ExtraKind::kCapture;
  } else if (action == "captureblocked" || action == "Defused_The_Bomb") {
    out->kind = ExtraKind::kCaptureBlock;
  } else if (action == "domination") {
    if (against) out->kind = ExtraKind::kDomination;
  } else if (action == "revenge") {
    if (against) out->kind = ExtraKind::kRevenge;
  }
}

void read_kill(View body, size_t after_victim, ExtraLine *out) {
  View custom;
  if (property_text(body, after_victim, "customkill", &custom)) {
    if (custom == "feign_death") return;  // a fake death: no kill at all
    out->headshot = custom == "headshot";
    out->backstab = custom == "backstab";
  }
  // The bomb game writes (headshot) or (headshot penetrated) after the weapon.
  size_t flag = body.find("(headshot", after_victim);
  if (flag != View::npos) {
    size_t next = flag + std::strlen("(headshot");
    if (next < body.size() && (body[next] == ')' || body[next] == ' ')) out->headshot = true;
  }
  out->kind = ExtraKind::kKill;
}

// *out as a line that says nothing, its capper list's memory kept.
void clear_line(ExtraLine *out) {
  out->kind = ExtraKind::kNone;
  out->actor = View();
  out->target = View();
  out->cappers.clear();
  out->team = View();
  out->amount = 0;
  out->headshot = out->backstab = out->uber_dropped = false;
}

bool read_player_line(View body, ExtraLine *out) {
  View actor = player_token_at(body, 1);
  if (actor.empty()) return false;
  out->actor = actor;
  size_t at = actor.size() + 2;  // past the closing quote
  static constexpr View kTriggered = " triggered ";
  static constexpr View kAssisted = " assisted killing \"";
  static constexpr View kAttacked = " attacked \"";
  static constexpr View kKilled = " killed \"";
  // One look at the verb's first letter before any comparison: most lines
  // are of none of these forms.
  char verb = at + 1 < body.size() && body[at] == ' ' ? body[at + 1] : '\0';
  if (verb == 't' && starts(body, at, kTriggered)) {
    View action;
    size_t after = 0;
    if (quoted_at(body, at + kTriggered.size(), &action, &after)) {
      read_triggered(body, action, after, out);
    }
  } else if ((verb == 'a' && (starts(body, at, kAssisted) || starts(body, at, kAttacked))) ||
             (verb == 'k' && starts(body, at, kKilled))) {
    View form = verb == 'k' ? kKilled : body[at + 2] == 's' ? kAssisted : kAttacked;
    View target = player_token_at(body, at + form.size());
    if (target.empty()) return true;
    out->target = target;
    size_t after = at + form.size() + target.size() + 1;
    if (form == kAssisted) {
      out->kind = ExtraKind::kAssist;
    } else if (form == kAttacked) {
      if (amount_of(body, after, "damage", &out->amount)) out->kind = ExtraKind::kDamage;
    } else if (starts(body, after, " with \"")) {
      read_kill(body, after, out);
    }
  } else if (verb == 'd' && starts(body, at, " disconnected")) {
    out->kind = ExtraKind::kDisconnect;
  }
  return true;
}

bool read_team_line(View body, ExtraLine *out) {
  View team;
  size_t at = 0;
  if (!quoted_at(body, std::strlen("Team "), &team, &at)) return false;
  out->team = team;
  View figure;
  size_t end = 0;
  if (starts(body, at, " final score ") && quoted_at(body, at + 13, &figure, &end)) {
    if (whole_number(figure, &out->amount)) out->kind = ExtraKind::kFinalScore;
  } else if (starts(body, at, " current score ") && quoted_at(body, at + 15, &figure, &end)) {
    if (whole_number(figure, &out->amount)) out->kind = ExtraKind::kCurrentScore;
  } else if (starts(body, at, " scored ") && quoted_at(body, at + 8, &figure, &end)) {
    if (whole_number(figure, &out->amount)) out->kind = ExtraKind::kCurrentScore;
  } else if (starts(body, at, " triggered \"pointcaptured\"")) {
    read_cappers(body, at, &out->cappers);
    if (!out->cappers.empty()) out->kind = ExtraKind::kPointCaptured;
  } else if (starts(body, at, " triggered \"SFUI_Notice_")) {
    out->kind = ExtraKind::kTeamRoundWin;
  }
  return true;
}

bool read_world_line(View body, ExtraLine *out) {
  static constexpr View kWorld = "World triggered \"";
  View action;
  size_t after = 0;
  if (!quoted_at(body, kWorld.size() - 1, &action, &after)) return false;
  if (action == "Round_Start") {
    out->kind = ExtraKind::kRoundStart;
  } else if (action == "Round_Stalemate" || action == "Game_Over") {
    out->kind = ExtraKind::kRoundEnd;
  } else if (action == "Round_Win") {
    // A win without a winner still ends the round.
    out->kind = ExtraKind::kRoundWin;
    View winner;
    if (property_text(body, after, "winner", &winner)) out->team = winner;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string_view player_token_at(std::string_view text, size_t at) {
  // From quote to quote: a name rarely holds one, so the first quote after
  // the token's start is nearly always the one that closes it.
  if (at >= text.size()) return View();
  const char *begin = text.data();
  const char *end = begin + text.size();
  const char *from = begin + at + 1;  // a '>' at `at` or later comes first
  while (from < end) {
    const char *quote = static_cast<const char *>(std::memchr(from, '"', static_cast<size_t>(end - from)));
    if (quote == nullptr) break;
    char c = quote + 1 < end ? quote[1] : '\0';
    if (quote[-1] == '>' && (c == '\0' || c == ' ' || c == ')' || c == '\r' || c == '\n')) {
      return text.substr(at, static_cast<size_t>(quote - (begin + at)));
    }
    from = quote + 1;
  }
  return View();
}

bool property_text(std::string_view text, size_t from, std::string_view name,
                   std::string_view *value) {
  for (size_t at = text.find('(', from); at != View::npos; at = text.find('(', at + 1)) {
    if (text.compare(at + 1, name.size(), name) != 0 ||
        !starts(text, at + 1 + name.size(), " \"")) {
      continue;
    }
    size_t begin = at + 1 + name.size() + 2;
    size_t end = text.find("\")", begin);
    if (end == View::npos) return false;
    *value = text.substr(begin, end - begin);
    return true;
  }
  return false;
}

bool read_extra_line(const char *line, ExtraLine *out) {
  return read_extra_line(line, std::strlen(line), out);
}

bool read_extra_line(const char *line, size_t length, ExtraLine *out) {
  clear_line(out);
  if (length <= kPrefix) return false;
  View body(line + kPrefix, length - kPrefix);
  bool read = false;
  if (body[0] == '"') {
    read = read_player_line(body, out);
  } else if (starts(body, 0, "Team \"")) {
    read = read_team_line(body, out);
  } else if (starts(body, 0, "World triggered \"")) {
    read = read_world_line(body, out);
  }
  if (!read) clear_line(out);
  return read;
}

}  // namespace brindle
