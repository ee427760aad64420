// run_carry.cc: the kept state of a run, written and read record by record.
//
// Lists are written in their order (newest first) and rebuilt in it, so a
// resumed run prepends to them exactly as the first run would have; every
// table is rebuilt under the same keys. Players are written twice: first
// their identities, so every key is known, then the rest, which names other
// players by their place in the players list. The state is taken before the
// derived values of the end of a run: the display names depend on the order
// of the name uses, which the end of a run sorts.
#include "engine/run_carry.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/driver.h"
#include "engine/finalise.h"
#include "engine/registry.h"
#include "engine/run_state.h"
#include "engine/state_bytes.h"

namespace tallier {

namespace {

// Stands for "no record" wherever a place in a list is written. Place 0 is the first record of a
// list, so zero could not serve as the mark.
constexpr guint32 kNone = 0xFFFFFFFFu;

// An award as read back. It holds its own copy of the weapon name and a place instead of a
// pointer, because the table it goes into belongs to a host config that is supplied later, in
// take_resumed_state.
struct KeptAward {
  std::string weapon;
  guint32 best_kills = 0;
  guint32 holder = kNone;
};

// What resume_state read, until the next run takes it.
struct Resumed {
  // A plain pointer: destroying Resumed does not free the tree. Either take_resumed_state hands
  // the tree to the run or release() frees it.
  GameStats *stats = nullptr;
  gint32 event_time = 0;
  guint32 player_counter = 0;
  std::vector<KeptAward> awards;
  // The same players as in the tree's list, kept in a vector so that a written place turns into a
  // player by indexing rather than by walking the list.
  std::vector<PlayerStats *> players;  // in list order
};

// An empty path means that no keeping is asked for. The request is used up by the first attempt to
// write, whether that succeeds or not.
std::string keep_path;
std::string keep_after;  // empty: after the last file
bool kept = false;
// At most one read state waits here; resume_state drops the previous one before it reads another.
std::unique_ptr<Resumed> resumed;

template <typename T, typename F>
void each(GSList *list, F visit) {
  for (GSList *it = list; it != nullptr; it = it->next) visit(static_cast<T *>(it->data));
}

guint32 length(const IndexedList &list) { return g_slist_length(list.list); }

// Gives the zero-based position by walking the list, which suits the single look-ups of the
// current role and the current map. Null and a record that is not in the list both give kNone, so
// the reader restores either as "none".
guint32 place_in(GSList *list, gconstpointer record) {
  if (record == nullptr) return kNone;
  gint index = g_slist_index(list, record);
  return index < 0 ? kNone : static_cast<guint32>(index);
}

// ---- writing ----

class TreeWriter {
 public:
  // Numbers the players once, in list order, so that naming an opponent, a victim or an award
  // holder costs one look-up. With a list of C, B, A (newest first) the places are 0, 1 and 2,
  // which are also the indexes of Resumed::players after reading.
  TreeWriter(StateWriter *out, const GameStats *stats) : out_(out), stats_(stats) {
    guint32 index = 0;
    each<PlayerStats>(stats->players.list, [&](PlayerStats *p) { places_[p] = index++; });
  }

  // A presence word comes first because a tally may be absent: null is written as the single word
  // 0, anything else as 1 followed by two values. TreeReader::tally depends on this form.
  void tally(const ScoreTally *tally) {
    out_->u32(tally != nullptr ? 1 : 0);
    if (tally == nullptr) return;
    out_->i32(tally->trio_a_count);
    out_->i32(tally->score);
  }

  void name_counts(const IndexedList &list) {
    out_->u32(length(list));
    each<NameCount>(list.list, [&](NameCount *c) {
      out_->text(c->name);
      out_->i32(c->count);
    });
  }

  // Null and a player outside the list give kNone. The reader accepts that for an award's holder,
  // but refuses the state when a rival's opponent or a teamkill's victim has it.
  guint32 place(const PlayerStats *player) const {
    auto found = places_.find(player);
    return found == places_.end() ? kNone : found->second;
  }

  void identity(const PlayerStats *p) {
    out_->text(p->display_id);
    out_->text(p->id);
    out_->text(p->display_name);
    out_->text(p->name);
  }

  // The fields carry no labels here, so TreeReader::player has to read them in exactly this order
  // and with the same widths. A field added, moved or retyped on one side needs the same change on
  // the other.
  void player(const PlayerStats *p) {
    out_->i32(p->sequence);
    out_->u32(p->kills);
    out_->u32(p->deaths);
    out_->i32(p->suicides);
    out_->u32(p->teamkills);
    out_->i32(p->teamkilled);
    out_->f64(p->skill);
    out_->f64(p->weighted_skill);
    out_->u32(p->time_played);
    out_->i32(p->last_seen);
    out_->i32(p->connected_at);
    out_->u32(length(p->maps));
    each<PlayerMapStats>(p->maps.list, [&](PlayerMapStats *m) {
      out_->text(m->map);
      out_->i32(m->last_time);
      out_->i32(m->kills);
      out_->i32(m->deaths);
      out_->i32(m->suicides);
      tally(m->tally);
    });
    out_->u32(length(p->name_uses));
    each<NameUse>(p->name_uses.list, [&](NameUse *u) {
      out_->text(u->name);
      out_->i32(u->uses);
      out_->i32(u->last_used);
    });
    out_->u32(length(p->weapons));
    each<PlayerWeapon>(p->weapons.list, [&](PlayerWeapon *w) {
      out_->text(w->weapon);
      out_->u32(w->kills);
      out_->i32(w->deaths);
    });
    out_->u32(length(p->rivals));
    each<RivalStats>(p->rivals.list, [&](RivalStats *r) {
      out_->i32(r->deaths);
      out_->i32(r->kills);
      // The opponent goes out as a place, not as a name. The reader gets the rival's table key
      // from the player at that place, so the key is not written separately.
      out_->u32(place(r->opponent));
      name_counts(r->weapons);
    });
    detail(p->detail);
  }

  void detail(const PlayerDetail *d) {
    out_->u32(length(d->roles));
    each<RoleStats>(d->roles.list, [&](RoleStats *r) {
      out_->text(r->role);
      out_->i32(r->times_taken);
      out_->i32(r->score);
      out_->i32(r->taken_at);
      out_->i32(r->time_played);
    });
    // Written after the roles themselves, since the reader resolves this place in the list it has
    // just rebuilt.
    out_->u32(place_in(d->roles.list, d->current_role));
    // Matched by position alone with the array of pointers in TreeReader::detail; the two lists
    // must stay in the same order and of the same length.
    const gint32 counts[] = {d->trio_a_count,        d->penalty_a_count,    d->penalty_b_count,
                             d->penalty_c_count,     d->penalty_d_count,    d->total_gained,
                             d->total_spent,         d->pending_gained,     d->pending_spent,
                             d->trio_b_count,        d->trio_c_count,       d->score,
                             d->team_amount_matches, d->team_amount_misses, d->last_activity};
    for (gint32 count : counts) out_->i32(count);
    out_->f32(d->damage_given);
    out_->f32(d->damage_taken);
    out_->u32(length(d->teamkill_log));
    each<KillRecord>(d->teamkill_log.list, [&](KillRecord *k) {
      out_->u32(place(k->victim));
      out_->i32(k->time);
      out_->text(k->map);
      out_->text(k->weapon);
      out_->text(k->role);
    });
  }

  // The identity mode leads because the reader needs it to know which string files a player. All
  // identities precede the first player body, so a body can refer to a player further down the
  // list.
  void root(const HostConfig *config) {
    const GameStats *s = stats_;
    out_->i32(config->identity_mode);
    out_->i32(run.event_time);
    out_->u32(run.player_counter);
    out_->u32(length(s->players));
    each<PlayerStats>(s->players.list, [&](PlayerStats *p) { identity(p); });
    each<PlayerStats>(s->players.list, [&](PlayerStats *p) { player(p); });
    name_counts(s->weapons);
    out_->u32(length(s->maps));
    each<MapStats>(s->maps.list, [&](MapStats *m) {
      out_->text(m->name);
      const gint32 values[] = {m->started_at, m->kills, m->suicides, m->starts, m->rounds};
      for (gint32 value : values) out_->i32(value);
      tally(m->tally);
    });
    out_->u32(place_in(s->maps.list, s->current_map));
    out_->u32(s->file_size);
    out_->u32(s->line_number);
    out_->text(s->file_path);
    out_->u32(s->total_bytes);
    const ParseData *data = s->parse_data;
    name_counts(data->roles);
    out_->bytes(data->team_name, sizeof data->team_name);
    out_->i32(data->team_time);
    out_->i32(data->team_amount);
    out_->i32(data->round_time);
    awards(config->weapon_awards);
  }

  // The host's awards, by weapon in name order (a table has no order).
  void awards(GHashTable *table) {
    std::vector<std::pair<std::string, const WeaponAward *>> held;
    if (table != nullptr) {
      GHashTableIter iter;
      gpointer key, value;
      g_hash_table_iter_init(&iter, table);
      while (g_hash_table_iter_next(&iter, &key, &value)) {
        const auto *award = static_cast<const WeaponAward *>(value);
        // An award that nobody has reached yet is left out: the next run's table supplies it
        // anyway, and take_resumed_state leaves entries without a kept award as they are.
        if (award->best_kills != 0 || award->holder != nullptr) {
          held.emplace_back(static_cast<const gchar *>(key), award);
        }
      }
    }
    // Hash table iteration follows no fixed order. Sorting by weapon name makes the order of the
    // awards depend on their contents alone.
    std::sort(held.begin(), held.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    out_->u32(static_cast<guint32>(held.size()));
    for (const auto &entry : held) {
      out_->text(entry.first.c_str());
      out_->u32(entry.second->best_kills);
      out_->u32(place(entry.second->holder));
    }
  }

 private:
  StateWriter *out_;
  const GameStats *stats_;
  std::unordered_map<const PlayerStats *, guint32> places_;
};

// A tree this layout can hold: every table matches its list, and the
// collections that stay empty are.
bool keepable(const GameStats *s) {
  if (s->parse_data == nullptr || s->spare.list != nullptr) return false;
  bool fine = g_hash_table_size(s->players.table) == length(s->players);
  each<PlayerStats>(s->players.list, [&](PlayerStats *p) {
    if (p->detail == nullptr || p->spare.list != nullptr || p->name_uses.list == nullptr ||
        g_hash_table_size(p->rivals.table) != length(p->rivals)) {
      fine = false;
    }
  });
  return fine;
}

// ---- reading ----

class TreeReader {
 public:
  TreeReader(StateReader *in, Resumed *into) : in_(in), into_(into) {}

  // A text of the tree, interned in its chunk; null stays null.
  bool text(const gchar **value) {
    bool is_null = false;
    if (!in_->text(&scratch_, &is_null)) return false;
    *value = is_null ? nullptr : g_string_chunk_insert_const(stats_->strings, scratch_.c_str());
    return true;
  }
  // For texts that serve as keys or must be present: a null that was validly written still fails
  // the read here.
  bool name(const gchar **value) { return text(value) && *value != nullptr; }

  // The place comes from the file, so it is checked against the number of players before it is
  // used as an index. kNone passes only where the caller allows it, and then yields null.
  bool player_at(guint32 place, PlayerStats **player, bool may_be_none) {
    if (place == kNone && may_be_none) {
      *player = nullptr;
      return true;
    }
    if (place >= into_->players.size()) return false;
    *player = into_->players[place];
    return true;
  }

  bool tally(ScoreTally **tally) {
    guint32 present;
    if (!in_->u32(&present) || present > 1) return false;
    // The pointer is left alone, and stays null because the record around it was made zero-filled.
    if (present == 0) return true;
    *tally = g_new0(ScoreTally, 1);
    return in_->i32(&(*tally)->trio_a_count) && in_->i32(&(*tally)->score);
  }

  // Reads `count` records of a list, each made zero-filled, linked in and
  // filed under the key `fill` gives, before it is filled.
  template <typename T, typename Fill>
  bool records(IndexedList *list, bool filed, Fill fill) {
    guint32 count;
    if (!in_->count(&count, 4)) return false;
    bool fine = true;
    for (guint32 i = 0; fine && i < count; i++) {
      T *record = g_new0(T, 1);
      list->list = g_slist_prepend(list->list, record);
      const gchar *key = nullptr;
      fine = fill(record, &key);
      if (!fine) break;
      if (filed) {
        // A repeated key would replace the earlier entry in the table while both records stayed in
        // the list. The list is still reversed at this return, which does not matter because a
        // failed read discards the whole tree.
        if (key == nullptr || g_hash_table_contains(list->table, key)) return false;
        g_hash_table_insert(list->table, const_cast<gchar *>(key), record);
      }
    }
    // Prepending turns the written order A, B, C into C, B, A, and one reversal restores it. This
    // avoids walking to the end of the list for every record, and it must happen before a place in
    // the list is looked up.
    list->list = g_slist_reverse(list->list);
    return fine;
  }

  bool name_counts(IndexedList *list) {
    return records<NameCount>(list, true, [&](NameCount *c, const gchar **key) {
      // The comma expression sets the key once the fields are read and yields true, so that it can
      // end the chain of conditions. A read that fails earlier leaves the key null.
      return name(&c->name) && in_->i32(&c->count) && (*key = c->name, true);
    });
  }

  bool identity(PlayerStats *p) {
    return name(&p->display_id) && name(&p->id) && name(&p->display_name) && name(&p->name);
  }

  bool player(PlayerStats *p) {
    bool fine = in_->i32(&p->sequence) && in_->u32(&p->kills) && in_->u32(&p->deaths) &&
                in_->i32(&p->suicides) && in_->u32(&p->teamkills) && in_->i32(&p->teamkilled) &&
                in_->f64(&p->skill) && in_->f64(&p->weighted_skill) &&
                in_->u32(&p->time_played) && in_->i32(&p->last_seen) &&
                in_->i32(&p->connected_at);
    fine = fine && records<PlayerMapStats>(&p->maps, true, [&](PlayerMapStats *m, const gchar **key) {
      return name(&m->map) && in_->i32(&m->last_time) && in_->i32(&m->kills) &&
             in_->i32(&m->deaths) && in_->i32(&m->suicides) && tally(&m->tally) &&
             (*key = m->map, true);
    });
    fine = fine && records<NameUse>(&p->name_uses, true, [&](NameUse *u, const gchar **key) {
      return name(&u->name) && in_->i32(&u->uses) && in_->i32(&u->last_used) &&
             (*key = u->name, true);
    });
    // find_player relies on a player's other identity field naming one of the name uses, so a
    // player without any is refused.
    fine = fine && p->name_uses.list != nullptr;
    fine = fine && records<PlayerWeapon>(&p->weapons, true, [&](PlayerWeapon *w, const gchar **key) {
      return name(&w->weapon) && in_->u32(&w->kills) && in_->i32(&w->deaths) &&
             (*key = w->weapon, true);
    });
    fine = fine && records<RivalStats>(&p->rivals, true, [&](RivalStats *r, const gchar **key) {
      // The weapons need their table before name_counts can file into it; a zero-filled record has
      // none.
      init_indexed_list(&r->weapons);
      guint32 place;
      if (!in_->i32(&r->deaths) || !in_->i32(&r->kills) || !in_->u32(&place) ||
          !player_at(place, &r->opponent, false)) {
        return false;
      }
      *key = key_of(r->opponent);
      return name_counts(&r->weapons);
    });
    return fine && detail(p->detail);
  }

  bool detail(PlayerDetail *d) {
    bool fine = records<RoleStats>(&d->roles, true, [&](RoleStats *r, const gchar **key) {
      return name(&r->role) && in_->i32(&r->times_taken) && in_->i32(&r->score) &&
             in_->i32(&r->taken_at) && in_->i32(&r->time_played) && (*key = r->role, true);
    });
    guint32 role;
    if (!fine || !in_->u32(&role)) return false;
    if (role != kNone) {
      // A place beyond the end of the list gives null here, which fails the read instead of
      // leaving the player without a current role.
      gpointer current = g_slist_nth_data(d->roles.list, role);
      if (current == nullptr) return false;
      d->current_role = static_cast<RoleStats *>(current);
    }
    gint32 *counts[] = {&d->trio_a_count,        &d->penalty_a_count,    &d->penalty_b_count,
                        &d->penalty_c_count,     &d->penalty_d_count,    &d->total_gained,
                        &d->total_spent,         &d->pending_gained,     &d->pending_spent,
                        &d->trio_b_count,        &d->trio_c_count,       &d->score,
                        &d->team_amount_matches, &d->team_amount_misses, &d->last_activity};
    for (gint32 *count : counts) {
      if (!in_->i32(count)) return false;
    }
    if (!in_->f32(&d->damage_given) || !in_->f32(&d->damage_taken)) return false;
    // The log is a plain sequence in which the same victim and weapon may recur, so its records
    // are not filed under a key. The map and the role may be null; the weapon may not.
    return records<KillRecord>(&d->teamkill_log, false, [&](KillRecord *k, const gchar **) {
      guint32 victim;
      return in_->u32(&victim) && player_at(victim, &k->victim, false) && in_->i32(&k->time) &&
             text(&k->map) && name(&k->weapon) && text(&k->role);
    });
  }

  // The same choice as player_key, but made from the mode of the state being read, since
  // run.current_config need not be the config passed to resume_state.
  const gchar *key_of(const PlayerStats *p) const { return by_id_ ? p->id : p->name; }

  bool root(const HostConfig *config, std::string *error) {
    gint32 mode;
    if (!in_->i32(&mode)) return false;
    // Only "keyed by id" against "keyed by name" matters. A state kept under mode 0 is accepted
    // under mode 2, as both file players by name, while 1 against 0 is refused because every key
    // would differ.
    if ((mode == 1) != (config->identity_mode == 1)) {
      *error = "the state was kept with another identity mode";
      return false;
    }
    by_id_ = mode == 1;
    make_root();
    guint32 count;
    // The run's clock and counter wait in Resumed and not in `run`, so a read that fails later
    // leaves the values of `run` as they were.
    if (!in_->i32(&into_->event_time) || !in_->u32(&into_->player_counter) ||
        !in_->count(&count, 16)) {
      return false;
    }
    GameStats *s = stats_;
    // All players are made empty, with their detail and lists, before any is filled. If player 0
    // has a rival at place 2, the record for place 2 then already exists when that rival is read.
    for (guint32 i = 0; i < count; i++) {
      PlayerStats *p = g_new0(PlayerStats, 1);
      p->detail = g_new0(PlayerDetail, 1);
      for (IndexedList *list : {&p->maps, &p->weapons, &p->name_uses, &p->spare, &p->rivals,
                                &p->detail->roles, &p->detail->teamkill_log}) {
        init_indexed_list(list);
      }
      s->players.list = g_slist_prepend(s->players.list, p);
      into_->players.push_back(p);
    }
    s->players.list = g_slist_reverse(s->players.list);
    // A pass of its own, so that every player has its key before the first rival is filed under
    // one. The key is examined only after identity() has succeeded, which rules out null.
    for (PlayerStats *p : into_->players) {
      if (!identity(p) || g_hash_table_contains(s->players.table, key_of(p))) return false;
      g_hash_table_insert(s->players.table, const_cast<gchar *>(key_of(p)), p);
    }
    for (PlayerStats *p : into_->players) {
      if (!player(p)) return false;
    }
    if (!name_counts(&s->weapons)) return false;
    bool fine = records<MapStats>(&s->maps, true, [&](MapStats *m, const gchar **key) {
      return name(&m->name) && in_->i32(&m->started_at) && in_->i32(&m->kills) &&
             in_->i32(&m->suicides) && in_->i32(&m->starts) && in_->i32(&m->rounds) &&
             tally(&m->tally) && (*key = m->name, true);
    });
    guint32 map;
    if (!fine || !in_->u32(&map)) return false;
    if (map != kNone) {
      // The maps are back in their written order by now, so the place finds the same map that was
      // current when the state was kept.
      s->current_map = static_cast<MapStats *>(g_slist_nth_data(s->maps.list, map));
      if (s->current_map == nullptr) return false;
    }
    ParseData *data = s->parse_data;
    return in_->u32(&s->file_size) && in_->u32(&s->line_number) && text(&s->file_path) &&
           in_->u32(&s->total_bytes) && name_counts(&data->roles) &&
           in_->bytes(data->team_name, sizeof data->team_name) && in_->i32(&data->team_time) &&
           in_->i32(&data->team_amount) && in_->i32(&data->round_time) && awards();
  }

  // Holders are checked against the players here, which lets take_resumed_state index by them
  // without a further test. The awards are only collected, as the table they belong to may not
  // exist yet.
  bool awards() {
    guint32 count;
    if (!in_->count(&count, 12)) return false;
    for (guint32 i = 0; i < count; i++) {
      KeptAward award;
      bool is_null = false;
      PlayerStats *holder = nullptr;
      if (!in_->text(&award.weapon, &is_null) || is_null || !in_->u32(&award.best_kills) ||
          !in_->u32(&award.holder) || !player_at(award.holder, &holder, true)) {
        return false;
      }
      into_->awards.push_back(award);
    }
    return true;
  }

  // The root as create_game_stats makes it, before the records come.
  void make_root() {
    GameStats *s = g_new0(GameStats, 1);
    for (IndexedList *list : {&s->players, &s->weapons, &s->maps, &s->spare}) {
      init_indexed_list(list);
    }
    s->parse_data = g_new0(ParseData, 1);
    init_indexed_list(&s->parse_data->roles);
    s->strings = g_string_chunk_new(32);
    stats_ = s;
    // Recorded before any record is read, so that resume_state can release the tree wherever the
    // read stops.
    into_->stats = s;
  }

 private:
  StateReader *in_;
  Resumed *into_;
  GameStats *stats_ = nullptr;
  bool by_id_ = false;
  std::string scratch_;
};

// Gives a tree that was only partly read back to the engine's release.
void release(HostConfig *config, Resumed *state) {
  if (state->stats == nullptr) return;
  GameStats *current = run.current_stats;
  HostConfig *current_config = run.current_config;
  free_stats(config, state->stats);
  run.current_stats = current;
  run.current_config = current_config;
  state->stats = nullptr;
}

}  // namespace

// Replaces an earlier request. A null or empty path withdraws it, and a null `after_file` asks for
// the state at the end of the run.
void keep_state(const gchar *path, const gchar *after_file) {
  keep_path = path != nullptr ? path : "";
  keep_after = after_file != nullptr ? after_file : "";
  kept = false;
}

int state_kept() { return kept ? 1 : 0; }

namespace {

// Tries once to write the requested state. The outcome shows only through state_kept(); a failure
// does not stop the run.
void write_kept_state() {
  std::string path;
  // Taking the path out of the request first means that later calls of note_file_done find nothing
  // left to do, even when this attempt fails.
  path.swap(keep_path);
  keep_after.clear();
  kept = false;
  GameStats *stats = run.current_stats;
  // Tested before the file is opened, because "wb" empties an existing file at once; a tree that
  // cannot be kept leaves that file as it was.
  if (path.empty() || stats == nullptr || !keepable(stats)) return;
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  std::string error;
  bool written;
  {
    // The inner block ends the writer's life before the file it writes to is closed.
    StateWriter out(file);
    TreeWriter(&out, stats).root(run.current_config);
    written = out.finish(&error);
  }
  // Buffered bytes may reach the disk only on closing, so an error from fclose counts as a failed
  // write and the incomplete file is removed.
  if (std::fclose(file) != 0) written = false;
  if (!written) {
    g_remove(path.c_str());
    return;
  }
  kept = true;
}

}  // namespace

// Clears only the result of the previous run. A request made before the run starts stays in force.
void begin_keeping() { kept = false; }

// Called with a file's path when that file is done, and with null at the end of the run. If the
// state is asked for after "b" and the files are a, b, c, then a does nothing, b writes, and c
// finds the request gone. Paths are compared as text, so they must be spelled alike.
void note_file_done(const gchar *path) {
  if (keep_path.empty()) return;
  if (path == nullptr ? keep_after.empty() : keep_after == path) {
    write_kept_state();
  } else if (path == nullptr) {
    // The file it was asked after was not among the run's.
    keep_state(nullptr);
  }
}

// Reads the whole state into a tree of its own and publishes it only when everything was accepted.
// An earlier waiting state is dropped first, so after a failure none is waiting.
bool resume_state(const HostConfig *config, const gchar *path, std::string *error) {
  drop_resumed_state();
  GError *failure = nullptr;
  GMappedFile *mapped = g_mapped_file_new(path, FALSE, &failure);
  if (mapped == nullptr) {
    *error = std::string("the state cannot be read: ") + failure->message;
    g_error_free(failure);
    return false;
  }
  const char *data = g_mapped_file_get_contents(mapped);
  gsize size = g_mapped_file_get_length(mapped);
  const char *payload = nullptr;
  gsize payload_size = 0;
  auto state = std::make_unique<Resumed>();
  // An empty file maps to a null pointer, so the check is given an empty text instead.
  bool fine = StateReader::check(data != nullptr ? data : "", size, &payload, &payload_size, error);
  if (fine) {
    StateReader in(payload, payload_size);
    // Bytes left over after the last award count as a failure too, since the layout has then not
    // been read as it was written.
    fine = TreeReader(&in, state.get()).root(config, error) && in.at_end();
    if (!fine && error->empty()) *error = "the state file does not hold a whole state";
  }
  // The mapping can go before the tree is used: its texts were copied into the string chunk, and
  // the awards hold strings of their own.
  g_mapped_file_unref(mapped);
  if (!fine) {
    release(const_cast<HostConfig *>(config), state.get());
    return false;
  }
  resumed = std::move(state);
  return true;
}

// Makes the waiting state the run's tree. Ownership of the tree passes to run.current_stats, and a
// second call returns false. `config` must have the identity mode the state was accepted under,
// because the player index is built from it here.
bool take_resumed_state(HostConfig *config) {
  if (resumed == nullptr) return false;
  std::unique_ptr<Resumed> state = std::move(resumed);
  // The memo and the indexes hold addresses of records in an earlier tree, so they are emptied
  // before the new tree's entries go in.
  forget_found_records();
  GameStats *stats = state->stats;
  run.current_stats = stats;
  run.event_time = state->event_time;
  run.player_counter = state->player_counter;
  bool by_id = config->identity_mode == 1;
  // This index has to be complete: find_player creates a new player on a miss without asking the
  // players table, so a player left out here would be entered twice.
  for (PlayerStats *p : state->players) run.players_by_key.insert(by_id ? p->id : p->name, p);
  // Unlike the player index, a miss in the weapon and role indexes falls back to the table.
  // Filling them here saves that first look-up.
  each<NameCount>(stats->weapons.list, [](NameCount *c) { run.weapons_by_name.insert(c->name, c); });
  each<NameCount>(stats->parse_data->roles.list,
                  [](NameCount *c) { run.roles_by_name.insert(c->name, c); });
  // The host's awards table is new for every run; the awards the kept run
  // had reached go back into it, for the weapons it still tracks.
  if (config->weapon_awards != nullptr) {
    for (const KeptAward &kept_award : state->awards) {
      auto *award =
          static_cast<WeaponAward *>(g_hash_table_lookup(config->weapon_awards, kept_award.weapon.c_str()));
      if (award == nullptr) continue;
      award->best_kills = kept_award.best_kills;
      // kNone has to be tested before indexing, as it is no valid place. The award then has a
      // count but no holder.
      award->holder = kept_award.holder == kNone ? nullptr : state->players[kept_award.holder];
    }
  }
  return true;
}

// Releases a state that no run has taken. After take_resumed_state nothing is waiting, so this
// leaves the run's own tree alone.
void drop_resumed_state() {
  if (resumed == nullptr) return;
  release(run.current_config, resumed.get());
  resumed.reset();
}

}  // namespace tallier
