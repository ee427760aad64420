// sqlite_report.h: the whole statistics tree as an SQLite database, one
// table per kind of record, for admins who ask their questions in SQL. The
// file is written in one transaction into a temporary file beside the
// target and renamed into place, so a reader never sees half a database.
#ifndef BRINDLE_HOST_SQLITE_REPORT_H
#define BRINDLE_HOST_SQLITE_REPORT_H

#include <glib.h>

#include <string>
#include <vector>

#include "host_config.h"
#include "stats.h"

namespace brindle {

// brindle_schema.version (and PRAGMA user_version): raised whenever a
// table, column or view changes meaning, is renamed or removed.
constexpr int kSqliteSchemaVersion = 1;

// What the run knew beyond the tree: the `run` table's own columns.
struct SqliteRunInfo {
  std::string log_dir;          // as given, exact bytes
  unsigned files_read = 0;      // files the listing offered
  unsigned files_skipped = 0;   // of those, files not read as logs
  gint64 generated_at = 0;      // calendar seconds when the run ended
};

// One change of a player's rating (the `skill_changes` table).
struct SkillChangeRow {
  gint32 player = 0;            // the player's sequence
  gint32 file = -1;             // index into SkillChanges::files; -1: none
  guint32 line = 0;
  bool has_time = false;
  gint32 time = 0;
  gint32 code = 0;
  const char *role = nullptr;   // a static name: "actor", "second", "third"
  double skill_before = 0.0, skill_after = 0.0;
  double weighted_skill_before = 0.0, weighted_skill_after = 0.0;
};

// The rating history of a run in the order the changes happened; the file
// names once each, exact bytes.
struct SkillChanges {
  std::vector<std::string> files;
  std::vector<SkillChangeRow> rows;
};

// Writes the database of `stats` (not null) to `path`. `config` gives the
// identity mode and the weapon awards and is only read; the ranking asks
// the host's is_banned. With `changes` not null the file also gets the
// skill_changes table. Returns true; false with the reason in *error when
// the file could not be written, in which case whatever was at `path` is
// unchanged and the temporary file is gone.
bool write_sqlite_report(const GameStats *stats, const HostConfig *config,
                         const SqliteRunInfo &run, const SkillChanges *changes,
                         const std::string &path, std::string *error);

}  // namespace brindle

#endif
