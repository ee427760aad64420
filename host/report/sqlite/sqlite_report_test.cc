// sqlite_report_test.cc: databases written from real and hand-built trees,
// read back with SQLite: values bit for bit, key bytes exactly, valid UTF-8
// in every TEXT column, the ranking of the reports, nulls where the tree
// has none.
#include "host/report/sqlite/sqlite_report.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "host/platform/host_layer.h"
#include "host/platform/weapon_awards.h"
#include "host/report/ranking.h"
#include "host/report/test_tree.h"
#include "tests/test_support.h"

namespace {

using testing_support::TempDir;

// One value as SQLite returns it.
struct Cell {
  // Only the member that matches `type` is filled. The others keep their defaults, so a NULL also
  // shows integer 0, real 0.0 and empty bytes; a test that must tell NULL from zero has to check
  // `type`.
  int type = SQLITE_NULL;
  gint64 integer = 0;
  double real = 0.0;
  std::string bytes;  // TEXT and BLOB
};

// Compares the stored bytes, unlike ==, which takes 0.0 and -0.0 as equal and would let a lost
// sign through.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A database opened read-only.
class Reader {
 public:
  // Without a create flag a missing file is an error instead of a new empty database. A
  // constructor cannot use the ASSERT macros, so a failed open is recorded and the test goes on.
  explicit Reader(const std::string &path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK)
        << path;
  }
  // sqlite3_close refuses a connection that still has open statements, so rows() has to finalize
  // each statement it prepares.
  ~Reader() { sqlite3_close(db_); }

  // The rows of `sql` with `blob` bound to its parameter, if any.
  std::vector<std::vector<Cell>> rows(const std::string &sql, const std::string *blob = nullptr) {
    std::vector<std::vector<Cell>> result;
    sqlite3_stmt *statement = nullptr;
    // Bad SQL gives a test failure and an empty result, so callers check the number of rows before
    // they index into it.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return result;
    }
    if (blob != nullptr) {
      // Parameters count from 1. The value is bound as a BLOB because SQLite never treats a BLOB
      // and a TEXT as equal, even with the same bytes, and the name_bytes columns hold BLOBs.
      sqlite3_bind_blob64(statement, 1, blob->data(), blob->size(), SQLITE_TRANSIENT);
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<Cell> row(static_cast<size_t>(sqlite3_column_count(statement)));
      for (int i = 0; i < sqlite3_column_count(statement); i++) {
        Cell &cell = row[static_cast<size_t>(i)];
        // The type has to be read before the value, since SQLite leaves it undefined once a column
        // function has converted the value.
        cell.type = sqlite3_column_type(statement, i);
        if (cell.type == SQLITE_INTEGER) cell.integer = sqlite3_column_int64(statement, i);
        if (cell.type == SQLITE_FLOAT) cell.real = sqlite3_column_double(statement, i);
        if (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB) {
          const void *data = cell.type == SQLITE_TEXT
                                 ? static_cast<const void *>(sqlite3_column_text(statement, i))
                                 : sqlite3_column_blob(statement, i);
          // Asked for after the text or blob call above, so that it is the length of the very form
          // that call returned.
          int size = sqlite3_column_bytes(statement, i);
          // SQLite returns a null pointer for a BLOB of no bytes, and `bytes` then stays empty.
          // Passing the length keeps NUL bytes inside the value, which expect_valid_text looks
          // for.
          if (data != nullptr) cell.bytes.assign(static_cast<const char *>(data), size_t(size));
        }
      }
      result.push_back(row);
    }
    sqlite3_finalize(statement);
    return result;
  }

  // `from` is pasted into the statement as it is. A failed query gives -1, which no expected count
  // can equal, so it cannot pass for an empty table.
  gint64 count(const std::string &from) {
    auto r = rows("SELECT count(*) FROM " + from);
    return r.empty() ? -1 : r[0][0].integer;
  }

  // Every TEXT value of every table and view is valid UTF-8 without NUL.
  void expect_valid_text() {
    // The names come from the database itself, so a table or view added to the schema later is
    // checked without a change here.
    for (const auto &table : rows("SELECT name FROM sqlite_master WHERE type IN "
                                  "('table', 'view')")) {
      for (const auto &column : rows("SELECT name FROM pragma_table_info('" + table[0].bytes +
                                     "')")) {
        // SQLite types belong to values, not columns, hence the typeof filter on each row: NULLs,
        // numbers and the raw key BLOBs are left out. The double quotes keep a column name that is
        // also an SQL keyword usable.
        std::string sql = "SELECT \"" + column[0].bytes + "\" FROM \"" + table[0].bytes +
                          "\" WHERE typeof(\"" + column[0].bytes + "\") = 'text'";
        for (const auto &row : rows(sql)) {
          const std::string &text = row[0].bytes;
          EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
              << table[0].bytes << "." << column[0].bytes << ": "
              << testing::PrintToString(text);
          EXPECT_EQ(text.find('\0'), std::string::npos);
        }
      }
    }
  }

 private:
  sqlite3 *db_ = nullptr;
};

// Writes `stats` to a database in `dir`; returns its path.
std::string export_tree(const TempDir &dir, const GameStats *stats, const HostConfig *config) {
  // Only log_dir is set, so the file counts and the end time keep their default of 0. EXPECT_TRUE
  // is used because ASSERT_TRUE cannot return from a function with a result.
  std::string path = dir.path + "/stats.db";
  brindle::SqliteRunInfo run;
  run.log_dir = "logs";
  std::string error;
  EXPECT_TRUE(brindle::write_sqlite_report(stats, config, run, path, &error)) << error;
  return path;
}

// GLib leaves out "." and ".." and promises no order, so callers compare a single name or just the
// number of names. A folder that cannot be opened gives an empty list.
std::vector<std::string> entries(const std::string &folder) {
  std::vector<std::string> names;
  GDir *listing = g_dir_open(folder.c_str(), 0, nullptr);
  while (const gchar *name = listing ? g_dir_read_name(listing) : nullptr) names.push_back(name);
  if (listing) g_dir_close(listing);
  return names;
}

gint64 list_length(const IndexedList &list) { return g_slist_length(list.list); }

TEST(SqliteReport, SamplesReadBackExactlyAndRankAsTheReports) {
  testing_support::Plugins plugins;
  // The ban takes away the rank, not the row: the player still appears in players, with banned = 1
  // and rank NULL, as the loop below checks.
  brindle::host_ban_name("Cheater");
  brindle::host_set_weapon_weight("rocket", 1.5);
  plugins.config.min_rate_seconds = 60;
  // Two weapons are given here, which is where the count of 2 for weapon_awards further down comes
  // from.
  plugins.config.weapon_awards = brindle::new_weapon_awards({"rocket", "knife"});
  plugins.config.weapon_awards_enabled = 1;
  GameStats *stats = plugins.generate(BRINDLE_SOURCE_DIR "/samples/logs");
  ASSERT_NE(stats, nullptr);
  TempDir dir;
  // `db` is declared after `dir` and therefore destroyed first, so the database is closed before
  // the folder object goes away.
  Reader db(export_tree(dir, stats, &plugins.config));
  // The test ranks the tree itself and later holds the rank column and the leaderboard against
  // this result.
  brindle::PlayerRanking ranking = brindle::rank_players(stats);
  ASSERT_EQ(ranking.banned.size(), 1u);

  ASSERT_EQ(db.count("players"), list_length(stats->players));
  gint64 maps = 0, uses = 0, weapons = 0, rivals = 0, rival_weapons = 0, roles = 0, kills = 0;
  for (GSList *it = stats->players.list; it != nullptr; it = it->next) {
    const auto *p = static_cast<const PlayerStats *>(it->data);
    // The lookup goes by the exact bytes of the name, since the text column may hold replacement
    // characters and need not match.
    std::string key = p->name;
    auto r = db.rows("SELECT sequence, skill, weighted_skill, kill_ratio, kills_per_minute, "
                     "damage_given, damage_taken, teamkills_per_hour, teamkill_ratio, kills, "
                     "deaths, time_played, last_seen, id_bytes, banned, rank "
                     "FROM players WHERE name_bytes = ?",
                     &key);
    ASSERT_EQ(r.size(), 1u) << key;
    const std::vector<Cell> &row = r[0];
    EXPECT_EQ(row[0].integer, p->sequence);
    // In the order of the SELECT: doubles[0] is column 1 (skill) and doubles[7] is column 8
    // (teamkill_ratio). A column added to the query shifts these and the fixed indexes 9 to 15
    // below.
    const double doubles[] = {p->skill, p->weighted_skill, p->kill_ratio, p->kills_per_minute,
                              p->detail->damage_given, p->detail->damage_taken,
                              p->detail->teamkills_per_hour, p->detail->teamkill_ratio};
    for (size_t i = 0; i < 8; i++) {
      // A whole number such as 1000.0 must come back as a FLOAT too, not as an INTEGER.
      EXPECT_EQ(row[1 + i].type, SQLITE_FLOAT) << key << " column " << 1 + i;
      EXPECT_TRUE(same_bits(row[1 + i].real, doubles[i]))
          << key << " column " << 1 + i << ": " << row[1 + i].real << " != " << doubles[i];
    }
    EXPECT_EQ(row[9].integer, p->kills);
    EXPECT_EQ(row[10].integer, p->deaths);
    EXPECT_EQ(row[11].integer, p->time_played);
    EXPECT_EQ(row[12].integer, p->last_seen);
    EXPECT_EQ(row[13].bytes, p->id);
    bool banned = p == ranking.banned[0];
    EXPECT_EQ(row[14].integer, banned ? 1 : 0) << key;
    EXPECT_EQ(row[15].type, banned ? SQLITE_NULL : SQLITE_INTEGER) << key;

    // Rows of a player's collections in list order, opponents by sequence.
    std::string owner = " WHERE player = " + std::to_string(p->sequence);
    // Rowid order is the order of insertion here, so row i has to belong to the i-th rival of the
    // list.
    auto opponents = db.rows("SELECT opponent, kills, deaths FROM rivals" + owner +
                             " ORDER BY rowid");
    ASSERT_EQ(static_cast<gint64>(opponents.size()), list_length(p->rivals));
    size_t i = 0;
    for (GSList *r_it = p->rivals.list; r_it != nullptr; r_it = r_it->next, i++) {
      const auto *rival = static_cast<const RivalStats *>(r_it->data);
      EXPECT_EQ(opponents[i][0].integer, rival->opponent->sequence);
      EXPECT_EQ(opponents[i][1].integer, rival->kills);
      // Summed over all players, as are the totals below; comparing the sums with whole tables
      // also catches rows that are doubled or belong to no player.
      rival_weapons += list_length(rival->weapons);
    }
    maps += list_length(p->maps);
    uses += list_length(p->name_uses);
    weapons += list_length(p->weapons);
    rivals += list_length(p->rivals);
    roles += list_length(p->detail->roles);
    kills += list_length(p->detail->teamkill_log);
  }
  EXPECT_EQ(db.count("player_maps"), maps);
  EXPECT_EQ(db.count("name_uses"), uses);
  EXPECT_EQ(db.count("player_weapons"), weapons);
  EXPECT_EQ(db.count("rivals"), rivals);
  EXPECT_EQ(db.count("rival_weapons"), rival_weapons);
  EXPECT_EQ(db.count("player_roles"), roles);
  EXPECT_EQ(db.count("teamkills"), kills);
  // Makes sure the samples contain teamkills at all; otherwise the comparison above could pass as
  // 0 = 0.
  EXPECT_GT(kills, 0);
  EXPECT_EQ(db.count("weapons"), list_length(stats->weapons));
  EXPECT_EQ(db.count("maps"), list_length(stats->maps));
  EXPECT_EQ(db.count("roles"), list_length(stats->parse_data->roles));
  EXPECT_EQ(db.count("weapon_awards"), 2);
  EXPECT_EQ(db.count("player_weapon_kills"), weapons);

  // The leaderboard lists the ranked players in the reports' order.
  auto board = db.rows("SELECT rank, sequence FROM leaderboard");
  ASSERT_EQ(board.size(), ranking.ranked.size());
  for (size_t i = 0; i < board.size(); i++) {
    // Ranks start at 1 and have no gaps, so row 0 holds rank 1. The query has no ORDER BY: the
    // order checked is the one leaderboard itself delivers.
    EXPECT_EQ(board[i][0].integer, static_cast<gint64>(i) + 1);
    EXPECT_EQ(board[i][1].integer, ranking.ranked[i]->sequence) << "rank " << i + 1;
  }
  // The award holder is the holder's sequence.
  auto *rocket = static_cast<WeaponAward *>(g_hash_table_lookup(plugins.config.weapon_awards,
                                                                "rocket"));
  ASSERT_NE(rocket->holder, nullptr);
  auto award = db.rows("SELECT holder, best_kills FROM weapon_awards WHERE weapon = 'rocket'");
  ASSERT_EQ(award.size(), 1u);
  EXPECT_EQ(award[0][0].integer, rocket->holder->sequence);
  EXPECT_EQ(award[0][1].integer, rocket->best_kills);
  db.expect_valid_text();

  // Comes last because `ranking` and the award's holder point to players inside this tree.
  plugins.free(stats);
}

class SqliteHostileNames : public engine_test::EngineRun {};

// Names, weapons, maps and roles as raw log bytes: text becomes valid
// UTF-8 with one U+FFFD per stray byte, the key bytes stay exact, and
// quotes or SQL in a name are only data.
TEST_F(SqliteHostileNames, TextIsValidAndKeysKeepTheirBytes) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string raw;
    std::string text;
  };
  // Two bytes of a three-byte character give two U+FFFD, the overlong C0 AF gives two and the
  // surrogate ED A0 80 gives three. Escape and DEL are valid UTF-8 and stay. The literal before
  // "bad" is split because b, a and d are hex digits and would be read into the escape.
  const Case names[] = {
      {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},
      {"\xFF\xFE" "bad", fffd + fffd + "bad"},
      {"cut\xE2\x82", "cut" + fffd + fffd},
      {"long\xC0\xAF", "long" + fffd + fffd},
      {"sur\xED\xA0\x80", "sur" + fffd + fffd + fffd},
      {"x'); DROP TABLE players; --", "x'); DROP TABLE players; --"},
      {"\x1B[31mred\x7F", "\x1B[31mred\x7F"},
  };
  const Case weapon = {"ro\xE9ket", "ro" + fffd + "ket"};
  const Case map = {"de_\xE9t\xE9", "de_" + fffd + "t" + fffd};
  const Case role = {"m\xC3\xA9" "dic\xF5", "m\xC3\xA9" "dic" + fffd};
  std::vector<Timed> lines = {{1, "Started map \"" + map.raw + "\" (CRC \"1\")"}};
  int t = 2;
  for (const Case &c : names) {
    // Each name takes the role once and kills Bob once, hence one kill per player below. Bob never
    // takes a role.
    lines.push_back({t++, "\"" + c.raw + "<Red>\" changed role to \"" + role.raw + "\""});
    lines.push_back({t++, "\"" + c.raw + "<Red>\" killed \"Bob<Blue>\" with \"" + weapon.raw +
                              "\""});
  }
  add_log("L0001.log", lines);
  ASSERT_NE(generate(), nullptr);
  TempDir out;
  Reader db(export_tree(out, stats, &plugins.config));

  // Seven names and Bob make eight players; the count also shows that the name with DROP TABLE did
  // no more than become a row.
  EXPECT_EQ(db.count("players"), static_cast<gint64>(std::size(names)) + 1);
  for (const Case &c : names) {
    auto r = db.rows("SELECT name, kills FROM players WHERE name_bytes = ?", &c.raw);
    ASSERT_EQ(r.size(), 1u) << testing::PrintToString(c.raw);
    EXPECT_EQ(r[0][0].type, SQLITE_TEXT);
    EXPECT_EQ(r[0][0].bytes, c.text) << testing::PrintToString(c.raw);
    EXPECT_EQ(r[0][1].integer, 1);
    auto w = db.rows("SELECT w.weapon, w.name_bytes FROM player_weapons AS w JOIN players AS p "
                     "ON p.sequence = w.player WHERE p.name_bytes = ?",
                     &c.raw);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0][0].bytes, weapon.text);
    EXPECT_EQ(w[0][1].type, SQLITE_BLOB);
    EXPECT_EQ(w[0][1].bytes, weapon.raw);
  }
  // All seven players share one weapon, one map and one role, so each table must hold a single row
  // however often the bytes occurred.
  for (const auto &check : {std::make_pair("weapons", weapon), std::make_pair("maps", map),
                            std::make_pair("roles", role)}) {
    auto r = db.rows(std::string("SELECT name, name_bytes FROM ") + check.first);
    ASSERT_EQ(r.size(), 1u) << check.first;
    EXPECT_EQ(r[0][0].bytes, check.second.text) << check.first;
    EXPECT_EQ(r[0][1].bytes, check.second.raw) << check.first;
  }
  auto roles = db.rows("SELECT role, name_bytes FROM player_roles");
  EXPECT_EQ(roles.size(), std::size(names));
  for (const auto &r : roles) {
    EXPECT_EQ(r[0].bytes, role.text);
    EXPECT_EQ(r[1].bytes, role.raw);
  }
  // DISTINCT folds the seven equal roles into one row, and the condition drops Bob, whose role is
  // NULL.
  auto current = db.rows("SELECT DISTINCT current_role FROM players WHERE current_role "
                         "IS NOT NULL");
  ASSERT_EQ(current.size(), 1u);
  EXPECT_EQ(current[0][0].bytes, role.text);
  db.expect_valid_text();
}

TEST(SqliteReport, MissingValuesAreNullAndNumbersKeepTheirValue) {
  GameStats *stats = tree_fixture::new_game();
  PlayerStats *alice = tree_fixture::add_player(stats, "Alice", "1");
  PlayerStats *bob = tree_fixture::add_player(stats, "Bob", "2");
  PlayerStats *carl = tree_fixture::add_player(stats, "Carl", "3");
  // SQLite has no NaN and stores NULL in its place, while infinity is kept as a REAL.
  alice->skill = std::numeric_limits<double>::quiet_NaN();
  alice->weighted_skill = std::numeric_limits<double>::infinity();
  bob->skill = -0.0;
  // The smallest positive double; any detour through rounded decimal text could turn it into 0.
  bob->kill_ratio = 5e-324;
  // This is 2^32 - 1, which would read back as -1 if it passed through a signed 32-bit integer.
  carl->kills = 4294967295u;  // unsigned fields keep their full range
  carl->skill = 1000.0;
  PlayerDetail *carl_detail = carl->detail;
  // Taken away to test a player without details; `carl_detail` keeps the pointer so that it can be
  // put back before the tree is freed.
  carl->detail = nullptr;
  tree_fixture::add_rival(bob, alice)->kills = 3;
  tree_fixture::add_teamkill(stats, bob, alice, 7, nullptr, "knife", nullptr);
  MapStats *map = tree_fixture::add_map(stats, "de_x");
  g_free(map->tally);
  map->tally = nullptr;
  // No room is left for a terminating NUL, so the writer has to stop at the size of the array.
  std::memcpy(stats->parse_data->team_name, "ABCDEFGH", 8);  // fills all 8 bytes
  HostConfig config{};

  // One buffer for every file name, as the engine has it.
  char path[16] = "logs/a.log";
  brindle::SkillChangeRow kill;
  kill.player = bob->sequence, kill.file = path, kill.line = 12, kill.has_time = true;
  kill.time = 1700000000, kill.code = 19, kill.role = "actor";
  // A third has no exact binary form, so the bit comparison below would notice a rounded value.
  kill.skill_before = 1000.0, kill.skill_after = 1000.0 + 1.0 / 3;
  brindle::SkillChangeRow penalty = kill;
  // `time` keeps the value copied from `kill`; the NULL expected below must therefore come from
  // has_time, not from a zero time.
  penalty.file = nullptr, penalty.has_time = false, penalty.code = 45;
  std::vector<brindle::SkillChangeRow> changes = {kill, penalty, kill};

  TempDir dir;
  std::string error;
  brindle::SqliteReport report;
  ASSERT_TRUE(report.begin(dir.path + "/stats.db", true, &error)) << error;
  for (const brindle::SkillChangeRow &change : changes) {
    report.add_skill_change(change);
    // Index 5 is the letter after "logs/". The change just added must keep logs/a.log although its
    // buffer now differs, and the third change, with the same pointer, must yield logs/b.log.
    // Keeping or comparing the pointer instead of the text would fail here.
    path[5] = 'b';  // the next change comes from logs/b.log
  }
  brindle::SqliteRunInfo info;
  info.files_read = 7, info.files_skipped = 1, info.generated_at = 1798000000;
  ASSERT_TRUE(report.finish(stats, &config, info, &error)) << error;
  Reader db(dir.path + "/stats.db");
  // The checks by index rely on sequence order being the order of adding: Alice, Bob, Carl.
  auto skill = db.rows("SELECT skill, weighted_skill, kill_ratio FROM players ORDER BY sequence");
  ASSERT_EQ(skill.size(), 3u);
  EXPECT_EQ(skill[0][0].type, SQLITE_NULL);  // NaN
  EXPECT_EQ(skill[0][1].real, std::numeric_limits<double>::infinity());
  // A zero of either sign reads back as 0.0.
  EXPECT_EQ(skill[1][0].type, SQLITE_FLOAT);
  EXPECT_EQ(skill[1][0].real, 0.0);
  EXPECT_TRUE(same_bits(skill[1][2].real, 5e-324));
  auto carl_row = db.rows("SELECT kills, current_role, score, last_activity, teamkill_ratio "
                          "FROM players WHERE sequence = " + std::to_string(carl->sequence));
  ASSERT_EQ(carl_row.size(), 1u);
  EXPECT_EQ(carl_row[0][0].integer, 4294967295);
  // These four columns are NULL because Carl has no detail, while his kills, held in PlayerStats
  // itself, are still written.
  for (size_t i = 1; i < 5; i++) EXPECT_EQ(carl_row[0][i].type, SQLITE_NULL) << i;
  // Skill NaN ranks last, as in the reports.
  auto board = db.rows("SELECT sequence FROM leaderboard");
  ASSERT_EQ(board.size(), 3u);
  // Carl leads with 1000.0, Bob follows with zero, and Alice comes last.
  EXPECT_EQ(board[0][0].integer, carl->sequence);
  EXPECT_EQ(board[2][0].integer, alice->sequence);

  auto tk = db.rows("SELECT player, time, victim, map, weapon, role FROM teamkills");
  ASSERT_EQ(tk.size(), 1u);
  EXPECT_EQ(tk[0][0].integer, bob->sequence);
  EXPECT_EQ(tk[0][2].integer, alice->sequence);
  EXPECT_EQ(tk[0][3].type, SQLITE_NULL);
  EXPECT_EQ(tk[0][4].bytes, "knife");
  EXPECT_EQ(tk[0][5].type, SQLITE_NULL);
  auto maps = db.rows("SELECT tally_trio_a_count, tally_score FROM maps");
  ASSERT_EQ(maps.size(), 1u);
  EXPECT_EQ(maps[0][0].type, SQLITE_NULL);
  EXPECT_EQ(maps[0][1].type, SQLITE_NULL);
  auto run = db.rows("SELECT team_name, current_map, last_file, files_read, files_skipped, "
                     "generated_at FROM run");
  ASSERT_EQ(run.size(), 1u);
  EXPECT_EQ(run[0][0].bytes, "ABCDEFGH");
  EXPECT_EQ(run[0][1].type, SQLITE_NULL);
  EXPECT_EQ(run[0][2].type, SQLITE_NULL);
  EXPECT_EQ(run[0][3].integer, 7);
  EXPECT_EQ(run[0][4].integer, 1);
  EXPECT_EQ(run[0][5].integer, 1798000000);
  // The zeroed config has no award table, which leaves weapon_awards present but empty.
  EXPECT_EQ(db.count("weapon_awards"), 0);

  auto ledger = db.rows("SELECT player, seq, file, line, time, code, event, role, "
                        "skill_after FROM skill_changes ORDER BY seq");
  ASSERT_EQ(ledger.size(), 3u);
  EXPECT_EQ(ledger[0][1].integer, 1);
  EXPECT_EQ(ledger[0][2].bytes, "logs/a.log");
  EXPECT_EQ(ledger[0][4].integer, 1700000000);
  // The event column is the name for the code: 19 gives EVENT_KILL here and 45 gives
  // EVENT_PENALTY_A in the second row.
  EXPECT_EQ(ledger[0][6].bytes, "EVENT_KILL");
  EXPECT_EQ(ledger[0][7].bytes, "actor");
  EXPECT_TRUE(same_bits(ledger[0][8].real, 1000.0 + 1.0 / 3));
  EXPECT_EQ(ledger[1][1].integer, 2);
  EXPECT_EQ(ledger[1][2].type, SQLITE_NULL);
  EXPECT_EQ(ledger[1][4].type, SQLITE_NULL);
  EXPECT_EQ(ledger[1][6].bytes, "EVENT_PENALTY_A");
  EXPECT_EQ(ledger[2][1].integer, 3);
  EXPECT_EQ(ledger[2][2].bytes, "logs/b.log");

  // Put back before free_game, so that the detail is freed along with the rest of the tree.
  carl->detail = carl_detail;
  tree_fixture::free_game(stats);
}

TEST(SqliteReport, FailedWriteLeavesTheTargetAndNoTemporaryFile) {
  GameStats *stats = tree_fixture::new_game();
  tree_fixture::add_player(stats, "Alice");
  HostConfig config{};
  TempDir dir;
  brindle::SqliteRunInfo run;
  std::string error;
  // A folder in the target's place: the rename fails after the writing.
  std::string folder = dir.path + "/stats.db";
  ASSERT_EQ(g_mkdir(folder.c_str(), 0700), 0);
  EXPECT_FALSE(brindle::write_sqlite_report(stats, &config, run, folder, &error));
  // rfind with position 0 tests for a prefix. The rest of the message is the system's own reason
  // and is left open.
  EXPECT_EQ(error.rfind("cannot write the database " + folder + ": cannot rename it into place: ",
                        0),
            0u)
      << error;
  EXPECT_TRUE(g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR));
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{"stats.db"});

  // A report given up before it is finished leaves nothing behind.
  {
    brindle::SqliteReport abandoned;
    ASSERT_TRUE(abandoned.begin(dir.path + "/other.db", true, &error)) << error;
    // The folder from above and the temporary file; other.db itself does not exist before
    // finish(). The end of this block runs the destructor, which has to remove the temporary file.
    EXPECT_EQ(entries(dir.path).size(), 2u);
  }
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{"stats.db"});

  std::string missing = dir.path + "/missing/stats.db";
  // Here the failure comes at the start, in creating the temporary file, so the message differs
  // from that of the failed rename.
  EXPECT_FALSE(brindle::write_sqlite_report(stats, &config, run, missing, &error));
  EXPECT_EQ(error, "cannot write the database: cannot create a file beside " + missing +
                       ": No such file or directory");
  tree_fixture::free_game(stats);
}

}  // namespace
