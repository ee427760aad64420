// sqlite_report.cc: the statistics tree as an SQLite database. Every value
// is bound to a prepared statement; no SQL text is ever made from the tree.
#include "host/report/sqlite/sqlite_report.h"

#include <glib/gstdio.h>
#include <sqlite3.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <unordered_map>

#include "host/platform/weapon_awards.h"
#include "host/report/event_names.h"
#include "host/report/json_writer.h"
#include "host/report/ranking.h"
#include "host/report/sqlite/sqlite_schema.h"
#include "host/text/utf8.h"

namespace brindle {

namespace {

// The tables, indexes and views this file fills.
using namespace sqlite_schema;

// The database being written. The first failure is kept and every later
// step does nothing, so the writer checks once at the end.
class Database {
 public:
  // Covers the paths that give up early; after an explicit close() the handle is null and this
  // does nothing.
  ~Database() { close(); }

  // An empty message stands for success, so a failure has to be recorded with a text that is not
  // empty.
  bool ok() const { return error_.empty(); }
  const std::string &error() const { return error_; }
  sqlite3 *handle() const { return db_; }

  void open(const std::string &path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
      // SQLite normally hands back a handle even when opening fails, so its message can be read
      // here and the handle still has to be closed.
      fail();
    }
  }
  bool close() {
    // sqlite3_close refuses while a prepared statement is still open, so each Insert must be
    // destroyed first. The message is taken before db_ is set to null, because fail() reads it
    // through the handle.
    if (db_ != nullptr && sqlite3_close(db_) != SQLITE_OK && ok()) fail();
    db_ = nullptr;
    return ok();
  }
  void exec(const char *sql) {
    if (ok() && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
  }
  void create(const Table &table) {
    exec(("CREATE TABLE " + std::string(table.name) + " (" + table.columns + ")").c_str());
  }
  // Keeps SQLite's message for the latest call.
  void fail() {
    if (!ok()) return;
    // A null handle after a failed open means SQLite could not allocate one, so there is no
    // connection to ask for a message.
    error_ = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
  }
  void fail(const std::string &message) {
    if (ok()) error_ = message;
  }

 private:
  sqlite3 *db_ = nullptr;
  std::string error_;
};

// The prepared INSERT of one table. Values are bound in column order, then
// row() stores them; a row with too few or too many values is an error of
// this file, reported rather than stored with NULLs.
class Insert {
 public:
  // Makes one placeholder per column by counting the commas in the column definitions: "a INTEGER,
  // b TEXT" has one comma and gives "VALUES (?, ?)". A comma inside a definition or a table
  // constraint would add a placeholder too many, and the prepare would fail. The table must
  // already exist.
  Insert(Database *db, const Table &table) : db_(db), table_(table.name) {
    std::string sql = std::string("INSERT INTO ") + table.name + " VALUES (?";
    for (const char *c = table.columns; *c != '\0'; c++) {
      if (*c == ',') sql += ", ?";
    }
    sql += ")";
    if (db_->ok() &&
        sqlite3_prepare_v2(db_->handle(), sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
      db_->fail();
    }
    if (statement_ != nullptr) columns_ = sqlite3_bind_parameter_count(statement_);
  }
  ~Insert() { sqlite3_finalize(statement_); }
  // A copy would finalize the same statement a second time.
  Insert(const Insert &) = delete;
  Insert &operator=(const Insert &) = delete;

  Insert &integer(gint64 value) {
    if (next()) check(sqlite3_bind_int64(statement_, bound_, value));
    return *this;
  }
  // NaN is stored as NULL by SQLite.
  Insert &real(double value) {
    if (next()) check(sqlite3_bind_double(statement_, bound_, value));
    return *this;
  }
  Insert &null() {
    if (next()) check(sqlite3_bind_null(statement_, bound_));
    return *this;
  }
  // Tree text as valid UTF-8; null stays NULL.
  Insert &text(const char *value) {
    return value == nullptr ? null() : text(value, std::strlen(value));
  }
  // Replaces what is not valid UTF-8 before binding. The converted string lives only until this
  // returns, which is enough because valid_text has SQLite copy it.
  Insert &text(const char *value, size_t length) {
    std::string valid = to_valid_utf8(value, length);
    return valid_text(valid.data(), valid.size());
  }
  // The host's own ASCII names; null stays NULL.
  Insert &constant(const char *value) {
    return value == nullptr ? null() : valid_text(value, std::strlen(value));
  }
  // Text known to be valid UTF-8.
  Insert &valid_text(const char *value, size_t length) {
    if (next()) {
      // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's buffer may change or go
      // away before row() runs.
      check(sqlite3_bind_text64(statement_, bound_, value, length, SQLITE_TRANSIENT,
                                SQLITE_UTF8));
    }
    return *this;
  }
  // The exact bytes of a key; null stays NULL.
  Insert &bytes(const char *value) {
    if (value == nullptr) return null();
    if (next()) {
      // A blob is stored unconverted, so two keys that become the same text once made valid UTF-8
      // can still be told apart.
      check(sqlite3_bind_blob64(statement_, bound_, value, std::strlen(value), SQLITE_TRANSIENT));
    }
    return *this;
  }
  // Refers to a player by sequence, the number that players() stores first in the player's own
  // row.
  Insert &player(const PlayerStats *player) {
    return player == nullptr ? null() : integer(player->sequence);
  }
  // Fills two columns, the readable text and then the exact bytes; a null key gives two NULLs.
  Insert &key(const char *value) { return text(value).bytes(value); }

  void row() {
    // With 4 values bound for 5 columns the error ends in "row with 4 of 5 values". After an
    // earlier failure the test is skipped, so the first error is not hidden by a count.
    if (db_->ok() && bound_ != columns_) {
      db_->fail(std::string("internal error: ") + table_ + " row with " +
                std::to_string(bound_) + " of " + std::to_string(columns_) + " values");
    }
    if (db_->ok() && sqlite3_step(statement_) != SQLITE_DONE) db_->fail();
    // Runs after a failed step as well; the message has been taken by then. Clearing the bindings
    // also releases the copies SQLite made of text and blobs.
    if (statement_ != nullptr) {
      sqlite3_reset(statement_);
      sqlite3_clear_bindings(statement_);
    }
    bound_ = 0;
  }

 private:
  // Counts the value; false when nothing is bound after a failure.
  bool next() {
    // Counts up before the bind because SQLite numbers parameters from 1. The count also goes on
    // after a failure, and row() sets it back to 0.
    ++bound_;
    return statement_ != nullptr && db_->ok();
  }
  void check(int result) {
    if (result != SQLITE_OK) db_->fail();
  }

  Database *db_;
  const char *table_;
  sqlite3_stmt *statement_ = nullptr;
  int columns_ = 0;
  int bound_ = 0;
};

// Visits the records in list order. The cast is not checked, so the caller must name the type that
// the list really holds.
template <typename Record, typename Fn>
void each(const IndexedList &collection, Fn fn) {
  for (GSList *it = collection.list; it != nullptr; it = it->next) {
    fn(static_cast<const Record *>(it->data));
  }
}

// Fills two columns in either case, so that the values after it stay in their places.
Insert &tally(Insert &insert, const ScoreTally *tally) {
  if (tally == nullptr) return insert.null().null();
  return insert.integer(tally->trio_a_count).integer(tally->score);
}

// The tree's records, table by table.
class TreeWriter {
 public:
  // Ranks the players once, up front, so that players() only has to look them up. The first entry
  // of ranking.ranked gets rank 1. Both maps use the record's address as key, so the tree must
  // stay in place while this object is in use.
  TreeWriter(Database *db, const GameStats *stats, const RankingRules &rules)
      : db_(db), stats_(stats) {
    PlayerRanking ranking = rank_players(stats, rules);
    for (size_t i = 0; i < ranking.ranked.size(); i++) {
      rank_[ranking.ranked[i]] = static_cast<gint64>(i) + 1;
    }
    for (const PlayerStats *p : ranking.banned) group_[p] = kBanned;
    for (const PlayerStats *p : ranking.bots) group_[p] = kBot;
    for (const PlayerStats *p : ranking.provisional) group_[p] = kProvisional;
  }

  void run(const SqliteRunInfo &info, const HostConfig *config);
  void players();
  void game(const HostConfig *config);

 private:
  void player(const PlayerStats *player);
  void detail(Insert &insert, const PlayerDetail *detail);

  Database *db_;
  const GameStats *stats_;
  enum Apart { kBanned, kBot, kProvisional };
  // The map holds one group per player, so at most one of the three flags in a players row is 1.
  bool in(const PlayerStats *p, Apart group) const {
    auto found = group_.find(p);
    return found != group_.end() && found->second == group;
  }

  std::unordered_map<const PlayerStats *, gint64> rank_;
  std::unordered_map<const PlayerStats *, Apart> group_;  // the players not ranked
};

// Writes the single row of the run table. The calls follow the column order of kRun, since values
// are bound by position and not by name.
void TreeWriter::run(const SqliteRunInfo &info, const HostConfig *config) {
  Insert insert(db_, kRun);
  insert.text(info.log_dir.data(), info.log_dir.size())
      .integer(info.files_read)
      .integer(info.files_skipped)
      .integer(stats_->total_bytes)
      .integer(stats_->line_number)
      .text(stats_->file_path)
      .real(stats_->elapsed_seconds)
      .integer(info.generated_at)
      .integer(config->identity_mode)
      .integer(stats_->file_size)
      .text(stats_->current_map != nullptr ? stats_->current_map->name : nullptr);
  const ParseData *data = stats_->parse_data;
  if (data == nullptr) {
    // Four NULLs stand in for the four values of the other branch, to keep the row's count right.
    insert.null().null().null().null();
  } else {
    // A fixed field of 8 bytes, terminated only when shorter.
    insert.text(data->team_name, strnlen(data->team_name, sizeof data->team_name))
        .integer(data->team_time)
        .integer(data->team_amount)
        .integer(data->round_time);
  }
  insert.row();
}

void TreeWriter::detail(Insert &insert, const PlayerDetail *detail) {
  if (detail == nullptr) {
    // The 20 NULLs match the 20 values bound below. A value added there needs one more here, or
    // row() reports a wrong count for players without detail.
    for (int i = 0; i < 20; i++) insert.null();
    return;
  }
  insert.text(detail->current_role != nullptr ? detail->current_role->role : nullptr)
      .integer(detail->trio_a_count)
      .real(static_cast<double>(detail->damage_given))
      .real(static_cast<double>(detail->damage_taken))
      .integer(detail->penalty_a_count)
      .integer(detail->penalty_b_count)
      .integer(detail->penalty_c_count)
      .integer(detail->penalty_d_count)
      .integer(detail->total_gained)
      .integer(detail->total_spent)
      .integer(detail->pending_gained)
      .integer(detail->pending_spent)
      .integer(detail->trio_b_count)
      .integer(detail->trio_c_count)
      .integer(detail->score)
      .integer(detail->team_amount_matches)
      .integer(detail->team_amount_misses)
      .real(detail->teamkills_per_hour)
      .real(detail->teamkill_ratio)
      .integer(detail->last_activity);
}

// Keeps one prepared INSERT open per table, because the rows of a player's maps, weapons, rivals
// and roles are written right after the player's own row and each statement is used again for the
// next player.
void TreeWriter::players() {
  Insert insert(db_, kPlayers);
  Insert maps(db_, kPlayerMaps), uses(db_, kNameUses), weapons(db_, kPlayerWeapons);
  Insert rivals(db_, kRivals), rival_weapons(db_, kRivalWeapons);
  Insert roles(db_, kPlayerRoles), teamkills(db_, kTeamkills);
  each<PlayerStats>(stats_->players, [&](const PlayerStats *p) {
    auto rank = rank_.find(p);
    insert.integer(p->sequence)
        .key(p->name)
        .key(p->id)
        .text(p->display_name)
        .text(p->display_id)
        .integer(p->kills)
        .integer(p->deaths)
        .integer(p->suicides)
        .integer(p->teamkills)
        .integer(p->teamkilled)
        .real(p->skill)
        .real(p->weighted_skill)
        .real(p->kill_ratio)
        .real(p->kills_per_minute)
        .integer(p->time_played)
        .integer(p->last_seen)
        .integer(p->connected_at)
        .integer(in(p, kBanned) ? 1 : 0)
        .integer(in(p, kBot) ? 1 : 0)
        .integer(in(p, kProvisional) ? 1 : 0);
    // Banned players, bots and provisional players are kept in the table but have NULL as their
    // rank.
    if (rank == rank_.end()) {
      insert.null();
    } else {
      insert.integer(rank->second);
    }
    // Continues the same row: 23 values are bound by now and detail adds 20, so kPlayers needs 43
    // columns.
    detail(insert, p->detail);
    insert.row();

    each<PlayerMapStats>(p->maps, [&](const PlayerMapStats *m) {
      maps.player(p).key(m->map).integer(m->last_time).integer(m->kills).integer(m->deaths)
          .integer(m->suicides);
      tally(maps, m->tally).row();
    });
    each<NameUse>(p->name_uses, [&](const NameUse *u) {
      uses.player(p).key(u->name).integer(u->uses).integer(u->last_used).row();
    });
    each<PlayerWeapon>(p->weapons, [&](const PlayerWeapon *w) {
      weapons.player(p).key(w->weapon).integer(w->kills).integer(w->deaths).row();
    });
    each<RivalStats>(p->rivals, [&](const RivalStats *r) {
      rivals.player(p).player(r->opponent).integer(r->kills).integer(r->deaths).row();
      // The player and the opponent are repeated in each weapon row, since together they name the
      // pair it belongs to.
      each<NameCount>(r->weapons, [&](const NameCount *w) {
        rival_weapons.player(p).player(r->opponent).key(w->name).integer(w->count).row();
      });
    });
    // Leaves the function for this player only; the walk goes on with the next one. Roles and
    // teamkills hang on the detail record, so this must stay below the other lists.
    if (p->detail == nullptr) return;
    each<RoleStats>(p->detail->roles, [&](const RoleStats *r) {
      roles.player(p).key(r->role).integer(r->times_taken).integer(r->score)
          .integer(r->taken_at).integer(r->time_played).row();
    });
    each<KillRecord>(p->detail->teamkill_log, [&](const KillRecord *k) {
      teamkills.player(p).integer(k->time).player(k->victim).text(k->map).text(k->weapon)
          .text(k->role).row();
    });
  });
}

void TreeWriter::game(const HostConfig *config) {
  Insert weapons(db_, kWeapons);
  each<NameCount>(stats_->weapons, [&](const NameCount *w) {
    weapons.key(w->name).integer(w->count).row();
  });
  Insert maps(db_, kMaps);
  each<MapStats>(stats_->maps, [&](const MapStats *m) {
    maps.key(m->name).integer(m->started_at).integer(m->kills).integer(m->suicides)
        .integer(m->starts).integer(m->rounds);
    tally(maps, m->tally).row();
  });
  Insert roles(db_, kRoles);
  // Without parse data the roles table exists but stays empty.
  if (stats_->parse_data != nullptr) {
    each<NameCount>(stats_->parse_data->roles, [&](const NameCount *r) {
      roles.key(r->name).integer(r->count).row();
    });
  }
  Insert awards(db_, kWeaponAwards);
  for (const WeaponAward *award : sorted_weapon_awards(config)) {
    // An award without a holder is stored with NULL in the player column.
    awards.key(award->weapon).integer(award->best_kills).player(award->holder).row();
  }
}

// The rows of skill_changes. A file name is made valid text once for each
// stretch of changes read from it; the event and role names are the host's.
class ChangeWriter {
 public:
  explicit ChangeWriter(Database *db) : insert_(db, kSkillChanges) {}

  void add(const SkillChangeRow &change) {
    // The sequence number starts at 1 and runs on across players and files, so it keeps the order
    // in which the changes were added.
    insert_.integer(change.player).integer(++seq_);
    if (change.file == nullptr) {
      insert_.null();
    } else {
      // The engine may reuse one buffer for every path: compare the bytes.
      if (file_bytes_.empty() || file_bytes_ != change.file) {
        file_bytes_ = change.file;
        file_text_ = to_valid_utf8(file_bytes_.data(), file_bytes_.size());
      }
      insert_.valid_text(file_text_.data(), file_text_.size());
    }
    insert_.integer(change.line);
    // A change without a time gets NULL, so it cannot be mistaken for one at time 0.
    if (change.has_time) {
      insert_.integer(change.time);
    } else {
      insert_.null();
    }
    insert_.integer(change.code).constant(event_code_name(change.code)).constant(change.role)
        .real(change.skill_before).real(change.skill_after)
        .real(change.weighted_skill_before).real(change.weighted_skill_after)
        .row();
  }

 private:
  Insert insert_;
  gint64 seq_ = 0;
  std::string file_bytes_, file_text_;  // the last file's name and its text
};

}  // namespace

// Creates and fills the two match tables. Matches get ids from 1 in vector order and their players
// are inserted in list order. write_sqlite_extras counts ids and rows in the same way to find them
// again, so a change to the order or a skipped row here must be made there too.
void write_matches(Database *db, const GameStats *stats, const std::vector<Match> &matches) {
  db->create(kMatches);
  db->create(kMatchPlayers);
  Insert match_row(db, kMatches);
  Insert player_row(db, kMatchPlayers);
  gint64 id = 0;
  for (const Match &m : matches) {
    id++;
    std::string maps = "[";
    for (const std::string &map : m.maps) {
      // The string starts as "[", so a size above 1 means an entry is already there and a comma is
      // due. Two maps give ["a","b"] and none gives [].
      if (maps.size() > 1) maps += ",";
      append_json_string(&maps, map.data(), map.size());
    }
    maps += "]";
    match_row.integer(id).text(m.file.c_str(), m.file.size());
    if (m.has_times) {
      match_row.integer(m.first_time).integer(m.last_time);
    } else {
      match_row.null().null();
    }
    match_row.text(maps.c_str(), maps.size())
        .integer(static_cast<gint64>(m.players.size()))
        .integer(static_cast<gint64>(m.kills()))
        .row();
    for (const MatchPlayer &p : m.players) {
      // Looks the match player up in the whole run's table by key. If the key is not found, the
      // reference is NULL but the row is still written with its own key and name.
      const auto *all_time = static_cast<const PlayerStats *>(
          g_hash_table_lookup(stats->players.table, p.key.c_str()));
      player_row.integer(id);
      if (all_time != nullptr) {
        player_row.integer(all_time->sequence);
      } else {
        player_row.null();
      }
      player_row.text(p.key.c_str(), p.key.size()).text(p.name.c_str(), p.name.size());
      if (p.team.empty()) {
        player_row.null();
      } else {
        player_row.text(p.team.c_str(), p.team.size());
      }
      player_row.integer(p.kills).integer(p.deaths).integer(p.teamkills).integer(p.suicides);
      // NULL keeps an unknown score apart from a score of 0.
      if (p.has_score) {
        player_row.integer(p.score);
      } else {
        player_row.null();
      }
      player_row.integer(p.time_played).real(p.skill);
      if (p.has_skill) {
        player_row.real(p.skill_before).real(p.skill_after);
      } else {
        player_row.null().null();
      }
      player_row.row();
    }
  }
  // The indexes come after the rows, so that each is built once over the finished table.
  for (const char *index : kMatchIndexes) db->exec(index);
}

// Members are destroyed in reverse order, so changes, which holds a prepared statement, goes
// before db closes. matches is a borrowed pointer.
struct SqliteReport::State {
  std::string path, temp;
  Database db;
  std::unique_ptr<ChangeWriter> changes;
  const std::vector<Match> *matches = nullptr;
};

SqliteReport::SqliteReport() = default;

SqliteReport::~SqliteReport() {
  // After a successful finish() there is no state left, so nothing is removed. Otherwise the
  // statement is dropped first, then the database is closed, and last the temporary file is
  // deleted.
  if (state_ == nullptr) return;
  state_->changes.reset();
  state_->db.close();
  g_unlink(state_->temp.c_str());
}

bool SqliteReport::begin(const std::string &path, bool ledger, std::string *error) {
  state_.reset(new State);
  state_->path = path;
  // Beside the target, so that the rename stays on one file system.
  state_->temp = path + ".XXXXXX";
  // Replaces the six X characters in temp with a unique ending, so temp holds the real name
  // afterwards. Mode 0666 is narrowed by the umask, which gives the database the usual permissions
  // of a new file.
  int fd = g_mkstemp_full(&state_->temp[0], O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = "cannot write the database: cannot create a file beside " + path + ": " +
             std::strerror(errno);
    state_.reset();
    return false;
  }
  // The descriptor served only to create the file under a free name. SQLite opens it by path and
  // takes an empty file as a new database.
  close(fd);
  Database *db = &state_->db;
  db->open(state_->temp);
  // Only this process sees the temporary file: no journal on disk, and
  // the commit syncs the file before it is renamed into place.
  db->exec("PRAGMA journal_mode = MEMORY");
  db->exec("PRAGMA synchronous = FULL");
  // One transaction spans begin() to finish(). Without it each INSERT would be a commit of its
  // own, with its own sync to disk.
  db->exec("BEGIN");
  for (const Table *table : {&kSchema, &kRun, &kPlayers, &kPlayerMaps, &kNameUses,
                             &kPlayerWeapons, &kRivals, &kRivalWeapons, &kPlayerRoles,
                             &kTeamkills, &kWeapons, &kMaps, &kRoles, &kWeaponAwards}) {
    db->create(*table);
  }
  if (ledger) {
    db->create(kSkillChanges);
    // Prepares its INSERT at once, so the skill_changes table has to be created first.
    state_->changes.reset(new ChangeWriter(db));
  }
  // One test is enough for the steps above, since Database keeps the first failure. The state
  // stays, and the destructor removes the temporary file.
  if (!db->ok()) {
    *error = "cannot write the database " + path + ": " + db->error();
    return false;
  }
  return true;
}

// Keeps only the pointer: the vector must live, with its order unchanged, until finish() has read
// it. A null pointer means no match tables.
void SqliteReport::add_matches(const std::vector<Match> *matches) {
  assert(state_ != nullptr);
  state_->matches = matches;
}

// May be called only between begin() with ledger set and finish(), which drops the writer.
void SqliteReport::add_skill_change(const SkillChangeRow &change) {
  assert(state_ != nullptr && state_->changes != nullptr);
  state_->changes->add(change);
}

bool SqliteReport::finish(const GameStats *stats, const HostConfig *config,
                          const SqliteRunInfo &run, std::string *error) {
  assert(state_ != nullptr);
  Database *db = &state_->db;
  // Noted before the reset, because the index further down is wanted only when the table exists.
  // The reset finalizes the INSERT, which would otherwise make close() fail.
  bool ledger = state_->changes != nullptr;
  state_->changes.reset();
  {
    // The block ends the life of this statement before close() is reached.
    Insert version(db, kSchema);
    version.integer(kSqliteSchemaVersion).row();
    db->exec(("PRAGMA user_version = " + std::to_string(kSqliteSchemaVersion)).c_str());
    TreeWriter writer(db, stats, run.ranking);
    writer.run(run, config);
    writer.players();
    writer.game(config);
  }
  if (state_->matches != nullptr) write_matches(db, stats, *state_->matches);
  // Runs after write_matches, because it alters those tables and updates their rows. ok() is
  // tested here since write_sqlite_extras keeps its own error state and does not know of an
  // earlier failure. An empty extras function skips the step.
  if (run.extras && db->ok()) {
    std::string failure;
    if (!write_sqlite_extras(db->handle(), stats, config, run.extras, state_->matches, &failure)) {
      db->fail(failure);
    }
  }
  // Indexes and views follow the last row, still inside the transaction, so the commit covers them
  // too.
  for (const char *index : kIndexes) db->exec(index);
  if (ledger) db->exec(kSkillChangesIndex);
  for (const char *view : kViews) db->exec(view);
  db->exec("COMMIT");
  // close() returns ok(), so written is false after a failure in any step since begin(), including
  // the commit.
  bool written = db->close();
  std::string reason = db->error();
  // The rename comes only after a commit and a close that worked. Until then a database already at
  // the path is left as it was, and on POSIX the new one replaces it in a single step.
  if (written && g_rename(state_->temp.c_str(), state_->path.c_str()) != 0) {
    reason = std::string("cannot rename it into place: ") + std::strerror(errno);
    written = false;
  }
  if (!written) {
    *error = "cannot write the database " + state_->path + ": " + reason;
    return false;  // the destructor removes the temporary file
  }
  // Dropping the state tells the destructor that there is nothing to clean up; another finish()
  // would need a new begin().
  state_.reset();
  return true;
}

bool write_sqlite_report(const GameStats *stats, const HostConfig *config,
                         const SqliteRunInfo &run, const std::string &path, std::string *error) {
  SqliteReport report;
  // When begin() fails, finish() is not called and *error keeps the message from begin(). Passing
  // false leaves out the skill_changes table.
  return report.begin(path, false, error) && report.finish(stats, config, run, error);
}

}  // namespace brindle
