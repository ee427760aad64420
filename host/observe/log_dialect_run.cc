// log_dialect_run.cc: the parts of the log dialect that follow a run: the
// lines whose reading depends on what came before (the current map, the
// role a player holds, the rounds), comment lines before a partial log's
// first timed line, and the counts the engine has no event for, which go
// into the tree before the rating sees the line.
#include <cstring>

#include "host/observe/dialect_forms.h"
#include "host/observe/log_dialect.h"

namespace brindle {

namespace {

void set_token(GString *token, const std::string &text) {
  assign_token(token, text.data(), text.size());
}

// Whether two player tokens end in the same bracket pair (their team).
bool same_last_bracket(const GString *a, const GString *b) {
  // The team is a few bytes at the token's end: read backwards to its '<'.
  auto tail = [](const GString *token) {
    size_t at = token->len;
    while (at > 0 && token->str[at - 1] != '<') at--;
    return at == 0 ? token->len : token->len - (at - 1);
  };
  size_t a_tail = tail(a), b_tail = tail(b);
  return a_tail < a->len && a_tail == b_tail &&
         std::memcmp(a->str + a->len - a_tail, b->str + b->len - b_tail, a_tail) == 0;
}

DialectRule give(ParsedEvent *event, gint32 code, guint32 least, DialectRule rule) {
  event->code = code;
  if (event->token_count < least) event->token_count = least;
  return rule;
}

// The host's ban test, found in the program that loaded the module (the
// engine asks the same one); without it nobody is banned.
using IsBannedFn = gint32 (*)(const gchar *, const gchar *);
IsBannedFn host_is_banned() {
  static IsBannedFn found = [] {
    IsBannedFn fn = nullptr;
    GModule *program = g_module_open(nullptr, G_MODULE_BIND_LAZY);
    gpointer symbol = nullptr;
    if (program != nullptr && g_module_symbol(program, "is_banned", &symbol)) {
      fn = reinterpret_cast<IsBannedFn>(symbol);
    }
    return fn;
  }();
  return found;
}

// The player the engine found for `ref`, or null.
PlayerStats *player_of(const HostConfig *config, GameStats *stats, const PlayerRef *ref) {
  const gchar *key = config->identity_mode == 1 ? ref->id : ref->name;
  if (key == nullptr || stats == nullptr || stats->players.table == nullptr) return nullptr;
  auto *player = static_cast<PlayerStats *>(g_hash_table_lookup(stats->players.table, key));
  if (player == nullptr) return nullptr;
  IsBannedFn banned = host_is_banned();
  if (banned != nullptr && banned(player->name, player->id) != 0) return nullptr;
  return player;
}

// The player's record of the current map, made as the engine makes it.
PlayerMapStats *map_record(GameStats *stats, PlayerStats *player) {
  const gchar *map = stats->current_map->name;
  auto *record = static_cast<PlayerMapStats *>(g_hash_table_lookup(player->maps.table, map));
  if (record != nullptr) return record;
  record = g_new0(PlayerMapStats, 1);
  record->map = g_string_chunk_insert_const(stats->strings, map);
  record->tally = g_new0(ScoreTally, 1);
  player->maps.list = g_slist_prepend(player->maps.list, record);
  g_hash_table_insert(player->maps.table, const_cast<gchar *>(record->map), record);
  return record;
}

}  // namespace

void LogDialect::begin_run() {
  current_map_.clear();
  map_from_line_ = false;
  roles_.clear();
  comment_heads_.clear();
  in_comment_head_ = false;
  read_line_ = nullptr;
  last_rule_ = DialectRule::kNone;
  live_.reset(options_.live_play);
}

const gchar *LogDialect::first_line_for(const gchar *line) {
  live_.begin_file();
  in_comment_head_ = false;
  const gchar *judged = line;
  if (options_.partial_logs && without_byte_order_mark(line)[0] == '#') {
    in_comment_head_ = true;
    auto found = comment_heads_.find(without_byte_order_mark(line));
    if (found != comment_heads_.end() && !found->second.empty()) {
      scratch_ = found->second.front();
      found->second.pop_front();
      judged = scratch_.c_str();
    }
  }
  return first_line_as_read(judged, options_.partial_logs, &read_);
}

const gchar *LogDialect::source_line_for(const gchar *line, size_t *length) {
  const gchar *read = line;
  // One scan finds the first '[' or, without one, the line's end.
  const char *bracket = strchrnul(line, '[');
  if (*bracket == '[' && strip_position_groups_from(line, bracket, &read_)) {
    read = read_.c_str();
    *length = read_.size();
  } else {
    *length = *bracket == '\0' ? static_cast<size_t>(bracket - line) : std::strlen(line);
  }
  // Nearly every line ends in no space, tab or carriage return (before
  // its line feed): then there is no tail to cut, told without a call.
  size_t last = *length;
  if (last > 0 && read[last - 1] == '\n') last--;
  char end = last > 0 ? read[last - 1] : '\0';
  bool spaced = end == ' ' || end == '\t' || end == '\r';
  if (spaced && adapt_tail(read, *length, &scratch_)) {
    read_.swap(scratch_);
    read = read_.c_str();
    *length = read_.size();
  }
  return read;
}

const gchar *LogDialect::second_reading(const ParsedEvent *event, int result) {
  // parse_line accepted the line: its 25-byte prefix and a byte stand.
  if (!options_.source || result == 0 || read_line_ == nullptr || read_line_[25] != '"') {
    return nullptr;
  }
  GString *const *t = event->tokens;
  guint32 count = event->token_count;
  auto cut_short = [](const GString *token) {
    return token->len == 0 || token->str[token->len - 1] != '>';
  };
  bool suspect = cut_short(t[0]) ||
                 (count > 2 && cut_short(t[2]) && token_names_a_player_next(t[1])) ||
                 (count > 4 && token_is(t[3], "against ") && cut_short(t[4]));
  if (!suspect || !adapt_quoted_names(read_line_, &scratch_)) return nullptr;
  read_.swap(scratch_);
  read_line_ = read_.c_str();
  return read_line_;
}

DialectRule LogDialect::map_line(ParsedEvent *event, const GString *map) {
  std::string lower = lower_text(map);
  if (lower.empty()) return DialectRule::kNone;
  if (lower == current_map_) {
    event->code = EVENT_NONE;
    return DialectRule::kMapUnchanged;
  }
  std::string name(map->str, map->len);
  set_token(event->tokens[1], name);
  current_map_ = lower;
  map_from_line_ = true;
  return give(event, EVENT_MAP_START, 2, DialectRule::kMapLine);
}

DialectRule LogDialect::spawned_as(ParsedEvent *event) {
  std::string role = lower_text(event->tokens[2]);
  std::string &held = roles_[role_key(event->tokens[0])];
  if (role.empty() || role == held) return DialectRule::kNone;
  held = role;
  set_token(event->tokens[2], role);
  return give(event, EVENT_ROLE_CHANGE, 3, DialectRule::kSpawnedAs);
}

// A line logscan classified as an event the engine ignores (or with too
// few tokens) that none of the table's rules took.
DialectRule LogDialect::classify_new_form(ParsedEvent *event) {
  GString *const *t = event->tokens;
  guint32 count = event->token_count;
  const char *body = read_line_ + 25;  // an accepted line: its prefix and a byte stand
  if (body[0] == '"') {
    if (count >= 4 && token_is(t[1], "triggered ") && token_is(t[2], "damage") &&
        token_begins(t[3], "(damage \"")) {
      const char *amount = t[3]->str + 9;
      const char *end = std::strstr(amount, "\")");
      if (end == nullptr || end == amount) return DialectRule::kNone;
      pending_amount_ = g_ascii_strtod(std::string(amount, end).c_str(), nullptr);
      return give(event, EVENT_PLAYER_ACTIVITY, 2, DialectRule::kDamageUntargeted);
    }
    if (count >= 3 && token_is(t[1], "spawned as ")) return spawned_as(event);
    if (count >= 2 && token_begins(t[1], "was killed by the bomb")) {
      pending_time_ = line_prefix_time(read_line_);
      return give(event, EVENT_PLAYER_ACTIVITY, 2, DialectRule::kBombDeath);
    }
    return DialectRule::kNone;
  }
  if (count >= 2 && (token_is(t[0], "Loading map ") || token_is(t[0], "Current map "))) {
    return map_line(event, t[1]);
  }
  return DialectRule::kNone;
}

// A line logscan classified as an event the engine counts.
DialectRule LogDialect::classify_watched(ParsedEvent *event) {
  GString *const *t = event->tokens;
  guint32 count = event->token_count;
  switch (event->code) {
    case EVENT_MAP_START: {
      std::string lower = lower_text(t[1]);
      if (map_from_line_ && lower == current_map_) {
        event->code = EVENT_NONE;
        return DialectRule::kMapUnchanged;
      }
      current_map_ = lower;
      map_from_line_ = false;
      return DialectRule::kNone;
    }
    case EVENT_PLAYER_DISCONNECT:
      if (token_begins(t[1], "dropped ")) {
        event->code = EVENT_NONE;
        return DialectRule::kItemDropped;
      }
      return DialectRule::kNone;
    case EVENT_ROLE_CHANGE:
      roles_[role_key(t[0])] = lower_text(t[2]);
      return DialectRule::kNone;
    case EVENT_KILL: {
      if (some_token_holds(event, 5, "(customkill \"feign_death\")")) {
        event->code = EVENT_NONE;
        return DialectRule::kFeignDeath;
      }
      // Most kills are of another team: their last brackets differ, which
      // is told before the tokens' form is looked at.
      if (!same_last_bracket(t[0], t[2])) return DialectRule::kNone;
      const char *team = nullptr, *other = nullptr;
      size_t length = 0, other_length = 0;
      if (standard_team(t[0], &team, &length) && standard_team(t[2], &other, &other_length) &&
          length > 0 && length == other_length && std::memcmp(team, other, length) == 0 &&
          !(t[0]->len == t[2]->len && std::memcmp(t[0]->str, t[2]->str, t[0]->len) == 0)) {
        event->code = EVENT_TEAMKILL;
        return DialectRule::kSameTeamKill;
      }
      return DialectRule::kNone;
    }
    case EVENT_ROUND_MARKER:
      if (count >= 4 && token_is(t[1], "Match_Start") && token_is(t[2], "on ")) return map_line(event, t[3]);
      return DialectRule::kNone;
    default:
      return DialectRule::kNone;
  }
}

void LogDialect::outside_play(ParsedEvent *event) {
  switch (event->code) {
    // Two players and more: their activity stays, as a pair event the
    // rating is not shown.
    case EVENT_KILL:
    case EVENT_TEAMKILL:
    case EVENT_DAMAGE:
    case EVENT_PAIR:
    case EVENT_TRIO_A:
    case EVENT_TRIO_B:
    case EVENT_TRIO_C:
      event->code = EVENT_PAIR;
      break;
    // One player: the activity alone.
    case EVENT_SCORE_A:
    case EVENT_SCORE_B:
    case EVENT_PENALTY_A:
    case EVENT_PENALTY_B:
    case EVENT_PENALTY_C:
    case EVENT_PENALTY_D:
      event->code = EVENT_PLAYER_ACTIVITY;
      break;
    case EVENT_SUICIDE:  // counts no activity
      event->code = EVENT_NONE;
      break;
    case EVENT_PLAYER_ACTIVITY:
      if (last_rule_ != DialectRule::kBombDeath && last_rule_ != DialectRule::kDamageUntargeted) {
        return;
      }
      break;
    default:
      return;
  }
  last_rule_ = DialectRule::kOutsidePlay;
  counts_[static_cast<size_t>(last_rule_)]++;
}

bool LogDialect::before_rating(HostConfig *config, GameStats *stats, ParsedEvent *event,
                               const PlayerRef *actor) {
  switch (last_rule_) {
    case DialectRule::kOutsidePlay:
      return false;
    case DialectRule::kDamageTriggered:
    case DialectRule::kDamageAttacked:
      if (event->code == EVENT_DAMAGE) scale_damage(event);
      return true;
    case DialectRule::kBombDeath:
    case DialectRule::kDamageUntargeted: {
      if (event->code != EVENT_PLAYER_ACTIVITY) return true;
      PlayerStats *player = player_of(config, stats, actor);
      if (player == nullptr) return true;
      if (last_rule_ == DialectRule::kDamageUntargeted) {
        player->detail->damage_given += static_cast<gfloat>(pending_amount_);
        last_rule_ = DialectRule::kNone;  // once
        return true;
      }
      player->deaths++;
      if (stats->current_map != nullptr) {
        PlayerMapStats *record = map_record(stats, player);
        record->deaths++;
        if (pending_time_ >= 0) record->last_time = static_cast<gint32>(pending_time_);
      }
      last_rule_ = DialectRule::kNone;  // once
      return true;
    }
    default:
      return true;
  }
}

}  // namespace brindle
