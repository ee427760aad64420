#!/usr/bin/env python3
"""brindle matches end to end: every match equals a fresh process's run of
the JSON report over a folder holding just that file; skill_before and
skill_after agree with brindle explain; the list, the scoreboard and the
database hold the same matches.

    matches_cli_test.py BRINDLE SOURCE_DIR
"""
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

BRINDLE = None
SOURCE = None


def run(*args, check=True):
    done = subprocess.run([BRINDLE, *args], cwd=SOURCE, capture_output=True)
    if check and done.returncode != 0:
        raise AssertionError("brindle %s: exit %d: %s" % (" ".join(args), done.returncode,
                                                         done.stderr.decode(errors="replace")))
    return done


def json_of(*args):
    return json.loads(run(*args).stdout)


def without_rating_around(player):
    return {k: v for k, v in player.items() if k not in ("skill_before", "skill_after")}


# (configuration, folder): the samples and their real-server form.
SETS = [("samples/brindle.ini", "samples/logs"), ("samples/real.ini", "samples/real-logs")]

START = "L 11/03/2025 - 19:30:00: Log file started (file \"a\") (game \"brindle\")\n"


class FreshRuns(unittest.TestCase):
    def assert_matches_are_fresh_runs(self, config, folder):
        matches = json_of("-c", config, "--format", "json", "matches", folder)["matches"]
        names = sorted(n for n in os.listdir(os.path.join(SOURCE, folder)) if not n.startswith("."))
        self.assertEqual([m["file"] for m in matches], names)
        for match in matches:
            with tempfile.TemporaryDirectory() as alone:
                shutil.copy(os.path.join(SOURCE, folder, match["file"]), alone)
                fresh = json_of("-c", config, "--format", "json", alone)
            self.assertEqual([without_rating_around(p) for p in match["players"]],
                             fresh["players"], match["file"])
            self.assertEqual(match["maps"], [m["name"] for m in reversed(fresh["maps"])])
            self.assertLessEqual(match["first_time"], match["last_time"])
        return matches

    def test_every_match_is_a_fresh_single_file_run(self):
        for config, folder in SETS:
            with self.subTest(folder=folder):
                self.assert_matches_are_fresh_runs(config, folder)

    def test_a_match_does_not_inherit_the_time_of_an_earlier_run(self):
        # B's first line is accepted but converts no time (it is not read as
        # the log's start), and its penalty takes the last converted time:
        # none in a fresh process, A's last line in a process that ran A.
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "A.log"), "w") as f:
                f.write(START)
                f.write("L 11/03/2025 - 21:00:00: \"P<1><Red>\" committed suicide with \"world\"\n")
            with open(os.path.join(folder, "B.log"), "w") as f:
                f.write("L 11/03/2025 - 19:30:00: \"a<1><>\" started (x)\n")
                f.write("L 11/03/2025 - 19:30:05: \"P<1><Red>\" exxxxxxxxxxh x\n")
            config = os.path.join(SOURCE, "samples/brindle.ini")
            matches = json_of("-c", config, "--format", "json", "matches", folder)["matches"]
            self.assertEqual([m["file"] for m in matches], ["A.log", "B.log"])
            with tempfile.TemporaryDirectory() as alone:
                shutil.copy(os.path.join(folder, "B.log"), alone)
                fresh = json_of("-c", config, "--format", "json", alone)
            b = [without_rating_around(p) for p in matches[1]["players"]]
            self.assertEqual(b, fresh["players"])
            self.assertEqual(fresh["players"][0]["detail"]["penalty_a_count"], 1)

    def test_rating_around_each_match_agrees_with_explain(self):
        for config, folder in SETS:
            matches = json_of("-c", config, "--format", "json", "matches", folder)["matches"]
            key = "id" if "real" in config else "name"
            players = sorted({p[key] for m in matches for p in m["players"]})[:5]
            for player in players:
                changes = json_of("-c", config, "--format", "json", "explain", player, folder)["changes"]
                by_file = {}
                for c in changes:
                    by_file.setdefault(c["file"], []).append(c)
                for match in matches:
                    entry = [p for p in match["players"] if p[key] == player]
                    if not entry:
                        self.assertNotIn(match["file"], by_file)
                        continue
                    seen = by_file.get(match["file"])
                    with self.subTest(player=player, file=match["file"]):
                        if seen is None:
                            self.assertIsNone(entry[0]["skill_before"])
                            self.assertIsNone(entry[0]["skill_after"])
                        else:
                            self.assertEqual(entry[0]["skill_before"], seen[0]["skill"][0])
                            self.assertEqual(entry[0]["skill_after"], seen[-1]["skill"][1])


class Outputs(unittest.TestCase):
    def test_list_is_newest_first_and_top_limits_it(self):
        matches = json_of("-c", "samples/brindle.ini", "--format", "json", "matches")["matches"]
        text = run("-c", "samples/brindle.ini", "matches").stdout.decode()
        rows = [line for line in text.splitlines() if line.endswith(".log")]
        newest = sorted(matches, key=lambda m: -m["first_time"])
        self.assertEqual([r.split()[-1] for r in rows], [m["file"] for m in newest])
        top = run("-c", "samples/brindle.ini", "--top", "2", "matches").stdout.decode()
        self.assertEqual([l for l in top.splitlines() if l.endswith(".log")], rows[:2])

    def test_scoreboard_of_one_file(self):
        match = json_of("-c", "samples/brindle.ini", "--format", "json", "matches")["matches"][1]
        text = run("-c", "samples/brindle.ini", "matches", match["file"]).stdout.decode()
        self.assertIn("Match " + match["file"], text)
        self.assertIn("Team Blue", text)
        for p in match["players"]:
            self.assertIn(p["name"], text)
        one = json_of("-c", "samples/brindle.ini", "--format", "json", "matches", match["file"])
        self.assertEqual(one["matches"], [match])

    def test_unknown_file_and_unread_file_are_errors(self):
        missing = run("-c", "samples/brindle.ini", "matches", "nope.log", check=False)
        self.assertEqual(missing.returncode, 1)
        self.assertIn(b'no log file "nope.log"', missing.stderr)
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "x.log"), "w") as f:
                f.write("not a log\n")
            unread = run("-c", "samples/brindle.ini", "matches", "x.log", folder, check=False)
            self.assertEqual(unread.returncode, 1)
            self.assertIn(b"is not a match", unread.stderr)
            listed = json_of("-c", "samples/brindle.ini", "--format", "json", "matches", folder)
            self.assertEqual(listed, {"matches": []})

    def test_database_holds_the_matches_beside_the_report(self):
        matches = json_of("-c", "samples/real.ini", "--format", "json", "matches")["matches"]
        with tempfile.TemporaryDirectory() as out:
            path = os.path.join(out, "m.db")
            run("-c", "samples/real.ini", "--format", "sqlite", "-o", path, "matches")
            db = sqlite3.connect(path)
            rows = db.execute("SELECT id, file, first_time, last_time, maps, player_count, kills "
                              "FROM matches ORDER BY id").fetchall()
            self.assertEqual([(r[1], r[2], r[3], json.loads(r[4]), r[5]) for r in rows],
                             [(m["file"], m["first_time"], m["last_time"], m["maps"],
                               len(m["players"])) for m in matches])
            for (match_id, *_), match in zip(rows, matches):
                self.assertEqual(rows[match_id - 1][6], sum(p["kills"] for p in match["players"]))
                got = db.execute("SELECT m.key, m.kills, m.deaths, m.skill, m.skill_before, "
                                 "m.skill_after, p.id FROM match_players AS m LEFT JOIN "
                                 "players AS p ON p.sequence = m.player WHERE m.match = ? "
                                 "ORDER BY m.rowid", (match_id,)).fetchall()
                self.assertEqual(got, [(p["id"], p["kills"], p["deaths"], p["skill"],
                                        p["skill_before"], p["skill_after"], p["id"])
                                       for p in match["players"]])
            self.assertGreater(db.execute("SELECT count(*) FROM players").fetchone()[0], 0)


class SiteCache(unittest.TestCase):
    """A rebuilt site reuses the matches of unchanged files, and a reused
    match is exactly a fresh one."""

    @staticmethod
    def cache(out):
        """The kept results: beside the site, never in it."""
        return os.path.join(os.path.dirname(out), "." + os.path.basename(out) + ".brindle-state",
                            "matches")

    def site(self, logs, out, config="samples/brindle.ini"):
        run("-c", config, "site", out, logs)
        self.assertFalse(os.path.exists(os.path.join(out, ".brindle-matches")))

    def pages(self, out):
        """The match pages and results, the line that says when the site was
        made left out."""
        found = {}
        for label, folder in (("matches", os.path.join(out, "matches")),
                              ("cache", self.cache(out))):
            for name in sorted(os.listdir(folder)):
                with open(os.path.join(folder, name), "rb") as f:
                    found[label + "/" + name] = b"\n".join(
                        l for l in f.read().split(b"\n") if b"Made by brindle" not in l)
        return found

    def mark_results(self, out):
        """Renames Oskar in every kept result, so a page built from a reused
        result shows the mark."""
        folder = self.cache(out)
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(data.replace(b"Oskar", b"Oskaz"))

    def marked(self, out):
        return {name for name, text in self.pages(out).items()
                if name.startswith("matches/") and b"Oskaz" in text}

    @staticmethod
    def match_files(names):
        """Each match's page and the JSON beside it."""
        return {"matches/%s.%s" % (n, kind) for n in names for kind in ("html", "json")}

    def test_only_new_or_changed_files_run_and_reuse_is_exact(self):
        samples = os.path.join(SOURCE, "samples", "logs")
        names = sorted(os.listdir(samples))
        with tempfile.TemporaryDirectory() as work:
            logs = os.path.join(work, "logs")
            os.mkdir(logs)
            for name in names[:-1]:
                shutil.copy2(os.path.join(samples, name), logs)
            out = os.path.join(work, "site")
            self.site(logs, out)
            self.mark_results(out)
            shutil.copy2(os.path.join(samples, names[-1]), logs)
            self.site(logs, out)
            # The old files' matches were reused, the new one was run.
            self.assertEqual(self.marked(out), self.match_files(names[:-1]))

            # A changed file runs again.
            self.mark_results(out)
            os.utime(os.path.join(logs, names[0]), (1, 1))
            self.site(logs, out)
            self.assertEqual(self.marked(out), self.match_files(names[1:]))

            # Another configuration runs every match again.
            self.mark_results(out)
            other = os.path.join(work, "other.ini")
            with open(other, "w") as f:
                f.write("[brindle]\nmax_log_age_months = 11\nmin_rate_seconds = 61\n")
            self.site(logs, out, config=other)
            self.assertEqual(self.marked(out), set())

            # Reused results give exactly the pages of a fresh build.
            self.site(logs, out)
            self.site(logs, out)
            fresh = os.path.join(work, "fresh")
            self.site(logs, fresh)
            self.assertEqual(self.pages(out), self.pages(fresh))
            self.assertEqual(len([p for p in self.pages(fresh) if p.startswith("cache/")]),
                             len(names))


if __name__ == "__main__":
    BRINDLE, SOURCE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
