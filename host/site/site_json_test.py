#!/usr/bin/env python3
"""The JSON beside every page of the site: each file says what the JSON
report or brindle matches says for the same data, validates against its
schema in doc/schema/, is named in its page's head, and keeps its bytes and
modification time over a rebuild from the same logs.

    site_json_test.py BRINDLE SOURCE_DIR
"""
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import jsonschema

BRINDLE = None
SOURCE = None
WORK = None
# A minute after the samples' last line: the period boards have players.
NOW = {"BRINDLE_NOW": "1762632000", "TZ": "Europe/Berlin"}

# (configuration, folder): the samples, their real-server form, the dialect.
SETS = [("samples/brindle.ini", "samples/logs"), ("samples/real.ini", "samples/real-logs"),
        ("samples/dialect.ini", "samples/dialect-logs")]


def run(*args, env=None):
    done = subprocess.run([BRINDLE, *args], cwd=SOURCE, capture_output=True,
                          env=dict(os.environ, **(env or NOW)))
    if done.returncode != 0:
        raise AssertionError("brindle %s: exit %d: %s" % (" ".join(args), done.returncode,
                                                         done.stderr.decode(errors="replace")))
    return done.stdout


def json_of(*args):
    return json.loads(run(*args))


def with_settings(base, name, extra):
    path = os.path.join(WORK, name)
    with open(os.path.join(SOURCE, base), encoding="utf-8") as f:
        text = f.read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(text + "\n" + extra)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def load(site, relative):
    with open(os.path.join(site, relative), "rb") as f:
        return json.loads(f.read().decode("utf-8"))


# The page for an address that names none holds no figures, so no JSON.
NO_FIGURES = {"404.html"}


def site_pages(site):
    return [p for p in site_files(site, ".html") if os.path.basename(p) not in NO_FIGURES]


def site_files(site, suffix):
    found = []
    for folder, dirs, files in os.walk(site):
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        for name in files:
            if name.endswith(suffix):
                found.append(os.path.relpath(os.path.join(folder, name), site))
    return sorted(found)


# A large match's further pages and JSON files: matches/NAME~2.html, ...
PART = re.compile(r"~[0-9]+\.(html|json)$")
# Files of a match are never larger than this many bytes.
MOST_PAGE_BYTES = 500000


def whole_match(site, relative):
    """A match's JSON file with the players of its parts put back in order
    and the members the site adds ("format", "parts") set aside; the
    parts' own files as well."""
    document = load(site, relative)
    parts = [load(site, address) for address in document.get("parts", [])]
    players = document["matches"][0]["players"]
    for part in parts:
        players += part["players"]
    return {k: v for k, v in document.items() if k not in ("format", "parts")}, parts


def schema_of(relative):
    """The schema a file of the site follows, by its address."""
    name = os.path.basename(relative)
    folder = os.path.basename(os.path.dirname(relative))
    if folder == "players":
        return "player"
    if folder == "matches":
        return "match-part" if PART.search(name) else "match"
    if re.fullmatch(r"index(-[0-9]+[dwm])?(-[0-9]+)?\.json", name):
        return "board"
    if re.fullmatch(r"matches(-[0-9]+)?\.json", name):
        return "matches"
    return {"weapons.json": "weapons", "maps.json": "maps"}[name]


def validators():
    folder = os.path.join(SOURCE, "doc", "schema")
    schemas = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        schemas[schema["$id"]] = schema
    found = {}
    for schema in schemas.values():
        resolver = jsonschema.RefResolver(schema["$id"], schema, store=schemas)
        kind = os.path.basename(schema["$id"]).split(".")[0]
        found[kind] = jsonschema.Draft202012Validator(schema, resolver=resolver)
    return found


class Head(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.alternates = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "link" and attrs.get("rel") == "alternate":
            self.alternates.append(attrs)


def alternates(path):
    head = Head()
    head.feed(read(path).decode("utf-8"))
    return head.alternates


def board_rows(path):
    """The player pages of a board page's rows, table by table."""
    text = read(path).decode("utf-8")
    rows = {}
    for table in ("leaderboard", "banned", "bots", "provisional"):
        found = re.search(r'<table id="%s".*?</table>' % table, text, re.S)
        rows[table] = re.findall(r'<td class="name"><a href="([^"]+)"', found.group(0)) if found else []
    return rows


class Sites(unittest.TestCase):
    """Every kind of file over the samples' sites, dialect samples and
    a site of two servers included."""

    @classmethod
    def setUpClass(cls):
        cls.validators = validators()
        cls.sites = []
        for number, (config, logs) in enumerate(SETS):
            # Three players a page: the board has several pages.
            paged = with_settings(config, "paged-%d.ini" % number,
                                  "[site]\nplayers_per_page = 3\nperiods = 2d\n")
            out = os.path.join(WORK, "site-%d" % number)
            run("-c", paged, "site", out, logs)
            cls.sites.append((paged, logs, out))
        logs = sorted(os.listdir(os.path.join(SOURCE, "samples", "logs")))
        lines = "[site]\nperiods = 2d\n[servers]\n"
        for name, files in {"north": logs[0::2], "south": logs[1::2]}.items():
            folder = os.path.join(WORK, name)
            os.mkdir(folder)
            for log in files:
                shutil.copy(os.path.join(SOURCE, "samples", "logs", log), folder)
            lines += "%s = %s\n" % (name, folder)
        # One match of 3,000 players: too large for one page or one file.
        crowd = os.path.join(WORK, "crowd-logs")
        subprocess.run([sys.executable, os.path.join(SOURCE, "host", "site", "testdata",
                                                     "crowd_logs.py"), crowd, "3000"], check=True)
        crowd_config = with_settings("samples/brindle.ini", "crowd.ini", "[site]\nperiods = 2d\n")
        cls.sites.append((crowd_config, crowd, os.path.join(WORK, "crowd-site")))
        run("-c", crowd_config, "site", cls.sites[-1][2], crowd)
        cls.servers_config = with_settings("samples/brindle.ini", "servers.ini", lines)
        cls.servers_site = os.path.join(WORK, "servers-site")
        run("-c", cls.servers_config, "site", cls.servers_site)

    def all_sites(self):
        return [out for _, _, out in self.sites] + [self.servers_site]

    def test_every_file_validates_against_its_schema(self):
        kinds = set()
        for site in self.all_sites():
            files = site_files(site, ".json")
            self.assertTrue(files, site)
            for relative in files:
                kind = schema_of(relative)
                kinds.add(kind)
                errors = [e.message for e in self.validators[kind].iter_errors(load(site, relative))]
                self.assertEqual(errors, [], (site, relative))
        self.assertEqual(kinds, {"player", "match", "match-part", "board", "matches", "weapons",
                                 "maps"})

    def test_every_page_names_its_json_and_every_json_has_its_page(self):
        for site in self.all_sites():
            pages = site_pages(site)
            for page in pages:
                links = alternates(os.path.join(site, page))
                self.assertEqual(len(links), 1, (site, page))
                self.assertEqual(links[0]["type"], "application/json")
                target = os.path.normpath(os.path.join(os.path.dirname(page), links[0]["href"]))
                # A match's further pages name the match's own file.
                own = PART.sub(".html", page)
                self.assertEqual(target, own[:-len(".html")] + ".json", (site, page))
                self.assertTrue(os.path.isfile(os.path.join(site, target)), (site, page))
            self.assertEqual([p[:-5] for p in site_files(site, ".json") if not PART.search(p)],
                             [p[:-5] for p in pages if not PART.search(p)], site)

    def test_every_address_in_a_file_is_a_file_of_the_site(self):
        def addresses(value):
            if isinstance(value, dict):
                for key, inner in value.items():
                    if key in ("json", "page") and isinstance(inner, str):
                        yield inner
                    elif key == "pages":
                        yield from inner
                    else:
                        yield from addresses(inner)
            elif isinstance(value, list):
                for inner in value:
                    yield from addresses(inner)

        for site in self.all_sites():
            for relative in site_files(site, ".json"):
                if schema_of(relative) in ("match", "match-part"):
                    continue  # the object of brindle matches, which has none
                document = load(site, relative)
                self.assertEqual(document["format"], 1)
                # A file's page is the page beside it, from the site's root.
                own = [relative[:-5] + ".html"]
                self.assertEqual([document["page"]], own, (site, relative))
                for address in addresses(document):
                    self.assertTrue(os.path.isfile(os.path.join(site, address)),
                                    (site, relative, address))

    def test_a_players_entry_is_the_reports_member_by_member(self):
        for config, logs, site in self.sites:
            report = json_of("-c", config, "--format", "json", logs)
            key = "id" if "identity_mode = 1" in read(os.path.join(SOURCE, config)
                                                      if not os.path.isabs(config) else config
                                                      ).decode() else "name"
            by_key = {p[key]: p for p in report["players"]}
            files = [f for f in site_files(site, ".json") if f.startswith("players/")]
            self.assertEqual(len(files), len(report["players"]), site)
            board = load(site, "index.json")
            for relative in files:
                document = load(site, relative)
                player = document["player"]
                expected = by_key[player[key]]
                self.assertEqual(list(player), list(expected))
                for member in expected:
                    self.assertEqual(player[member], expected[member], (relative, member))
                # The dialect's extra figures, as the report's root gives them.
                if "extras" in report:
                    self.assertEqual(document["extras"], report["extras"][player[key]], relative)
                else:
                    self.assertNotIn("extras", document)
            self.assertEqual("extras" in report, "dialect" in logs, logs)
            # The rank is the player's place on the board.
            ranked = []
            for number in range(1, board["page_count"] + 1):
                ranked += load(site, json_file(number))["players"]
            for place, row in enumerate(ranked, 1):
                self.assertEqual(row["rank"], place)
                document = load(site, row["json"])
                self.assertEqual(document["rank"], place, row["json"])
                self.assertEqual(document["player"][key], row["key"])

    def test_a_match_is_what_brindle_matches_prints_for_its_file(self):
        for config, logs, site in self.sites:
            files = [f for f in site_files(site, ".json") if f.startswith("matches/")]
            listed = load(site, "matches.json")
            self.assertEqual(len([f for f in files if not PART.search(f)]), listed["match_count"])
            named_parts = []
            for entry in listed["matches"]:
                document = load(site, entry["json"])
                text = run("-c", config, "--format", "json", "matches", entry["file"], logs)
                printed = json.loads(text)
                # Whole when it fits a page with "format" added; else cut,
                # with its parts listed after "format", each naming the
                # match's file.
                whole = len(text) + len(b'"format": 1, ') <= MOST_PAGE_BYTES
                self.assertEqual(list(document), ["format"] + ([] if whole else ["parts"]) +
                                 list(printed), entry["file"])
                rejoined, parts = whole_match(site, entry["json"])
                self.assertEqual(rejoined, printed)
                self.assertEqual(document["matches"][0]["file"], entry["file"])
                for address, part in zip(document.get("parts", []), parts):
                    self.assertEqual(list(part), ["format", "match", "players"])
                    self.assertEqual((part["format"], part["match"]), (1, entry["json"]))
                    self.assertTrue(part["players"], address)
                    named_parts.append(address)
            self.assertEqual(sorted(named_parts), [f for f in files if PART.search(f)])

    def test_a_large_match_is_cut_into_files_and_pages_each_within_a_pages_size(self):
        config, logs, site = self.sites[-1]
        printed = json_of("-c", config, "--format", "json", "matches", "crowd.log", logs)
        self.assertGreater(len(json.dumps(printed)), 4 * MOST_PAGE_BYTES)
        document = load(site, "matches/crowd.log.json")
        self.assertGreater(len(document["parts"]), 3)
        # The first file holds the first players, the parts the next ones.
        self.assertEqual(document["matches"][0]["players"],
                         printed["matches"][0]["players"][:len(document["matches"][0]["players"])])
        for current in self.all_sites():
            for relative in site_files(current, ""):
                if relative.startswith("matches/"):
                    size = os.path.getsize(os.path.join(current, relative))
                    self.assertLessEqual(size, MOST_PAGE_BYTES, (current, relative))
        pages = [f for f in site_files(site, ".html") if f.startswith("matches/")]
        self.assertGreater(len(pages), 2)

    def test_a_board_page_lists_the_players_of_its_html_page_with_the_reports_figures(self):
        config, logs, site = self.sites[0]
        report = json_of("-c", config, "--format", "json", logs)
        by_name = {p["name"]: p for p in report["players"]}
        board = load(site, "index.json")
        self.assertGreater(board["page_count"], 2)
        pages = [json_file(n) for n in range(1, board["page_count"] + 1)]
        self.assertEqual(board["pages"], pages)
        self.assertEqual([b["json"] for b in board["boards"]], ["index.json", "index-2d.json"])
        seen = []
        for number, relative in enumerate(pages, 1):
            document = load(site, relative)
            self.assertEqual(document["number"], number)
            self.assertLessEqual(len(document["players"]), 3)
            # The same players as the page's rows, in the same order.
            rows = board_rows(os.path.join(site, relative[:-5] + ".html"))
            for member, table in (("players", "leaderboard"), ("banned", "banned"),
                                  ("bots", "bots"), ("provisional", "provisional")):
                self.assertEqual([r["json"][:-5] + ".html" for r in document[member]],
                                 rows[table], (relative, member))
            unranked = document["banned"] + document["bots"] + document["provisional"]
            if number < len(pages):
                self.assertEqual(unranked, [])
            for row in document["players"] + unranked:
                entry = by_name[row["key"]]
                for member in ("skill", "weighted_skill", "kills", "deaths", "kill_ratio",
                               "kills_per_minute", "teamkills", "teamkilled", "suicides",
                               "time_played"):
                    self.assertEqual(row[member], entry[member], (relative, row["key"], member))
                self.assertEqual(row["score"], entry["detail"]["score"] if entry["detail"] else None)
            seen += document["players"]
        banned = load(site, pages[-1])["banned"]
        self.assertEqual([r["key"] for r in banned], ["Cheater"])
        self.assertEqual([r["rank"] for r in banned], [None])
        skills = [r["skill"] for r in seen]
        self.assertEqual(skills, sorted(skills, reverse=True))
        # The period's board: the players of the same period's report.
        period = json_of("-c", config, "--format", "json", "--since", "2d", logs)
        rows = load(site, "index-2d.json")
        self.assertEqual(rows["title"], "Last 2 days")
        self.assertEqual(rows["moves_since"], "2 days ago")
        keys = set()
        for relative in rows["pages"]:
            document = load(site, relative)
            for row in document["players"]:
                self.assertIsNotNone(row["move"])
                self.assertEqual(row["skill"], {p["name"]: p for p in period["players"]}
                                 [row["key"]]["skill"])
                # A period's row leads to the player's all-time JSON.
                self.assertEqual(row["json"], load(site, row["json"])["page"][:-5] + ".json")
            keys |= {r["key"] for r in document["players"] + document["banned"] +
                     document["bots"] + document["provisional"]}
        self.assertEqual(keys, {p["name"] for p in period["players"]})

    def test_each_server_has_its_own_files_with_addresses_from_the_top(self):
        site = self.servers_site
        for server in ("north", "south"):
            board = load(site, "servers/%s/index.json" % server)
            self.assertEqual(board["page"], "servers/%s/index.html" % server)
            report = json_of("-c", self.servers_config, "--format", "json",
                             os.path.join(WORK, server))
            keys = [r["key"] for r in board["players"] + board["banned"] + board["bots"] +
                    board["provisional"]]
            self.assertEqual(sorted(keys), sorted(p["name"] for p in report["players"]))
            for row in board["players"]:
                self.assertTrue(row["json"].startswith("servers/%s/players/" % server))
                player = load(site, row["json"])
                self.assertEqual(player["player"],
                                 {p["name"]: p for p in report["players"]}[row["key"]])

    def test_the_list_pages_hold_the_figures_of_the_report(self):
        config, logs, site = self.sites[0]
        report = json_of("-c", config, "--format", "json", logs)
        weapons = load(site, "weapons.json")
        self.assertEqual(sorted((w["name"], w["kills"]) for w in weapons["weapons"]),
                         sorted((w["name"], w["count"]) for w in report["weapons"]))
        self.assertAlmostEqual(sum(w["share"] for w in weapons["weapons"]), 100.0)
        self.assertEqual([(a["weapon"], a["best_kills"], a["holder"]) for a in weapons["awards"]],
                         [(a["weapon"], a["best_kills"], a["holder"])
                          for a in report["weapon_awards"]])
        maps = load(site, "maps.json")
        self.assertEqual(sorted((m["name"], m["starts"], m["rounds"], m["kills"], m["suicides"])
                                for m in maps["maps"]),
                         sorted((m["name"], m["starts"], m["rounds"], m["kills"], m["suicides"])
                                for m in report["maps"]))
        self.assertEqual(maps["awards"], weapons["awards"])
        matches = json_of("-c", config, "--format", "json", "matches", logs)["matches"]
        listed = load(site, "matches.json")["matches"]
        self.assertEqual(sorted(m["file"] for m in listed), sorted(m["file"] for m in matches))
        starts = [m["first_time"] for m in listed]
        self.assertEqual(starts, sorted(starts, reverse=True))
        for entry in listed:
            match = [m for m in matches if m["file"] == entry["file"]][0]
            self.assertEqual(entry["player_count"], len(match["players"]))
            self.assertEqual(entry["kills"], sum(p["kills"] for p in match["players"]))
            self.assertEqual(entry["maps"], match["maps"])

    def test_a_players_matches_and_chart(self):
        config, logs, site = self.sites[0]
        matches = json_of("-c", config, "--format", "json", "matches", logs)["matches"]
        checked = 0
        for relative in site_files(site, ".json"):
            if not relative.startswith("players/"):
                continue
            document = load(site, relative)
            name = document["player"]["name"]
            played = [m for m in matches if any(p["name"] == name for p in m["players"])]
            # Newest first, as the page lists them (the samples' matches
            # all have times).
            newest = sorted(played, key=lambda m: m["first_time"], reverse=True)[:20]
            self.assertEqual([m["file"] for m in document["matches"]],
                             [m["file"] for m in newest], relative)
            for entry in document["matches"]:
                match = [m for m in played if m["file"] == entry["file"]][0]
                mine = [p for p in match["players"] if p["name"] == name][0]
                self.assertEqual((entry["kills"], entry["deaths"], entry["skill_before"],
                                  entry["skill_after"], entry["time"], entry["maps"]),
                                 (mine["kills"], mine["deaths"], mine["skill_before"],
                                  mine["skill_after"], match["first_time"], match["maps"]))
                self.assertEqual(load(site, entry["json"])["matches"][0]["file"], entry["file"])
            history = document["skill_history"]
            if history:
                checked += 1
                self.assertEqual(history[-1]["skill"], document["player"]["skill"])
                times = [p["time"] for p in history]
                self.assertEqual(times, sorted(times))
        self.assertGreater(checked, 5)


def json_file(number):
    return "index.json" if number == 1 else "index-%d.json" % number


class HostileNames(unittest.TestCase):
    def test_log_text_stays_json_text_and_names_no_file(self):
        logs = os.path.join(WORK, "hostile-logs")
        subprocess.run([sys.executable, os.path.join(SOURCE, "host", "site", "testdata",
                                                     "hostile_logs.py"), logs], check=True)
        config = os.path.join(WORK, "hostile.ini")
        with open(config, "w") as f:
            f.write("[brindle]\nmax_log_age_months = 11\n")
        site = os.path.join(WORK, "hostile-site")
        run("-c", config, "site", site, logs)
        report = json_of("-c", config, "--format", "json", logs)
        checks = validators()
        for relative in site_files(site, ".json"):
            # Every file is UTF-8 as it stands, whatever bytes the logs held.
            document = json.loads(read(os.path.join(site, relative)).decode("utf-8"))
            self.assertEqual([e.message for e in checks[schema_of(relative)].iter_errors(document)],
                             [], relative)
            self.assertRegex(relative, r"^[A-Za-z0-9._/-]+$")
        # A name the logs chose comes back as the same text the report gives.
        board = load(site, "index.json")
        names = {p["name"] for p in report["players"]}
        self.assertEqual({r["name"] for r in board["players"] + board["banned"] + board["bots"] +
                          board["provisional"]}, names)
        self.assertIn("<script>window.pwned=1;document.title='pwned'</script>", names)
        weapons = {w["name"] for w in load(site, "weapons.json")["weapons"]}
        self.assertEqual(weapons, {w["name"] for w in report["weapons"]})


class Movement(unittest.TestCase):
    def test_the_all_time_moves_are_the_ranks_against_a_site_of_the_files_before_the_period(self):
        # On 13 November the last 7 days begin on the 6th: the movement is
        # measured against the board of the samples of the 3rd to the 5th.
        now = {"BRINDLE_NOW": "1763031600", "TZ": "Europe/Berlin"}
        source = os.path.join(SOURCE, "samples", "logs")
        before = os.path.join(WORK, "movement-before")
        os.mkdir(before)
        for log in sorted(os.listdir(source))[:3]:
            shutil.copy(os.path.join(source, log), before)
        config = with_settings("samples/brindle.ini", "movement.ini", "[site]\nperiods = 7d\n")
        sites = {}
        for name, logs in (("all", source), ("before", before)):
            sites[name] = os.path.join(WORK, "movement-" + name + "-site")
            run("-c", config, "site", sites[name], logs, env=now)

        def ranked(site):
            board = load(site, "index.json")
            rows = []
            for relative in board["pages"]:
                rows += load(site, relative)["players"]
            return rows

        then = {row["key"]: row["rank"] for row in ranked(sites["before"])}
        rows = ranked(sites["all"])
        self.assertGreater(len(rows), len(then) // 2)
        self.assertTrue(any(row["key"] in then and row["rank"] != then[row["key"]] for row in rows))
        for row in rows:
            if row["key"] in then:
                expected = {"new": False, "places": then[row["key"]] - row["rank"]}
            else:
                expected = {"new": True, "places": 0}
            self.assertEqual(row["move"], expected, row["key"])


class Rebuild(unittest.TestCase):
    def test_a_rebuild_over_the_same_logs_keeps_every_json_file_as_it_was(self):
        with tempfile.TemporaryDirectory(dir=WORK) as work:
            logs = os.path.join(work, "logs")
            os.mkdir(logs)
            names = sorted(os.listdir(os.path.join(SOURCE, "samples", "logs")))
            for name in names[:-1]:
                shutil.copy2(os.path.join(SOURCE, "samples", "logs", name), logs)
            site = os.path.join(work, "site")
            run("-c", "samples/brindle.ini", "site", site, logs)
            # Times long past: a file written again cannot keep one by chance.
            before = {}
            for number, relative in enumerate(site_files(site, ".json")):
                path = os.path.join(site, relative)
                os.utime(path, ns=(1000000000 + number, 1000000000 + number))
                before[relative] = (read(path), os.stat(path).st_mtime_ns)
            self.assertGreater(len(before), 20)
            run("-c", "samples/brindle.ini", "site", site, logs)
            after = {r: (read(os.path.join(site, r)), os.stat(os.path.join(site, r)).st_mtime_ns)
                     for r in site_files(site, ".json")}
            self.assertEqual(after, before)
            # A new log changes what it touches, and those files are new.
            shutil.copy2(os.path.join(SOURCE, "samples", "logs", names[-1]), logs)
            run("-c", "samples/brindle.ini", "site", site, logs)
            changed = {r for r in site_files(site, ".json")
                       if r not in before or read(os.path.join(site, r)) != before[r][0]}
            self.assertIn("index.json", changed)
            self.assertIn("matches.json", changed)
            self.assertIn("matches/%s.json" % names[-1], changed)
            for relative in site_files(site, ".json"):
                mtime = os.stat(os.path.join(site, relative)).st_mtime_ns
                if relative not in before:
                    continue
                if relative in changed:
                    self.assertNotEqual(mtime, before[relative][1], relative)
                else:
                    self.assertEqual(mtime, before[relative][1], relative)
            # The weapons and the old matches' files lose nothing to a new log
            # that leaves them alone; at least one file stays as it was.
            self.assertTrue(set(before) - changed)


class WithoutJson(unittest.TestCase):
    def test_json_off_writes_no_json_and_the_pages_differ_only_by_the_link(self):
        plain = with_settings("samples/brindle.ini", "nojson.ini", "[site]\njson = false\n")
        without = os.path.join(WORK, "without")
        withjson = os.path.join(WORK, "with")
        run("-c", plain, "site", without)
        run("-c", "samples/brindle.ini", "site", withjson)
        self.assertEqual(site_files(without, ".json"), [])
        pages = site_files(without, ".html")
        self.assertEqual(pages, site_files(withjson, ".html"))
        for page in NO_FIGURES:
            self.assertEqual(read(os.path.join(withjson, page)), read(os.path.join(without, page)))
        pages = [p for p in pages if p not in NO_FIGURES]

        def lines(site, page):
            return [l for l in read(os.path.join(site, page)).split(b"\n")
                    if b"Made by brindle" not in l and b"made_at" not in l]

        for page in pages:
            got = lines(withjson, page)
            link = [l for l in got if l.startswith(b'<link rel="alternate"')]
            self.assertEqual(len(link), 1, page)
            self.assertEqual([l for l in got if l not in link], lines(without, page), page)
        self.assertEqual(sorted(os.listdir(os.path.join(without, "players"))),
                         sorted(p for p in os.listdir(os.path.join(withjson, "players"))
                                if p.endswith(".html")))


if __name__ == "__main__":
    BRINDLE, SOURCE = sys.argv[1], sys.argv[2]
    WORK = tempfile.mkdtemp(prefix="brindle-site-json-")
    try:
        unittest.main(argv=sys.argv[:1])
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
