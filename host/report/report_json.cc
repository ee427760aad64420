// report_json.cc: the JSON report, the whole statistics tree as one object.
#include "host/report/report_json.h"

#include <cstring>
#include <functional>
#include <vector>

#include "host/report/json_writer.h"
#include "host/platform/weapon_awards.h"

namespace brindle {

namespace {

// Walks the statistics tree depth first and writes each record through one JsonWriter, so the
// order of the calls is the order of the members in the document. game() drives the walk over
// players, maps and awards, and each helper closes the objects and arrays it opens. The free
// functions below build one writer per document and decide how the text leaves: returned whole, or
// passed to a sink in parts. With a sink, set_sink() has to come before game(), and a last drain()
// after it hands over the tail.
class TreeWriter {
 public:
  explicit TreeWriter(const HostConfig *config) : identity_mode_(config->identity_mode) {}

  void game(const GameStats *stats, const HostConfig *config, const RunScope *scope,
            const RootMembers *more = nullptr);
  void one_player(const PlayerStats *record) { player(record); }
  // Hands the text to `sink` whenever a player leaves more than a part of
  // it, and at the end (drain); without a sink the text stays whole.
  using Sink = std::function<bool(const std::string &)>;
  // Keeps only the pointer, so the function must outlive the writer. Both write_json_report
  // overloads pass the address of their own parameter, which lasts until they return.
  void set_sink(const Sink *sink, size_t part_size) {
    sink_ = sink;
    part_size_ = part_size;
  }
  // The text is cleared even when the sink fails, so after a failure the walk goes on to the end
  // but its text is dropped at each drain. sink_ok_ never returns to true, which is why the last
  // call also reports a failure of an earlier part.
  bool drain() {
    std::string *text = json_.text_so_far();
    if (sink_ != nullptr && sink_ok_ && !text->empty()) sink_ok_ = (*sink_)(*text);
    text->clear();
    return sink_ok_;
  }

  const std::string &text() const { return json_.text(); }

 private:
  // A player is named by the field it is keyed by in `players`.
  const char *player_key(const PlayerStats *player) const {
    // With identity_mode 1 a player with id "4" and name "a" is referred to as "4", in other modes
    // as "a". An award nobody holds has no player, so null is let through.
    if (player == nullptr) return nullptr;
    return identity_mode_ == 1 ? player->id : player->name;
  }

  template <typename Record, typename Fn>
  void list(const char *name, const IndexedList &collection, Fn write_record) {
    // The cast from the untyped list data is unchecked, so Record must be the type the collection
    // really stores. write_record has to write exactly one value, the array element. An empty
    // collection gives an empty array, not a missing member.
    json_.key(name);
    json_.begin_array();
    for (GSList *it = collection.list; it != nullptr; it = it->next) {
      // Records lie wherever they were allocated: the next one is fetched
      // from memory while this one is written.
      if (it->next != nullptr) {
        __builtin_prefetch(it->next->data);
        // This may be null at the last record but one. A prefetch is only a hint and does not
        // fault on a bad address, so the check above is needed just for reading through it->next.
        __builtin_prefetch(it->next->next);
      }
      write_record(static_cast<const Record *>(it->data));
    }
    json_.end_array();
  }

  // The comma operator fixes the order of the two calls: the key is written before its value.
  void member(const char *name, gint64 value) { json_.key(name), json_.int_value(value); }
  void member_unsigned(const char *name, guint32 value) { json_.key(name), json_.uint_value(value); }
  void member_double(const char *name, double value) { json_.key(name), json_.double_value(value); }
  void member_string(const char *name, const char *value) {
    json_.key(name), json_.string_value(value);
  }

  void name_counts(const char *name, const IndexedList &collection);
  void tally(const ScoreTally *tally);
  void map(const MapStats *map);
  void player(const PlayerStats *player);
  void detail(const PlayerDetail *detail);
  void awards(const HostConfig *config);

  JsonWriter json_;
  // Copied at construction, so the writer refers to players by the same field throughout a
  // document.
  gint32 identity_mode_;
  const Sink *sink_ = nullptr;
  size_t part_size_ = 0;
  bool sink_ok_ = true;
};

// Shared by three collections of NameCount records: the game's weapons, the roles under parse_data
// and the weapons of a rival.
void TreeWriter::name_counts(const char *name, const IndexedList &collection) {
  list<NameCount>(name, collection, [this](const NameCount *record) {
    json_.begin_object();
    member_string("name", record->name);
    member("count", record->count);
    json_.end_object();
  });
}

// Writes its own key, so callers must not. The key comes before the null test: a record without a
// tally still has the member, with null as its value.
void TreeWriter::tally(const ScoreTally *tally) {
  json_.key("tally");
  if (tally == nullptr) {
    json_.null_value();
    return;
  }
  json_.begin_object();
  member("trio_a_count", tally->trio_a_count);
  member("score", tally->score);
  json_.end_object();
}

void TreeWriter::map(const MapStats *map) {
  json_.begin_object();
  member_string("name", map->name);
  member("started_at", map->started_at);
  member("kills", map->kills);
  member("suicides", map->suicides);
  member("starts", map->starts);
  member("rounds", map->rounds);
  tally(map->tally);
  json_.end_object();
}

// Like tally(), writes its own key first and null for a player without detail.
void TreeWriter::detail(const PlayerDetail *detail) {
  json_.key("detail");
  if (detail == nullptr) {
    json_.null_value();
    return;
  }
  json_.begin_object();
  list<RoleStats>("roles", detail->roles, [this](const RoleStats *role) {
    json_.begin_object();
    member_string("role", role->role);
    member("times_taken", role->times_taken);
    member("score", role->score);
    member("taken_at", role->taken_at);
    member("time_played", role->time_played);
    json_.end_object();
  });
  // Only the name of the current role goes out, not a second copy of its record.
  member_string("current_role", detail->current_role ? detail->current_role->role : nullptr);
  member("trio_a_count", detail->trio_a_count);
  member_double("damage_given", static_cast<double>(detail->damage_given));
  member_double("damage_taken", static_cast<double>(detail->damage_taken));
  member("penalty_a_count", detail->penalty_a_count);
  member("penalty_b_count", detail->penalty_b_count);
  member("penalty_c_count", detail->penalty_c_count);
  member("penalty_d_count", detail->penalty_d_count);
  member("total_gained", detail->total_gained);
  member("total_spent", detail->total_spent);
  member("pending_gained", detail->pending_gained);
  member("pending_spent", detail->pending_spent);
  member("trio_b_count", detail->trio_b_count);
  member("trio_c_count", detail->trio_c_count);
  member("score", detail->score);
  member("team_amount_matches", detail->team_amount_matches);
  member("team_amount_misses", detail->team_amount_misses);
  member_double("teamkills_per_hour", detail->teamkills_per_hour);
  member_double("teamkill_ratio", detail->teamkill_ratio);
  list<KillRecord>("teamkill_log", detail->teamkill_log, [this](const KillRecord *kill) {
    json_.begin_object();
    // The victim is written as a key, not as an object: two players who killed each other would
    // otherwise be written inside one another without end. The same holds for a rival's opponent.
    member_string("victim", player_key(kill->victim));
    member("time", kill->time);
    member_string("map", kill->map);
    member_string("weapon", kill->weapon);
    member_string("role", kill->role);
    json_.end_object();
  });
  member("last_activity", detail->last_activity);
  json_.end_object();
}

void TreeWriter::player(const PlayerStats *player) {
  // A rival's opponent is a player anywhere in memory, and its key is
  // written with the rival: the opponents are fetched now, their keys once
  // the maps are written, so that the misses overlap the writing of the
  // player instead of following one another at each rival.
  for (GSList *it = player->rivals.list; it != nullptr; it = it->next) {
    // The rival record itself is read here and now, because the opponent pointer lies in it; only
    // the opponent is fetched ahead. An opponent of null does no harm to a prefetch.
    __builtin_prefetch(static_cast<const RivalStats *>(it->data)->opponent);
  }
  json_.begin_object();
  member_string("display_id", player->display_id);
  member_string("id", player->id);
  member_string("display_name", player->display_name);
  member_string("name", player->name);
  member("sequence", player->sequence);
  // Counts that can fill 32 unsigned bits take the unsigned helper: 4294967295 has to appear as
  // that number, not as the -1 the same bits mean in a signed field.
  member_unsigned("kills", player->kills);
  member_unsigned("deaths", player->deaths);
  member("suicides", player->suicides);
  member_unsigned("teamkills", player->teamkills);
  member("teamkilled", player->teamkilled);
  member_double("skill", player->skill);
  member_double("weighted_skill", player->weighted_skill);
  member_double("kill_ratio", player->kill_ratio);
  member_double("kills_per_minute", player->kills_per_minute);
  member_unsigned("time_played", player->time_played);
  list<PlayerMapStats>("maps", player->maps, [this](const PlayerMapStats *map) {
    json_.begin_object();
    member_string("map", map->map);
    member("last_time", map->last_time);
    member("kills", map->kills);
    member("deaths", map->deaths);
    member("suicides", map->suicides);
    tally(map->tally);
    json_.end_object();
  });
  for (GSList *it = player->rivals.list; it != nullptr; it = it->next) {
    // Finding the key reads the opponent, which the first loop has fetched by now; what is fetched
    // here is the text of the key.
    __builtin_prefetch(player_key(static_cast<const RivalStats *>(it->data)->opponent));
  }
  list<NameUse>("name_uses", player->name_uses, [this](const NameUse *use) {
    json_.begin_object();
    member_string("name", use->name);
    member("uses", use->uses);
    member("last_used", use->last_used);
    json_.end_object();
  });
  list<PlayerWeapon>("weapons", player->weapons, [this](const PlayerWeapon *weapon) {
    json_.begin_object();
    member_string("weapon", weapon->weapon);
    member_unsigned("kills", weapon->kills);
    member("deaths", weapon->deaths);
    json_.end_object();
  });
  // A constant empty array: no field is read for it, and the member is present in each player.
  json_.key("spare");
  json_.begin_array();
  json_.end_array();
  list<RivalStats>("rivals", player->rivals, [this](const RivalStats *rival) {
    json_.begin_object();
    member("deaths", rival->deaths);
    member("kills", rival->kills);
    member_string("opponent", player_key(rival->opponent));
    name_counts("weapons", rival->weapons);
    json_.end_object();
  });
  member("last_seen", player->last_seen);
  member("connected_at", player->connected_at);
  detail(player->detail);
  json_.end_object();
}

// The awards come from the config, not from the tree. They are kept there in a hash table, which
// has no order of its own to rely on, hence the sorted copy.
void TreeWriter::awards(const HostConfig *config) {
  json_.key("weapon_awards");
  json_.begin_array();
  for (const WeaponAward *award : sorted_weapon_awards(config)) {
    json_.begin_object();
    member_string("weapon", award->weapon);
    member_unsigned("best_kills", award->best_kills);
    member_string("holder", player_key(award->holder));
    json_.end_object();
  }
  json_.end_array();
}

// Writes the root object. `stats` and `config` must not be null, while a null `scope` or `more`
// just leaves its members out.
void TreeWriter::game(const GameStats *stats, const HostConfig *config,
                      const RunScope *scope, const RootMembers *more) {
  json_.begin_object();
  list<PlayerStats>("players", stats->players, [this](const PlayerStats *record) {
    player(record);
    // Checked only after a whole player, so a part can exceed part_size by most of one player.
    // With 1 MiB and players of 300 KiB each, the fourth brings the text to 1200 KiB and sends it.
    // The array is still open then: the parts are valid JSON only when joined.
    if (sink_ != nullptr && json_.text().size() >= part_size_) drain();
  });
  // Nothing is drained from here on; the rest of the root gathers in memory until the caller's
  // last drain().
  name_counts("weapons", stats->weapons);
  list<MapStats>("maps", stats->maps, [this](const MapStats *record) { map(record); });
  // The spare collection never holds records.
  json_.key("spare");
  json_.begin_array();
  json_.end_array();
  member_string("current_map", stats->current_map ? stats->current_map->name : nullptr);
  member_unsigned("file_size", stats->file_size);
  member_unsigned("line_number", stats->line_number);
  member_string("file_path", stats->file_path);
  member_unsigned("total_bytes", stats->total_bytes);
  member_double("elapsed_seconds", stats->elapsed_seconds);
  json_.key("parse_data");
  const ParseData *data = stats->parse_data;
  if (data == nullptr) {
    json_.null_value();
  } else {
    json_.begin_object();
    name_counts("roles", data->roles);
    // The team name is a fixed field of 8 bytes, terminated only when shorter.
    json_.key("team_name");
    // A name of 3 bytes gives length 3, one that fills the field gives 8. Plain strlen would read
    // past the field in the second case.
    json_.string_value(data->team_name, strnlen(data->team_name, sizeof data->team_name));
    member("team_time", data->team_time);
    member("team_amount", data->team_amount);
    member("round_time", data->round_time);
    json_.end_object();
  }
  awards(config);
  if (scope != nullptr) scope_json(&json_, *scope);
  // The second test is for an empty std::function, whose call would throw. The root object is
  // still open here, so the callback must write complete members and close whatever it opens.
  if (more != nullptr && *more) (*more)(&json_);
  json_.end_object();
}

}  // namespace

// No sink is set, so game() never drains and text() holds the whole document.
std::string render_json_report(const GameStats *stats, const HostConfig *config,
                               const RunScope *scope) {
  TreeWriter writer(config);
  writer.game(stats, config, scope);
  return writer.text();
}

std::string render_json_player(const PlayerStats *player, const HostConfig *config) {
  TreeWriter writer(config);
  writer.one_player(player);
  std::string text = writer.text();
  // back() on an empty string is undefined, hence the test before it.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

bool write_json_report(const GameStats *stats, const HostConfig *config, const RunScope *scope,
                       const std::function<bool(const std::string &part)> &sink,
                       size_t part_size) {
  TreeWriter writer(config);
  writer.set_sink(&sink, part_size);
  writer.game(stats, config, scope);
  // Sends what followed the last full part, and returns false if this or an earlier part was
  // refused.
  return writer.drain();
}

bool write_json_report(const GameStats *stats, const HostConfig *config, const RunScope *scope,
                       const std::function<bool(const std::string &part)> &sink,
                       size_t part_size, const RootMembers &more) {
  TreeWriter writer(config);
  writer.set_sink(&sink, part_size);
  // An empty `more` is allowed; game() tests for it before calling.
  writer.game(stats, config, scope, &more);
  return writer.drain();
}

// Names and figures share one index, so their orders must agree. No key is written here: the
// caller places the object.
void write_extras(JsonWriter *json, const Extras &extras) {
  json->begin_object();
  for (size_t i = 0; i < kExtraMembers; i++) {
    json->key(extra_member_name(i));
    json->uint_value(extras[i]);
  }
  json->end_object();
}

void write_extras_member(JsonWriter *json, const GameStats *stats, const HostConfig *config,
                         const std::function<Extras(const std::string &key)> &extras_of) {
  json->key("extras");
  json->begin_object();
  for (GSList *it = stats->players.list; it != nullptr; it = it->next) {
    const auto *player = static_cast<const PlayerStats *>(it->data);
    // Must stay the same choice as TreeWriter::player_key, or readers could not match these
    // figures to the keys used in the rest of the report.
    const gchar *key = config->identity_mode == 1 ? player->id : player->name;
    // A member needs a name, and building the std::string for extras_of from null would be
    // undefined, so such a player is left out.
    if (key == nullptr) continue;
    json->key(key);
    write_extras(json, extras_of(key));
  }
  json->end_object();
}

}  // namespace brindle
