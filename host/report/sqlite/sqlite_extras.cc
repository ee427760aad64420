// sqlite_extras.cc: the extra figures' columns and the teams of matches.
#include "host/report/sqlite/sqlite_extras.h"

#include <memory>

#include "host/text/utf8.h"

namespace brindle {

namespace {

// Adds columns to tables that already hold their rows, then fills them by UPDATE. extras_columns
// alters a table first and prepares the UPDATE after, since SQLite can only prepare it once the
// columns exist; bind_extras and step then run once per row. Players are found by sequence and
// match players by rowid, so the rows must have been written in the order of the matches passed
// in. Writer records the first failure, and its later calls change nothing in the database.
struct Finalize {
  void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

class Writer {
 public:
  Writer(sqlite3 *db, std::string *error) : db_(db), error_(error) {}
  bool ok() const { return ok_; }

  void exec(const std::string &sql) {
    if (ok_ && sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail();
  }
  // After a failure this returns an empty pointer, which step and the bind methods test for and
  // skip.
  Statement prepare(const std::string &sql) {
    sqlite3_stmt *statement = nullptr;
    if (ok_ && sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fail();
    return Statement(statement);
  }
  void check(int result) {
    if (ok_ && result != SQLITE_OK) fail();
  }
  // Runs the bound statement and makes it ready for the next row.
  void step(sqlite3_stmt *statement) {
    if (ok_ && statement != nullptr && sqlite3_step(statement) != SQLITE_DONE) fail();
    // Done after a failed step too. Clearing the bindings keeps a value of one row from being
    // stored again in the next.
    if (statement != nullptr) {
      sqlite3_reset(statement);
      sqlite3_clear_bindings(statement);
    }
  }
  void bind_text(sqlite3_stmt *statement, int at, const std::string &text) {
    if (!ok_ || statement == nullptr) return;
    std::string valid = to_valid_utf8(text.data(), text.size());
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because valid is gone when this
    // method returns.
    check(sqlite3_bind_text64(statement, at, valid.data(), valid.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
  }
  void bind_integer(sqlite3_stmt *statement, int at, gint64 value) {
    if (ok_ && statement != nullptr) check(sqlite3_bind_int64(statement, at, value));
  }
  void bind_null(sqlite3_stmt *statement, int at) {
    if (ok_ && statement != nullptr) check(sqlite3_bind_null(statement, at));
  }

 private:
  // The message is read at once because a later call on the connection can replace it. Callers
  // test ok_ first, so the first message is the one kept.
  void fail() {
    ok_ = false;
    *error_ = sqlite3_errmsg(db_);
  }
  sqlite3 *db_;
  std::string *error_;
  bool ok_ = true;
};

// ALTER TABLE for every member, then "UPDATE table SET a = ?1, b = ?2 ...
// WHERE `where` = ?16".
Statement extras_columns(Writer *w, const char *table, bool players, const char *where) {
  std::string set;
  for (size_t i = 0; i < kExtraMembers; i++) {
    std::string column = players ? players_extra_column(i) : extra_member_name(i);
    // SQLite accepts a NOT NULL column on an existing table only with a default that is not NULL;
    // rows already there read as 0 until the UPDATE reaches them.
    w->exec(std::string("ALTER TABLE ") + table + " ADD COLUMN " + column +
            " INTEGER NOT NULL DEFAULT 0");
    set += (i == 0 ? "" : ", ") + column + " = ?" + std::to_string(i + 1);
  }
  return w->prepare(std::string("UPDATE ") + table + " SET " + set + " WHERE " + where + " = ?" +
                    std::to_string(kExtraMembers + 1));
}

void bind_extras(Writer *w, sqlite3_stmt *statement, const Extras &extras) {
  for (size_t i = 0; i < kExtraMembers; i++) {
    // Figures beyond 2^63 cannot be counted from real logs; kept in range.
    guint64 value = extras[i] > static_cast<guint64>(G_MAXINT64) ? G_MAXINT64 : extras[i];
    w->bind_integer(statement, static_cast<int>(i) + 1, static_cast<gint64>(value));
  }
}

void write_matches(Writer *w, const std::vector<Match> &matches) {
  Statement update = extras_columns(w, "match_players", false, "rowid");
  w->exec("ALTER TABLE matches ADD COLUMN winner TEXT");
  w->exec("CREATE TABLE match_teams (match INTEGER NOT NULL REFERENCES matches(id), "
          "name TEXT NOT NULL, score INTEGER, rounds_won INTEGER NOT NULL)");
  Statement winner = w->prepare("UPDATE matches SET winner = ?1 WHERE id = ?2");
  Statement team = w->prepare("INSERT INTO match_teams VALUES (?1, ?2, ?3, ?4)");
  // match_players was filled in this order, one row after another.
  gint64 row = 0, id = 0;
  for (const Match &m : matches) {
    id++;
    for (const MatchPlayer &p : m.players) {
      bind_extras(w, update.get(), p.extras);
      // row runs on across matches and starts at 1, like SQLite's rowids. If the first match has
      // 10 players, the first player of the second match updates row 11.
      w->bind_integer(update.get(), kExtraMembers + 1, ++row);
      w->step(update.get());
    }
    int won = m.winner();
    // A negative index means no winner; the match is then not updated and its winner column stays
    // NULL.
    if (won >= 0) {
      w->bind_text(winner.get(), 1, m.teams[static_cast<size_t>(won)].name);
      w->bind_integer(winner.get(), 2, id);
      w->step(winner.get());
    }
    for (const TeamResult &t : m.teams) {
      w->bind_integer(team.get(), 1, id);
      w->bind_text(team.get(), 2, t.name);
      if (t.has_score) {
        w->bind_integer(team.get(), 3, t.score);
      } else {
        w->bind_null(team.get(), 3);
      }
      w->bind_integer(team.get(), 4, static_cast<gint64>(t.rounds_won));
      w->step(team.get());
    }
  }
  // Created after the rows are in, so the index is built once instead of being updated by each
  // INSERT.
  w->exec("CREATE INDEX match_teams_match ON match_teams(match)");
}

}  // namespace

std::string players_extra_column(size_t member) {
  std::string name = extra_member_name(member);
  return member == kDamageTaken ? "extra_" + name : name;
}

bool write_sqlite_extras(sqlite3 *db, const GameStats *stats, const HostConfig *config,
                         const ExtrasByKey &extras_of, const std::vector<Match> *matches,
                         std::string *error) {
  Writer w(db, error);
  Statement update = extras_columns(&w, "players", true, "sequence");
  for (GSList *it = stats->players.list; it != nullptr; it = it->next) {
    const auto *p = static_cast<const PlayerStats *>(it->data);
    // The key is the id in identity mode 1 and the name otherwise. A null key becomes "", since a
    // std::string cannot be made from a null pointer.
    const gchar *key = config->identity_mode == 1 ? p->id : p->name;
    bind_extras(&w, update.get(), extras_of(key != nullptr ? key : ""));
    w.bind_integer(update.get(), kExtraMembers + 1, p->sequence);
    w.step(update.get());
  }
  // The players' UPDATE and the statements in write_matches are finalized when their owners go out
  // of scope, so none is left open to make the caller's sqlite3_close fail.
  if (matches != nullptr) write_matches(&w, *matches);
  return w.ok();
}

}  // namespace brindle
