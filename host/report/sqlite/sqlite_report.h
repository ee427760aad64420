// sqlite_report.h: the whole statistics tree as an SQLite database, one
// table per kind of record, for admins who ask their questions in SQL. The
// file is written in one transaction into a temporary file beside the
// target and renamed into place, so a reader never sees half a database.
#ifndef BRINDLE_HOST_SQLITE_REPORT_H
#define BRINDLE_HOST_SQLITE_REPORT_H

#include <glib.h>

#include <memory>
#include <string>

#include <vector>

#include "host/report/match_record.h"
#include "host/report/sqlite/sqlite_extras.h"
#include "host/report/ranking.h"
#include "host_config.h"
#include "stats.h"

namespace brindle {

// brindle_schema.version (and PRAGMA user_version): raised whenever a
// table, column or view changes meaning, is renamed or removed.
constexpr int kSqliteSchemaVersion = 2;

// What the run knew beyond the tree: the `run` table's own columns.
struct SqliteRunInfo {
  std::string log_dir;          // as given, exact bytes
  unsigned files_read = 0;      // files whose first line the run accepted
  unsigned files_skipped = 0;   // other entries of the listing, not read
  gint64 generated_at = 0;      // calendar seconds when the run ended
  RankingRules ranking;         // who is counted but not ranked
  // With log_dialect = source: each player's extra figures by key, which
  // add their columns (sqlite_extras.h); empty: no such columns.
  ExtrasByKey extras;
};

// One change of a player's rating (the `skill_changes` table). The texts
// are only read during add_skill_change.
struct SkillChangeRow {
  gint32 player = 0;            // the player's sequence
  const char *file = nullptr;   // exact bytes; null: none
  guint32 line = 0;
  bool has_time = false;
  gint32 time = 0;
  gint32 code = 0;
  const char *role = nullptr;   // "actor", "second" or "third"
  double skill_before = 0.0, skill_after = 0.0;
  double weighted_skill_before = 0.0, weighted_skill_after = 0.0;
};

// One database being written. begin() creates the temporary file and opens
// the transaction before the run, so the rating changes go straight into
// the file while the engine runs; finish() adds the tree and renames the
// file into place. Destroyed unfinished, it removes the temporary file.
class SqliteReport {
 public:
  SqliteReport();
  ~SqliteReport();
  SqliteReport(const SqliteReport &) = delete;
  SqliteReport &operator=(const SqliteReport &) = delete;

  // Creates a temporary file beside `path` (which is not touched yet) and
  // the tables; with `ledger` also skill_changes. Returns true; false with
  // the reason in *error.
  bool begin(const std::string &path, bool ledger, std::string *error);

  // Adds the tables matches and match_players, written by finish() from
  // `matches` (borrowed until then).
  void add_matches(const std::vector<Match> *matches);

  // Appends one change (after begin with `ledger`); `seq` numbers them
  // from 1 in this order. A failure is kept for finish() to report.
  void add_skill_change(const SkillChangeRow &change);

  // Writes `stats` (not null): `config` gives the identity mode and the
  // weapon awards and is only read; the ranking asks the host's is_banned.
  // Then commits and renames the file to the path given to begin. Returns
  // true; false with the reason in *error, in which case whatever was at
  // the path is unchanged and the temporary file is gone.
  bool finish(const GameStats *stats, const HostConfig *config, const SqliteRunInfo &run,
              std::string *error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The database of `stats` without a ledger, written to `path` at once:
// begin and finish of an SqliteReport.
bool write_sqlite_report(const GameStats *stats, const HostConfig *config,
                         const SqliteRunInfo &run, const std::string &path, std::string *error);

}  // namespace brindle

#endif
