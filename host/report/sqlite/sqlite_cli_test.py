#!/usr/bin/env python3
"""brindle --format sqlite end to end: the database of the sample logs read
back with Python's sqlite3 module and compared with the JSON report of the
same run, replacing a file, failing to write one, the ledger, and the schema
doc/sqlite.md documents.

Usage: sqlite_cli_test.py BRINDLE SOURCE_DIR  (runs in SOURCE_DIR)"""
import json
import os
import re
import resource
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import unittest

BRINDLE = ""
SAMPLES = "samples/brindle.ini"
TABLES = ["brindle_schema", "run", "players", "player_maps", "name_uses", "player_weapons",
          "rivals", "rival_weapons", "player_roles", "teamkills", "weapons", "maps", "roles",
          "weapon_awards"]


def brindle(*args, limit_file_size=None):
    def limit():
        # Writes past the limit fail with EFBIG instead of ending the program.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit_file_size, limit_file_size))
    return subprocess.run([BRINDLE, *args], capture_output=True,
                          preexec_fn=limit if limit_file_size else None)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def bits(value):
    return None if value is None else struct.pack("<d", value)


def same(a, b):
    """Equal values; floats equal in every bit."""
    if isinstance(a, float) or isinstance(b, float):
        return bits(a) == bits(b)
    return a == b


def connect(path):
    db = sqlite3.connect("file:" + path + "?mode=ro", uri=True)
    db.row_factory = sqlite3.Row
    return db


def rows(db, table):
    return [dict(row) for row in db.execute(f"SELECT * FROM {table} ORDER BY rowid")]


def scalars(record, rename=None):
    """The members of a JSON record that are no arrays or objects."""
    rename = rename or {}
    return {rename.get(k, k): v for k, v in record.items() if not isinstance(v, (list, dict))}


def tally(record):
    t = record.get("tally")
    return {"tally_trio_a_count": t and t["trio_a_count"], "tally_score": t and t["score"]}


def expected_tables(tree, identity_mode):
    """The rows each table should hold, built from the JSON report."""
    key = "id" if identity_mode == 1 else "name"
    sequence = {p[key]: p["sequence"] for p in tree["players"]}
    seq = lambda k: None if k is None else sequence[k]
    t = {name: [] for name in TABLES}
    for p in tree["players"]:
        owner = {"player": p["sequence"]}
        row = scalars(p)
        if p["detail"] is not None:
            row.update(scalars(p["detail"]))
        t["players"].append(row)
        for m in p["maps"]:
            t["player_maps"].append({**owner, **scalars(m), **tally(m)})
        t["name_uses"] += [{**owner, **scalars(u)} for u in p["name_uses"]]
        t["player_weapons"] += [{**owner, **scalars(w)} for w in p["weapons"]]
        for r in p["rivals"]:
            opponent = {"opponent": seq(r["opponent"])}
            t["rivals"].append({**owner, **scalars(r), **opponent})
            t["rival_weapons"] += [{**owner, **opponent, "weapon": w["name"], "count": w["count"]}
                                   for w in r["weapons"]]
        if p["detail"] is not None:
            t["player_roles"] += [{**owner, **scalars(r)} for r in p["detail"]["roles"]]
            t["teamkills"] += [{**owner, **scalars(k), "victim": seq(k["victim"])}
                               for k in p["detail"]["teamkill_log"]]
    # The players' rowid is their sequence.
    t["players"].sort(key=lambda p: p["sequence"])
    t["weapons"] = [{"name": w["name"], "kills": w["count"]} for w in tree["weapons"]]
    t["maps"] = [{**scalars(m), **tally(m)} for m in tree["maps"]]
    t["roles"] = [scalars(r) for r in tree["parse_data"]["roles"]]
    t["weapon_awards"] = [{**scalars(a), "holder": seq(a["holder"])}
                          for a in tree["weapon_awards"]]
    data = tree["parse_data"]
    t["run"] = [{"total_bytes": tree["total_bytes"], "line_number": tree["line_number"],
                 "last_file": tree["file_path"], "file_size": tree["file_size"],
                 "current_map": tree["current_map"], "team_name": data["team_name"],
                 "team_time": data["team_time"], "team_amount": data["team_amount"],
                 "round_time": data["round_time"], "identity_mode": identity_mode}]
    t["brindle_schema"] = [{"version": 2}]
    return t


class SqliteExport(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "stats.db")

    def tearDown(self):
        self.dir.cleanup()

    def export(self, *args, path=None):
        r = brindle("-f", "sqlite", "-o", path or self.path, *args)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual((r.stdout, r.stderr), (b"", b""))
        return connect(path or self.path)

    def test_every_table_holds_the_json_reports_records(self):
        for mode in (0, 1):
            with self.subTest(identity_mode=mode):
                ini = os.path.join(self.dir.name, "mode.ini")
                with open(ini, "w") as f:
                    f.write(read(SAMPLES).replace("identity_mode = 0",
                                                         f"identity_mode = {mode}"))
                report = brindle("-c", ini, "-f", "json")
                self.assertEqual(report.returncode, 0, report.stderr)
                expected = expected_tables(json.loads(report.stdout), mode)
                # Mode 1 without platform_ids is warned of: all are one player.
                db = self.export("-c", ini, *(["-q"] if mode == 1 else []))
                self.assertEqual({r[0] for r in db.execute(
                    "SELECT name FROM sqlite_master WHERE type = 'table'")}, set(TABLES))
                for table in TABLES:
                    got = rows(db, table)
                    self.assertEqual(len(got), len(expected[table]), table)
                    for i, (want, row) in enumerate(zip(expected[table], got)):
                        for column, value in want.items():
                            self.assertTrue(same(row[column], value),
                                            f"{table}[{i}].{column}: {row[column]!r} != {value!r}")
                    # Each key's bytes are exactly the text's (the samples are UTF-8).
                    for row in got:
                        for column, value in row.items():
                            if column in ("name_bytes", "id_bytes"):
                                text = row["id" if column == "id_bytes" else
                                           next(c for c in ("name", "map", "weapon", "role")
                                                if c in row)]
                                self.assertEqual(value, text.encode(), table)
                run = rows(db, "run")[0]
                self.assertEqual((run["log_dir"], run["files_read"], run["files_skipped"]),
                                 ("samples/logs", 6, 0))
                self.assertGreaterEqual(run["elapsed_seconds"], 0.0)
                self.assertEqual(db.execute("PRAGMA user_version").fetchone()[0], 2)
                db.close()

    def test_views_and_indexes(self):
        db = self.export("-c", SAMPLES)
        board = [dict(r) for r in db.execute("SELECT * FROM leaderboard")]
        players = rows(db, "players")
        self.assertEqual([r["rank"] for r in board], list(range(1, len(players))))
        self.assertNotIn("Cheater", [r["name"] for r in board])
        banned = [p["name"] for p in players if p["banned"]]
        self.assertEqual(banned, ["Cheater"])
        skills = [r["skill"] for r in board]
        self.assertEqual(skills, sorted(skills, reverse=True))
        weapon_kills = db.execute("SELECT sum(kills), count(*) FROM player_weapon_kills").fetchone()
        self.assertEqual(tuple(weapon_kills),
                         tuple(db.execute("SELECT sum(kills), count(*) FROM player_weapons")
                               .fetchone()))
        top = db.execute("SELECT name, weapon, kills FROM player_weapon_kills LIMIT 1").fetchone()
        self.assertEqual(top["kills"], db.execute("SELECT max(kills) FROM player_weapons")
                         .fetchone()[0])
        # Every column that names a player is the first column of an index.
        indexed = set()
        for (table,) in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'"):
            for index in db.execute(f"PRAGMA index_list({table})"):
                first = db.execute(f"PRAGMA index_info({index['name']})").fetchone()
                indexed.add((table, first["name"]))
            for column in db.execute(f"PRAGMA table_info({table})"):
                if column["name"] in ("player", "opponent", "victim", "holder"):
                    self.assertIn((table, column["name"]), indexed)

    def test_bots_and_provisional_players_are_marked_and_not_ranked(self):
        ini = os.path.join(self.dir.name, "ranks.ini")
        with open(ini, "w") as f:
            f.write(read("samples/real.ini") + "\n[report]\nrank_min_kills = 20\n")
        db = self.export("-c", ini)
        players = rows(db, "players")
        marked = {(p["name"], p["banned"], p["bot"], p["provisional"]) for p in players
                  if p["banned"] or p["bot"] or p["provisional"]}
        # The bots' id is BOT; Guest_ has 8 kills; the banned Cheater (14)
        # and the bots (0) are not provisional.
        self.assertEqual(marked, {("Cheater", 1, 0, 0), ("Bot_Alpha", 0, 1, 0),
                                  ("Bot_Bravo", 0, 1, 0), ("Guest_", 0, 0, 1)})
        for p in players:
            self.assertEqual(p["rank"] is None, bool(p["banned"] or p["bot"] or p["provisional"]),
                             p["name"])
        board = [dict(r) for r in db.execute("SELECT * FROM leaderboard")]
        self.assertEqual([r["rank"] for r in board], list(range(1, len(players) - 3)))
        self.assertTrue(all(r["kills"] >= 20 for r in board))

    def test_second_export_replaces_the_file_whole(self):
        db = self.export("-c", SAMPLES)
        old = db.execute("SELECT banned FROM players WHERE name = 'Cheater'").fetchone()[0]
        unbanned = os.path.join(self.dir.name, "unbanned.ini")
        with open(unbanned, "w") as f:
            f.write("[brindle]\nlog_dir = samples/logs\n")
        again = self.export("-c", unbanned)
        self.assertEqual(again.execute("SELECT banned FROM players WHERE name = 'Cheater'")
                         .fetchone()[0], 0)
        self.assertEqual(again.execute("SELECT count(*) FROM weapon_awards").fetchone()[0], 0)
        self.assertEqual(again.execute("PRAGMA integrity_check").fetchone()[0], "ok")
        # A reader of the old file keeps reading the old database.
        self.assertEqual(old, 1)
        self.assertEqual(db.execute("SELECT banned FROM players WHERE name = 'Cheater'")
                         .fetchone()[0], 1)
        self.assertEqual(os.listdir(self.dir.name).count("stats.db"), 1)
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["stats.db", "unbanned.ini"])

    def test_unwritable_target_is_exit_one_and_leaves_the_old_file(self):
        with open(self.path, "wb") as f:
            f.write(b"old database" * 10000)
        with open(self.path, "rb") as f:
            before = f.read()
        # The temporary file cannot grow past 64 KiB.
        r = brindle("-c", SAMPLES, "-f", "sqlite", "-o", self.path, limit_file_size=65536)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertTrue(r.stderr.startswith(
            b"brindle: cannot write the database " + self.path.encode() + b": "), r.stderr)
        with open(self.path, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(os.listdir(self.dir.name), ["stats.db"])

        folder = os.path.join(self.dir.name, "folder.db")
        os.mkdir(folder)
        missing = os.path.join(self.dir.name, "missing", "stats.db")
        for target, message in ((folder, b": cannot rename it into place: "),
                                (missing, b"cannot create a file beside ")):
            r = brindle("-c", SAMPLES, "-f", "sqlite", "-o", target)
            self.assertEqual(r.returncode, 1, r.stderr)
            self.assertIn(message, r.stderr)
            self.assertEqual(sorted(os.listdir(self.dir.name)), ["folder.db", "stats.db"])
        self.assertEqual(os.listdir(folder), [])

    def test_hostile_bytes_become_valid_text_and_stay_exact_as_keys(self):
        logs = os.path.join(self.dir.name.encode(), b"logs\xff")
        os.mkdir(logs)
        name = b"x\xe9'); DROP TABLE players; --"
        prefix = b"L 11/03/2025 - 19:30:0"
        with open(os.path.join(logs, b"L0001.log"), "wb") as f:
            f.write(prefix + b"0: Log file started (file \"a\") (game \"brindle\")\n")
            f.write(prefix + b'1: "' + name + b'<Red>" killed "Bob<Blue>" with "ro\xffcket"\n')
        ini = os.path.join(self.dir.name, "any_age.ini")
        with open(ini, "w") as f:
            f.write("[brindle]\nmax_log_age_months = 11\n")
        r = brindle("-c", ini, "-f", "sqlite", "-o", self.path, logs)
        self.assertEqual(r.returncode, 0, r.stderr)
        db = sqlite3.connect(self.path)
        db.text_factory = bytes
        for (table,) in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'"):
            for column in db.execute(f"PRAGMA table_info({table.decode()})"):
                for (value,) in db.execute(f"SELECT {column[1].decode()} FROM {table.decode()} "
                                           f"WHERE typeof({column[1].decode()}) = 'text'"):
                    value.decode("utf-8")  # strict: raises on an invalid byte
        fffd = "\ufffd".encode()
        log_dir, last_file = db.execute("SELECT log_dir, last_file FROM run").fetchone()
        self.assertEqual(log_dir, logs.replace(b"\xff", fffd))
        self.assertEqual(last_file[:len(log_dir)], log_dir)
        self.assertTrue(last_file.endswith(b"L0001.log"), last_file)
        self.assertEqual(db.execute("SELECT name, kills FROM players WHERE name_bytes = ?",
                                    (name,)).fetchone(), (name.replace(b"\xe9", fffd), 1))
        self.assertEqual(db.execute("SELECT name, name_bytes FROM weapons").fetchall(),
                         [(b"ro" + fffd + b"cket", b"ro\xffcket")])

    def test_sqlite_without_output_is_a_usage_error(self):
        for args in (["-f", "sqlite"], ["--format", "sqlite", "--ledger", "samples/logs"]):
            r = brindle("-c", SAMPLES, *args)
            self.assertEqual(r.returncode, 2)
            self.assertEqual(r.stdout, b"")
            self.assertEqual(r.stderr, b"brindle: --format sqlite writes a database file: "
                                       b"name it with -o FILE (see brindle --help)\n")

    def test_ledger_ends_at_every_players_skill(self):
        plain = self.export("-c", SAMPLES)
        self.assertIsNone(plain.execute("SELECT name FROM sqlite_master "
                                        "WHERE name = 'skill_changes'").fetchone())
        db = self.export("-c", SAMPLES, "--ledger", path=self.path + ".ledger")
        changes = rows(db, "skill_changes")
        self.assertGreater(len(changes), 1000)
        self.assertEqual([c["seq"] for c in changes], list(range(1, len(changes) + 1)))
        last = {}
        for c in changes:
            self.assertIn(c["role"], ("actor", "second", "third"))
            self.assertTrue(c["event"].startswith("EVENT_"), c)
            self.assertTrue(c["file"].startswith("samples/logs/L110"), c)
            # Each change starts where the player's previous one ended.
            if c["player"] in last:
                self.assertTrue(same(c["skill_before"], last[c["player"]]["skill_after"]), c)
            last[c["player"]] = c
        for p in rows(db, "players"):
            if p["sequence"] in last:
                self.assertTrue(same(p["skill"], last[p["sequence"]]["skill_after"]), p["name"])
                self.assertTrue(same(p["weighted_skill"],
                                     last[p["sequence"]]["weighted_skill_after"]), p["name"])
        # Everything else is the plain export's.
        for table in TABLES:
            if table in ("run",):
                continue
            self.assertEqual(rows(db, table), rows(plain, table), table)

    def test_views_show_the_reports_names(self):
        # Keyed by id, this player last called itself "Nadia_" but mostly
        # "Nadia": the leaderboard shows the name every report shows.
        db = self.export("-c", "samples/real.ini")
        (name,) = db.execute("SELECT l.name FROM leaderboard l JOIN players p "
                             "ON p.sequence = l.sequence WHERE p.id = 'STEAM_0:1:4777363'").fetchone()
        self.assertEqual(name, "Nadia")
        names = {n for (n,) in db.execute("SELECT DISTINCT name FROM player_weapon_kills")}
        self.assertIn("Nadia", names)
        self.assertNotIn("Nadia_", names)

    def test_sqlite_page_documents_every_column(self):
        db = self.export("-c", SAMPLES, "--ledger")
        section = read("doc/sqlite.md")
        documented = {}
        # A table is an indented "name(column TYPE, ...)", wrapped over lines.
        for name, columns in re.findall(r"^    (\w+)\(([^)]*)\)$", section, re.M):
            documented[name] = [tuple(c.split()) for c in columns.split(",")]
        actual = {}
        for (name,) in db.execute("SELECT name FROM sqlite_master "
                                  "WHERE type IN ('table', 'view')"):
            # A view's column made by an expression has no type.
            actual[name] = [(c["name"], c["type"]) if c["type"] else (c["name"],)
                            for c in db.execute(f"PRAGMA table_info({name})")]
        self.assertEqual(documented, actual)


if __name__ == "__main__":
    BRINDLE = sys.argv[1]
    os.chdir(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
