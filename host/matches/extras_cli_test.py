#!/usr/bin/env python3
"""The scoreboard's extra figures end to end with log_dialect = source: the
JSON report's "extras" are the matches' figures added up, the matches carry
their teams and winner, the database holds the same figures, the text
shows assists and damage; without the dialect none of it appears.

    extras_cli_test.py BRINDLE SOURCE_DIR
"""
import json
import re
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

BRINDLE = None
SOURCE = None

MEMBERS = ["assists", "damage", "damage_taken", "healing", "healing_received", "ubercharges",
           "medic_deaths", "uber_drops", "headshots", "backstabs", "captures", "capture_blocks",
           "dominations", "revenges", "live_seconds"]


def run(*args):
    done = subprocess.run([BRINDLE, *args], cwd=SOURCE, capture_output=True)
    if done.returncode != 0:
        raise AssertionError("brindle %s: exit %d: %s" % (" ".join(args), done.returncode,
                                                         done.stderr.decode(errors="replace")))
    return done


def json_of(*args):
    return json.loads(run(*args).stdout)


class DialectFolder(unittest.TestCase):
    """The bundled folder in the standard format, its excerpt left out: a
    file that starts mid-match is no match yet."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.logs = os.path.join(cls.work.name, "logs")
        os.mkdir(cls.logs)
        for name in ("L1110000.log", "L1110001.log"):
            shutil.copy(os.path.join(SOURCE, "samples/dialect-logs", name), cls.logs)
        cls.config = os.path.join(SOURCE, "samples/dialect.ini")
        cls.report = json_of("-c", cls.config, "--format", "json", cls.logs)
        cls.matches = json_of("-c", cls.config, "--format", "json", "matches", cls.logs)["matches"]

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_report_extras_are_the_matches_added_up(self):
        extras = self.report["extras"]
        self.assertEqual(list(extras), [p["id"] for p in self.report["players"]])
        summed = {}
        for match in self.matches:
            for p in match["players"]:
                self.assertEqual(list(p["extras"]), MEMBERS)
                into = summed.setdefault(p["id"], dict.fromkeys(MEMBERS, 0))
                for member in MEMBERS:
                    into[member] += p["extras"][member]
        self.assertEqual(extras, summed)
        totals = {m: sum(e[m] for e in extras.values()) for m in MEMBERS}
        # Counted a second way, from the lines by regular expressions.
        lines = []
        for name in sorted(os.listdir(self.logs)):
            with open(os.path.join(self.logs, name), encoding="utf-8") as f:
                lines += f.read().splitlines()
        def count(pattern):
            return sum(len(re.findall(pattern, line)) for line in lines)
        self.assertEqual(totals["assists"],
                         count(r'" triggered "kill assist" against "') + count(r'" assisted killing "'))
        self.assertEqual(totals["captures"],
                         count(r'\(player\d+ "') + count(r'"flagevent" \(event "captured"\)') +
                         count(r'" triggered "Planted_The_Bomb"'))
        self.assertEqual(totals["healing"],
                         sum(int(n) for l in lines
                             for n in re.findall(r'" triggered "healed" against ".*\(healing "(\d+)"\)', l)))
        # Every damage line here names its target, as the statistics count them.
        self.assertEqual(totals["damage"],
                         sum(p["detail"]["damage_given"] for p in self.report["players"]))
        self.assertEqual(totals["damage"], totals["damage_taken"])

    def test_matches_have_teams_and_a_winner(self):
        by_file = {m["file"]: m for m in self.matches}
        blue_red = by_file["L1110001.log"]
        self.assertEqual(blue_red["teams"], [{"name": "Blue", "score": 6, "rounds_won": 4},
                                             {"name": "Red", "score": 5, "rounds_won": 2}])
        self.assertEqual(blue_red["winner"], "Blue")
        bomb = by_file["L1110000.log"]
        self.assertEqual([t["name"] for t in bomb["teams"]], ["CT", "TERRORIST"])
        self.assertEqual(bomb["winner"], "TERRORIST")
        text = run("-c", self.config, "matches", "L1110001.log", self.logs).stdout.decode()
        self.assertIn("Result:   Blue 6 : 5 Red\n", text)
        for head in ("KA/D", "DA/M", "Heals", "Caps"):
            self.assertIn(head, text)

    def test_database_holds_the_same_figures(self):
        with tempfile.TemporaryDirectory() as out:
            path = os.path.join(out, "m.db")
            run("-c", self.config, "--format", "sqlite", "-o", path, "matches", self.logs)
            db = sqlite3.connect(path)
            columns = ["extra_damage_taken" if m == "damage_taken" else m for m in MEMBERS]
            rows = db.execute("SELECT sequence, %s FROM players ORDER BY sequence" %
                              ", ".join(columns)).fetchall()
            want = sorted((p["sequence"], [self.report["extras"][p["id"]][m] for m in MEMBERS])
                          for p in self.report["players"])
            self.assertEqual([(r[0], list(r[1:])) for r in rows], want)
            for match_id, match in enumerate(self.matches, 1):
                got = db.execute("SELECT %s FROM match_players WHERE match = ? ORDER BY rowid" %
                                 ", ".join(MEMBERS), (match_id,)).fetchall()
                self.assertEqual([list(r) for r in got],
                                 [[p["extras"][m] for m in MEMBERS] for p in match["players"]])
                teams = db.execute("SELECT name, score, rounds_won FROM match_teams WHERE "
                                   "match = ? ORDER BY rowid", (match_id,)).fetchall()
                self.assertEqual(teams, [(t["name"], t["score"], t["rounds_won"])
                                         for t in match["teams"]])
                winner = db.execute("SELECT winner FROM matches WHERE id = ?",
                                    (match_id,)).fetchone()[0]
                self.assertEqual(winner, match["winner"])

    def test_text_report_shows_assists_and_damage(self):
        text = run("-c", self.config, self.logs).stdout.decode()
        head = [l for l in text.splitlines() if l.startswith("Name ")][0].split()
        self.assertEqual(head[:7], ["Name", "Skill", "WSkill", "K", "A", "D", "DA"])


class LivePlay(unittest.TestCase):
    """With [dialect] live_play the players' figures count the lines within
    rounds only; the rounds' seconds and the teams are read from every line."""

    def test_live_play_counts_within_rounds_only(self):
        with tempfile.TemporaryDirectory() as work:
            logs = os.path.join(work, "logs")
            os.mkdir(logs)
            # The class game with a warm-up: an assist and damage before the
            # first round.
            with open(os.path.join(SOURCE, "samples/dialect-logs/L1110001.log")) as f:
                lines = f.read().splitlines(True)
            first = next(i for i, l in enumerate(lines) if 'World triggered "Round_Start"' in l)
            stamp = lines[first][:25]
            kai = re.search(r'"Kai<\d+><\[U:1:\d+\]><Red>"', "".join(lines)).group(0)
            uma = re.search(r'"Uma<\d+><\[U:1:\d+\]><Blue>"', "".join(lines)).group(0)
            lines[first:first] = [
                stamp + kai + ' triggered "kill assist" against ' + uma + "\n",
                stamp + kai + ' triggered "damage" against ' + uma + ' (damage "50")\n']
            with open(os.path.join(logs, "L1110001.log"), "w") as f:
                f.writelines(lines)
            with open(os.path.join(SOURCE, "samples/dialect.ini")) as f:
                text = f.read()
            plain = os.path.join(work, "every.ini")
            live = os.path.join(work, "live.ini")
            with open(plain, "w") as f:
                f.write(text)
            with open(live, "w") as f:
                f.write(text.replace("[dialect]\n", "[dialect]\nlive_play = true\n"))
            every = json_of("-c", plain, "--format", "json", "matches", logs)["matches"][0]
            within = json_of("-c", live, "--format", "json", "matches", logs)["matches"][0]
        self.assertEqual(every["teams"], within["teams"])
        self.assertEqual(every["winner"], within["winner"])
        a = {p["name"]: p["extras"] for p in every["players"]}
        b = {p["name"]: p["extras"] for p in within["players"]}
        self.assertEqual(set(a), set(b))
        for name in a:
            want = dict(a[name])
            if name == "Kai":
                want["assists"] -= 1
                want["damage"] -= 50
            if name == "Uma":
                want["damage_taken"] -= 50
            self.assertEqual(b[name], want, name)


class HostileTeams(unittest.TestCase):
    def test_team_and_map_names_stay_text_everywhere(self):
        evil = "<img src=x onerror=window.pwned=1>"  # a quoted name ends at a quote
        with tempfile.TemporaryDirectory() as work:
            logs = os.path.join(work, "logs")
            os.mkdir(logs)
            a = '"Ann<3><[U:1:1001]><%s>"' % evil
            b = '"Bo<4><[U:1:1003]><Blue>"'
            body = ["Log file started (file \"x\")", 'Loading map "cp_%s"' % evil,
                    'Started map "cp_%s" (CRC "1")' % evil, 'World triggered "Round_Start"',
                    a + ' triggered "damage" against ' + b + ' (damage "40")',
                    a + ' killed ' + b + ' with "scattergun"',
                    'World triggered "Round_Win" (winner "%s")' % evil,
                    'Team "%s" final score "2" with "1" players' % evil,
                    'Team "Blue" final score "1" with "1" players']
            with open(os.path.join(logs, "L0101000.log"), "w") as f:
                for i, line in enumerate(body):
                    f.write("L 11/10/2025 - 20:00:%02d: %s\n" % (i, line))
            config = os.path.join(SOURCE, "samples/dialect.ini")
            match = json_of("-c", config, "--format", "json", "matches", logs)["matches"][0]
            self.assertEqual(match["winner"], evil)
            text = run("-c", config, "matches", "L0101000.log", logs).stdout.decode()
            self.assertIn("Result:   %s 2 : 1 Blue" % evil, text)
            out = os.path.join(work, "site")
            run("-c", config, "site", out, logs)
            with open(os.path.join(out, "matches", "L0101000.log.html"), encoding="utf-8") as f:
                page = f.read()
            self.assertNotIn("<img", page)
            self.assertIn("&lt;img src=x onerror=window.pwned=1&gt; 2 : 1 Blue", page)


class WithoutTheDialect(unittest.TestCase):
    def test_no_extras_anywhere(self):
        config = os.path.join(SOURCE, "samples/real.ini")
        report = json_of("-c", config, "--format", "json")
        self.assertNotIn("extras", report)
        for match in json_of("-c", config, "--format", "json", "matches")["matches"]:
            self.assertNotIn("teams", match)
            self.assertNotIn("winner", match)
            for p in match["players"]:
                self.assertNotIn("extras", p)
        text = run("-c", config).stdout.decode()
        head = [l for l in text.splitlines() if l.startswith("Name ")][0].split()
        self.assertEqual(head[3:5], ["K", "D"])
        with tempfile.TemporaryDirectory() as out:
            path = os.path.join(out, "m.db")
            run("-c", config, "--format", "sqlite", "-o", path, "matches")
            db = sqlite3.connect(path)
            tables = {r[0] for r in db.execute("SELECT name FROM sqlite_master")}
            self.assertNotIn("match_teams", tables)
            columns = {r[1] for r in db.execute("PRAGMA table_info(match_players)")}
            self.assertNotIn("assists", columns)


if __name__ == "__main__":
    BRINDLE, SOURCE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
