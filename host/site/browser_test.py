#!/usr/bin/env python3
# browser_test.py: the site as a reader sees it, in headless Chromium driven
# through WebDriver: pages load from file://, the DOM is read after the
# page's script ran. Checks the leaderboard against the JSON report,
# sorting, the filter, the search over every player, that every link
# resolves, that player pages keep their addresses from one build to the
# next, that hostile log text stays text and runs nothing, that every
# table is there without scripting, that axe-core finds no accessibility
# violation in light or dark, and what a phone of 390 px shows.
#
#   browser_test.py BRINDLE SOURCE_DIR [TEST...]
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import unittest
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

BRINDLE, SOURCE = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(SOURCE, "host", "site", "testdata"))
import crowd_logs  # noqa: E402
import hostile_logs  # noqa: E402

WORK = tempfile.mkdtemp(prefix="brindle-browser-")
SAMPLES_SITE = os.path.join(WORK, "samples-site")
HOSTILE_SITE = os.path.join(WORK, "hostile-site")
FEWER_SITE = os.path.join(WORK, "fewer-site")  # the samples without their oldest log
PAGED_SITE = os.path.join(WORK, "paged-site")  # the samples, 5 players a page, a title
AXE = os.environ.get("BRINDLE_AXE", "")
ODD_SITE = os.path.join(WORK, "odd-site")  # a sample log under hostile file names
ODD_NAMES = ["<img src=x onerror=\"window.pwned=1\">.log", "a b.log", "a_b.log", "é\x01.log"]
PERIOD_SITE = os.path.join(WORK, "period-site")    # boards of 2 days and 1 week
SERVERS_SITE = os.path.join(WORK, "servers-site")  # the samples split between two servers
# The samples and an evening of 80 players with account ids, boards of 7
# and 30 days: a leaderboard longer than its box, with Move and ID columns.
CROWD_SITE = os.path.join(WORK, "crowd-site")
# One generated match of 3,000 players, too many for one page.
LARGE_SITE = os.path.join(WORK, "large-site")
LARGE_LOGS = os.path.join(WORK, "large-logs")
MOST_PAGE_BYTES = 500000
REAL_SITE = os.path.join(WORK, "real-site")  # the logs in real servers' form, keyed by id
FIGURES_SITE = os.path.join(WORK, "figures-site")  # the standard-format samples, log_dialect = source
# "Now" for the period site: 2025-11-08 21:00 in Berlin, after the last
# sample. The last 2 days hold the samples of 7 and 8 November, the 2 days
# before them those of 5 and 6 November.
NOW = {"BRINDLE_NOW": "1762632000", "TZ": "Europe/Berlin"}
# The samples' boards of 7 and 30 days 12 days after the last sample: no
# game falls in the last 7 days, some in the last 30.
LATER_SITE = os.path.join(WORK, "later-site")
LATER = {"BRINDLE_NOW": str(int(NOW["BRINDLE_NOW"]) + 12 * 86400), "TZ": "Europe/Berlin"}
# Twelve players on the evenings of 7 and 8 November, the first of them
# with over a hundred kills in each match: charts that span two days and
# three-digit counts in "Top by kills".
TWO_DAYS_SITE = os.path.join(WORK, "two-days-site")
# The samples and the crowd, one player a page: a pager of a hundred pages.
MANY_PAGES_SITE = os.path.join(WORK, "many-pages-site")
# The samples served from http://127.0.0.1:PORT/league/ with [site] base_url.
BASE_SITE = os.path.join(WORK, "base-site")
HTML_VALIDATE = os.path.join(os.path.dirname(os.path.dirname(AXE)), "html-validate", "bin",
                             "html-validate.mjs") if AXE else ""


def run_brindle(*args, env=None):
    subprocess.run([BRINDLE, *args], cwd=SOURCE, check=True, stdout=subprocess.PIPE,
                   env=None if env is None else dict(os.environ, **env))


def json_report(*args, env=None):
    """The JSON report of a run with the samples' settings."""
    return json.loads(subprocess.run(
        [BRINDLE, "-c", "samples/brindle.ini", "--format", "json", *args], cwd=SOURCE,
        check=True, stdout=subprocess.PIPE,
        env=None if env is None else dict(os.environ, **env)).stdout)


def ranked_names(report):
    """The names of the report's ranked players in rank order (the samples
    ban Cheater): skill descending, then the name's bytes, then sequence."""
    players = [p for p in report["players"] if p["name"] != "Cheater"]
    players.sort(key=lambda p: (-p["skill"], p["name"].encode(), p["sequence"]))
    return [p["name"] for p in players]


def with_samples_settings(name, extra):
    path = os.path.join(WORK, name)
    with open(os.path.join(SOURCE, "samples", "brindle.ini")) as f:
        text = f.read()
    with open(path, "w") as f:
        f.write(text + "\n" + extra)
    return path


def make_period_and_server_sites():
    periods = with_samples_settings("periods.ini", "[site]\nperiods = 2d;1w\n")
    run_brindle("-c", periods, "site", PERIOD_SITE, env=NOW)
    logs = sorted(os.listdir(os.path.join(SOURCE, "samples", "logs")))
    servers = {"north": logs[0::2], "south": logs[1::2]}
    lines = "[site]\nperiods = 2d\n[servers]\n"
    for name, files in servers.items():
        folder = os.path.join(WORK, name)
        os.mkdir(folder)
        for log in files:
            shutil.copy(os.path.join(SOURCE, "samples", "logs", log), folder)
        lines += "%s = %s\n" % (name, folder)
    run_brindle("-c", with_samples_settings("servers.ini", lines), "site", SERVERS_SITE, env=NOW)
    crowd = os.path.join(WORK, "crowd-logs")
    shutil.copytree(os.path.join(SOURCE, "samples", "logs"), crowd)
    subprocess.run([sys.executable, crowd_logs.__file__, crowd], check=True)
    settings = with_samples_settings("crowd.ini", "[site]\nperiods = 7d;30d\n")
    with open(settings, encoding="utf-8") as f:
        text = f.read().replace("[brindle]\n", "[brindle]\nplatform_ids = true\n", 1)
    with open(settings, "w", encoding="utf-8") as f:
        f.write(text)
    run_brindle("-c", settings, "site", CROWD_SITE, crowd, env=NOW)
    # Today, long after the real logs' last day.
    run_brindle("-c", "samples/real.ini", "site", REAL_SITE)
    run_brindle("-c", with_samples_settings("later.ini", "[site]\nperiods = 7d;30d\n"),
                "site", LATER_SITE, env=LATER)
    two_days = os.path.join(WORK, "two-days-logs")
    for day, name in [("11/07/2025", "L1107crowd.log"), ("11/08/2025", "L1108crowd.log")]:
        subprocess.run([sys.executable, crowd_logs.__file__, two_days, "12", day, name, "20"],
                       check=True)
    run_brindle("-c", with_samples_settings("two-days.ini", "[site]\nperiods = 7d\n"), "site",
                TWO_DAYS_SITE, two_days, env=NOW)
    run_brindle("-c", with_samples_settings("many-pages.ini", "[site]\nplayers_per_page = 1\n"),
                "site", MANY_PAGES_SITE, crowd)
    global BASE_SERVER, BASE_URL
    BASE_SERVER = SiteServer(BASE_SITE, "/league/")
    BASE_URL = "http://127.0.0.1:%d/league/" % BASE_SERVER.port
    run_brindle("-c", with_samples_settings("base.ini", "[site]\nbase_url = %s\n" % BASE_URL[:-1]),
                "site", BASE_SITE)


def make_sites():
    # The samples' configuration with their two bots listed apart.
    samples = os.path.join(WORK, "samples.ini")
    with open(os.path.join(SOURCE, "samples", "brindle.ini"), encoding="utf-8") as f:
        text = f.read()
    with open(samples, "w", encoding="utf-8") as f:
        f.write(text + "\n[report]\nbot_names = Bot_*\n")
    run_brindle("-c", samples, "site", SAMPLES_SITE)
    report = subprocess.run([BRINDLE, "-c", "samples/brindle.ini", "--format", "json"],
                            cwd=SOURCE, check=True, stdout=subprocess.PIPE).stdout
    logs = os.path.join(WORK, "hostile-logs")
    subprocess.run([sys.executable, hostile_logs.__file__, logs], check=True)
    config = os.path.join(WORK, "hostile.ini")
    with open(config, "w") as f:
        f.write("[brindle]\nmax_log_age_months = 11\n")
    run_brindle("-c", config, "site", HOSTILE_SITE, logs)
    fewer = os.path.join(WORK, "fewer-logs")
    shutil.copytree(os.path.join(SOURCE, "samples", "logs"), fewer)
    os.remove(os.path.join(fewer, sorted(os.listdir(fewer))[0]))
    run_brindle("-c", samples, "site", FEWER_SITE, fewer)
    paged = os.path.join(WORK, "paged.ini")
    with open(os.path.join(SOURCE, "samples", "brindle.ini")) as f:
        samples_ini = f.read()
    with open(paged, "w") as f:
        f.write(samples_ini + "\n[site]\ntitle = Friday <Night> League\nplayers_per_page = 5\n")
    run_brindle("-c", paged, "site", PAGED_SITE)
    odd = os.path.join(WORK, "odd-logs")
    os.mkdir(odd)
    for name in ODD_NAMES:
        shutil.copy(os.path.join(SOURCE, "samples", "logs", "L1104001.log"), os.path.join(odd, name))
    run_brindle("-c", "samples/brindle.ini", "site", ODD_SITE, odd)
    make_period_and_server_sites()
    run_brindle("-c", "samples/dialect.ini", "site", FIGURES_SITE)
    subprocess.run([sys.executable, crowd_logs.__file__, LARGE_LOGS, "3000"], check=True)
    run_brindle("site", LARGE_SITE, LARGE_LOGS)
    return json.loads(report)


class SiteServer:
    """Serves FOLDER under PREFIX on a free port of the loopback, as a web
    server set up by doc/site.md does: a missing page gets 404.html with
    status 404, at any depth."""

    def __init__(self, folder, prefix):
        import http.server
        import threading

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def log_message(self, *args):
                pass

            def send_head(self):
                path = urllib.parse.urlparse(self.path).path
                if not path.startswith(prefix):
                    self.send_error(404)
                    return None
                self.path = "/" + path[len(prefix):]
                local = self.translate_path(self.path)
                if os.path.isdir(local):
                    local = os.path.join(local, "index.html")
                if not os.path.isfile(local):
                    with open(os.path.join(folder, "404.html"), "rb") as f:
                        body = f.read()
                    self.send_response(404)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    import io
                    return io.BytesIO(body)
                return super().send_head()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def new_driver(scripting=True):
    options = Options()
    chromium = shutil.which("chromium")
    if chromium is None:
        raise RuntimeError("chromium is not on PATH (scripts/install-deps.sh installs it)")
    options.binary_location = chromium
    profile = tempfile.mkdtemp(prefix="profile-", dir=WORK)
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile, "--window-size=1280,1000"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    if not scripting:
        options.add_experimental_option(
            "prefs", {"profile.managed_default_content_settings.javascript": 2})
    driver_path = shutil.which("chromedriver")
    if driver_path is None:
        raise RuntimeError("chromedriver is not on PATH (scripts/install-deps.sh installs it)")
    return webdriver.Chrome(service=Service(driver_path), options=options)


def url(site, page):
    return "file://" + urllib.request.pathname2url(os.path.join(site, page))


def setUpModule():
    global REPORT, DRIVER
    REPORT = make_sites()
    DRIVER = new_driver()


def tearDownModule():
    DRIVER.quit()
    BASE_SERVER.stop()
    shutil.rmtree(WORK, ignore_errors=True)


def player_pages(site, count=None):
    """The first `count` player pages of a site, by file name."""
    pages = ["players/" + p for p in sorted(os.listdir(os.path.join(site, "players")))
             if p.endswith(".html")]
    return pages if count is None else pages[:count]


def leaderboard_rows(driver):
    return driver.find_elements(By.CSS_SELECTOR, "#leaderboard tbody tr")


def headings(driver, table):
    """The column headings of a table, in order."""
    return [th.text.strip() for th in driver.find_elements(By.CSS_SELECTOR, f"{table} thead th")]


def place(driver, table, heading):
    """The 1-based place of the column under `heading`."""
    return headings(driver, table).index(heading) + 1


def column(driver, table, number):
    cells = driver.find_elements(By.CSS_SELECTOR, f"{table} tbody tr td:nth-child({number})")
    return [c.get_attribute("data-sort") or c.text for c in cells]


class SamplesSite(unittest.TestCase):
    def setUp(self):
        # The samples key players by name.
        self.players = {p["name"]: p for p in REPORT["players"]}
        DRIVER.get(url(SAMPLES_SITE, "index.html"))

    def test_leaderboard_ranks_every_player_but_the_banned_and_the_bots(self):
        rows = leaderboard_rows(DRIVER)
        banned = DRIVER.find_elements(By.CSS_SELECTOR, "#banned tbody tr")
        bots = DRIVER.find_elements(By.CSS_SELECTOR, "#bots tbody tr")
        self.assertEqual(len(rows) + len(banned) + len(bots), len(self.players))
        self.assertEqual([r.find_element(By.CSS_SELECTOR, "td.name a").text for r in banned],
                         ["Cheater"])
        self.assertEqual(sorted(r.find_element(By.CSS_SELECTOR, "td.name a").text for r in bots),
                         ["Bot_Alpha", "Bot_Bravo"])
        heading = DRIVER.find_element(By.XPATH, "//table[@id='bots']/ancestor::section/h2")
        self.assertEqual(heading.text, "Bots not ranked")
        ranks = [int(r.find_element(By.CSS_SELECTOR, "td").text) for r in rows]
        self.assertEqual(ranks, list(range(1, len(rows) + 1)))
        skills = [float(s) for s in column(DRIVER, "#leaderboard",
                                           place(DRIVER, "#leaderboard", "Skill"))]
        self.assertEqual(skills, sorted(skills, reverse=True))

    def test_numbers_equal_the_json_report(self):
        names = headings(DRIVER, "#leaderboard")
        for row in leaderboard_rows(DRIVER):
            cells = row.find_elements(By.TAG_NAME, "td")
            player = self.players[row.find_element(By.CSS_SELECTOR, "td.name a").text]
            got = dict(zip(names, [c.get_attribute("data-sort") or c.text for c in cells]))
            self.assertEqual(got["Name"], player["name"])
            self.assertEqual(float(got["Skill"]), player["skill"])
            self.assertEqual(float(got["Weighted"]), player["weighted_skill"])
            self.assertEqual(int(got["Kills"]), player["kills"])
            self.assertEqual(int(got["Deaths"]), player["deaths"])
            self.assertEqual(float(got["K/D"]), player["kill_ratio"])
            self.assertEqual(float(got["Kills/min"]), player["kills_per_minute"])
            self.assertEqual(int(got["Teamkills"]), player["teamkills"])
            self.assertEqual(int(got["Suicides"]), player["suicides"])
            self.assertEqual(int(got["Score"]), player["detail"]["score"])
            self.assertEqual(int(got["Played"]), player["time_played"])
        # And on a player's own page.
        first = leaderboard_rows(DRIVER)[0].find_element(By.CSS_SELECTOR, "td.name a")
        player = self.players[first.text]
        first.click()
        self.assertEqual(DRIVER.find_element(By.ID, "player-name").text, player["name"])
        for cell in DRIVER.find_elements(By.CSS_SELECTOR, "#summary td[data-value]"):
            key = cell.get_attribute("data-key")
            want = player["detail"][key] if key == "score" else player[key]
            self.assertEqual(float(cell.get_attribute("data-value")), want, key)
        chart = DRIVER.find_elements(By.CSS_SELECTOR, "svg.chart polyline")
        self.assertEqual(len(chart), 2)

    def test_sorting_by_a_column(self):
        at = place(DRIVER, "#leaderboard", "Kills")
        header = DRIVER.find_element(By.CSS_SELECTOR, f"#leaderboard thead th:nth-child({at}) button")
        self.assertEqual(header.text.strip(), "Kills")
        header.click()
        kills = [int(k) for k in column(DRIVER, "#leaderboard", at)]
        self.assertEqual(kills, sorted(kills, reverse=True))
        header.click()
        kills = [int(k) for k in column(DRIVER, "#leaderboard", at)]
        self.assertEqual(kills, sorted(kills))
        at = place(DRIVER, "#leaderboard", "Name")
        name = DRIVER.find_element(By.CSS_SELECTOR, f"#leaderboard thead th:nth-child({at}) button")
        name.click()
        names = [r.find_element(By.CSS_SELECTOR, "td.name").text for r in leaderboard_rows(DRIVER)]
        # Case and accents set aside: Élodie between Dmitri and Farah.
        self.assertEqual(names, sorted(names, key=lambda n: (fold(n), n)))

    def test_filter_by_name(self):
        field = DRIVER.find_element(By.CSS_SELECTOR, "input.filter")
        field.send_keys("ch")
        shown = [r.find_element(By.CSS_SELECTOR, "td.name").text
                 for r in leaderboard_rows(DRIVER) if r.is_displayed()]
        ranked = [p["name"] for p in REPORT["players"] if p["name"] != "Cheater"]
        self.assertEqual(sorted(shown), sorted(n for n in ranked if "ch" in n.lower()))
        self.assertTrue(shown)

    def test_every_link_resolves_inside_the_site(self):
        pages = ["index.html", "weapons.html", "maps.html", "matches.html"]
        pages += player_pages(SAMPLES_SITE, 4) + match_pages(SAMPLES_SITE)
        assert_links_resolve(self, SAMPLES_SITE, pages)

    def test_addresses_stay_when_the_oldest_log_leaves(self):
        def addresses(site):
            DRIVER.get(url(site, "index.html"))
            links = DRIVER.find_elements(By.CSS_SELECTOR, "#leaderboard td.name a, #banned td.name a")
            return {a.text: a.get_attribute("href")[len(url(site, "")):] for a in links}
        before, after = addresses(SAMPLES_SITE), addresses(FEWER_SITE)
        self.assertTrue(after)
        # Players come and go with the file, and the ranks move, but every
        # player still there keeps the page it had.
        self.assertLess(len(after), len(before))
        for name, page in after.items():
            self.assertEqual(page, before[name], name)
            DRIVER.get(url(FEWER_SITE, page))
            self.assertEqual(DRIVER.find_element(By.ID, "player-name").text, name)


def script_value(path, before):
    """The JSON value a search index script assigns, after `before`."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return json.loads(text[text.index(before) + len(before):text.rindex(";")])


def search_index(site):
    """The names of the search index and the [address, sequence] of each."""
    index = script_value(os.path.join(site, "search-index.js"), "window.brindleSearch = ")
    entries = []
    for block in range((len(index["names"]) + index["block"] - 1) // index["block"]):
        entries += script_value(os.path.join(site, "search-index-%d.js" % block), "] = ")
    return index, entries


def fold(text):
    """Accents and case set aside, as the search box compares."""
    return "".join(c for c in unicodedata.normalize("NFD", text)
                   if not 0x300 <= ord(c) <= 0x36f).lower()


class PagedSite(unittest.TestCase):
    """The samples with five players a page and a title of their own."""

    def test_search_on_the_first_page_finds_a_player_of_the_last(self):
        DRIVER.get(url(PAGED_SITE, "index.html"))
        pages = DRIVER.find_elements(By.CSS_SELECTOR, "nav.pager a[aria-label^='Page ']")
        last = pages[-1].get_attribute("href")
        DRIVER.get(last)
        wanted = leaderboard_rows(DRIVER)[-1].find_element(By.CSS_SELECTOR, "td.name a")
        name, page = wanted.text, wanted.get_attribute("href")
        DRIVER.get(url(PAGED_SITE, "index.html"))
        self.assertNotIn(name, [r.find_element(By.CSS_SELECTOR, "td.name").text
                                for r in leaderboard_rows(DRIVER)])
        box = DRIVER.find_element(By.ID, "player-search")
        box.send_keys(name)
        found = WebDriverWait(DRIVER, 10).until(
            lambda d: d.find_elements(By.CSS_SELECTOR, "#player-results a"))
        self.assertIn(name, [a.text for a in found])
        link = next(a for a in found if a.text == name)
        self.assertEqual(link.get_attribute("href"), page)
        link.click()
        self.assertEqual(DRIVER.find_element(By.ID, "player-name").text, name)
        # From a player's page one folder down, the links lead home as well.
        box = DRIVER.find_element(By.ID, "player-search")
        box.send_keys("oskar")
        found = WebDriverWait(DRIVER, 10).until(
            lambda d: d.find_elements(By.CSS_SELECTOR, "#player-results a"))
        found[0].click()
        self.assertEqual(DRIVER.find_element(By.ID, "player-name").text, "Oskar")

    def test_the_index_lists_every_player_once(self):
        index, entries = search_index(PAGED_SITE)
        self.assertEqual(len(index["names"]), len(entries))
        self.assertEqual(sorted(e[1] for e in entries),
                         sorted(p["sequence"] for p in REPORT["players"]))
        by_sequence = {p["sequence"]: p for p in REPORT["players"]}
        for name, entry in zip(index["names"], entries):
            self.assertTrue(os.path.isfile(os.path.join(PAGED_SITE, entry[0])), entry)
            self.assertEqual(name, by_sequence[entry[1]]["name"])
        # The ranked first, in rank order.
        ranked = ranked_names(REPORT)
        self.assertEqual(index["ranked"], len(ranked))
        self.assertEqual(index["names"][:len(ranked)], ranked)

    def test_pager_title_and_link_preview(self):
        DRIVER.get(url(PAGED_SITE, "index-2.html"))
        pager = DRIVER.find_element(By.CSS_SELECTOR, "nav.pager")
        self.assertEqual(pager.find_element(By.CSS_SELECTOR, "a[rel=prev]").get_attribute("href"),
                         url(PAGED_SITE, "index.html"))
        self.assertEqual(pager.find_element(By.CSS_SELECTOR, "a[rel=next]").get_attribute("href"),
                         url(PAGED_SITE, "index-3.html"))
        self.assertEqual(pager.find_element(By.CSS_SELECTOR, "[aria-current=page]").text, "2")
        self.assertEqual(DRIVER.title, "Leaderboard, page 2 · Friday <Night> League")
        self.assertEqual(DRIVER.find_element(By.CSS_SELECTOR, "header .brand").text,
                         "Friday <Night> League")
        og = DRIVER.find_element(By.CSS_SELECTOR, "meta[property='og:title']")
        self.assertEqual(og.get_attribute("content"), DRIVER.title)
        icon = DRIVER.find_element(By.CSS_SELECTOR, "link[rel=icon]").get_attribute("href")
        self.assertTrue(os.path.isfile(urllib.request.url2pathname(urllib.parse.urlparse(icon).path)))
        DRIVER.get(url(PAGED_SITE, "index.html"))
        self.assertEqual(DRIVER.find_element(By.TAG_NAME, "h1").text, "Friday <Night> League")
        self.assertEqual(DRIVER.find_elements(By.CSS_SELECTOR, "nav.pager a[rel=prev]"), [])
        # The leaderboard comes first; the run's facts are in the footer.
        self.assertEqual(DRIVER.find_element(By.CSS_SELECTOR, "main h2").text.split("\n")[0],
                         "Leaderboard page 1 of 5")
        self.assertEqual(DRIVER.find_element(By.ID, "files-read").find_element(
            By.XPATH, "ancestor::footer").tag_name, "footer")
        description = DRIVER.find_element(By.CSS_SELECTOR, "meta[property='og:description']")
        self.assertIn("players ranked by skill", description.get_attribute("content"))


def run_axe(driver):
    """axe-core's violations on the page now loaded, as (rule, targets)."""
    with open(AXE, encoding="utf-8") as f:
        driver.execute_script(f.read())
    violations = driver.execute_async_script(
        "var done = arguments[0];"
        "axe.run(document, {resultTypes: ['violations']})"
        ".then(r => done(r.violations.map(v => [v.id, v.impact,"
        " v.nodes.slice(0, 3).map(n => n.target.join(' '))])),"
        " e => done([['axe failed', String(e), []]]));")
    return violations


class Accessibility(unittest.TestCase):
    """axe-core on every kind of page, in the light and the dark scheme."""

    def test_axe_finds_no_violation_in_light_or_dark(self):
        self.assertTrue(AXE and os.path.isfile(AXE), "BRINDLE_AXE names no axe.min.js: " + AXE)
        pages = ["index.html", "index-2.html", "weapons.html", "maps.html"]
        pages += player_pages(PAGED_SITE, 2)
        pages += ["matches.html"] + match_pages(PAGED_SITE)[:2]
        DRIVER.set_script_timeout(60)
        try:
            for scheme in ["light", "dark"]:
                DRIVER.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                    "features": [{"name": "prefers-color-scheme", "value": scheme}]})
                for page in pages:
                    DRIVER.get(url(PAGED_SITE, page))
                    self.assertEqual(DRIVER.execute_script(
                        "return matchMedia('(prefers-color-scheme: dark)').matches"),
                        scheme == "dark")
                    self.assertEqual(run_axe(DRIVER), [], (scheme, page))
        finally:
            DRIVER.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


class Phone(unittest.TestCase):
    """What a phone 390 px wide shows."""

    def test_names_stay_in_view_and_the_chart_is_readable(self):
        phone = DRIVER
        phone.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
        try:
            phone.get(url(SAMPLES_SITE, "index.html"))
            width = phone.execute_script("return document.documentElement.clientWidth")
            self.assertLessEqual(width, 390)
            # The page itself does not scroll sideways; the table does,
            # inside its box, and the name column stays where it was.
            self.assertLessEqual(phone.execute_script(
                "return document.documentElement.scrollWidth"), width)
            box = phone.find_element(By.CSS_SELECTOR, "#leaderboard").find_element(By.XPATH, "..")
            name = phone.find_element(By.CSS_SELECTOR, "#leaderboard tbody td.name")
            before = name.rect["x"]
            phone.execute_script("arguments[0].scrollLeft = 400", box)
            self.assertGreater(phone.execute_script("return arguments[0].scrollLeft", box), 0)
            after = name.rect["x"]
            self.assertGreaterEqual(after, 0)
            self.assertLessEqual(after, before)
            self.assertLess(after + 20, width)
            # No name is broken inside a word: each word of a name cell
            # stands on one line.
            broken = phone.execute_script(
                "return Array.from(document.querySelectorAll('#leaderboard td.name a'))"
                ".filter(a => a.textContent.indexOf(' ') < 0 &&"
                " a.getClientRects().length > 1).map(a => a.textContent);")
            self.assertEqual(broken, [])
            # The skill chart's text is at least 10 px on screen.
            phone.find_element(By.CSS_SELECTOR, "#leaderboard td.name a").click()
            sizes = phone.execute_script(
                "return Array.from(document.querySelectorAll('svg.skill-chart text'))"
                ".map(t => t.getBoundingClientRect().height);")
            self.assertTrue(sizes)
            self.assertGreaterEqual(min(sizes), 10, sizes)
            # Headings stick: scrolled down the box, the heading row is still on top.
            phone.get(url(SAMPLES_SITE, "index.html"))
            head = phone.find_element(By.CSS_SELECTOR, "#leaderboard thead th")
            self.assertEqual(head.value_of_css_property("position"), "sticky")
        finally:
            phone.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
def page_kinds(site):
    """One page of each kind: the boards, the lists, a player and a match."""
    pages = [p for p in ["index.html", "index-7d.html", "index-30d.html", "weapons.html",
                         "maps.html", "matches.html"] if os.path.exists(os.path.join(site, p))]
    return pages + player_pages(site, 1) + match_pages(site)[-1:]


SCREENS = [("desktop", 1280, 1000, False), ("phone", 390, 844, True)]


def on_screen(driver, width, height, mobile):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})


class Layout(unittest.TestCase):
    """How the pages sit on a desktop of 1280 px and a phone of 390 px."""

    def tearDown(self):
        DRIVER.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_no_page_scrolls_on_below_its_footer(self):
        for screen, width, height, mobile in SCREENS:
            on_screen(DRIVER, width, height, mobile)
            for site in (CROWD_SITE, SAMPLES_SITE, PERIOD_SITE):
                for page in page_kinds(site):
                    DRIVER.get(url(site, page))
                    below = DRIVER.execute_script(
                        "var f = document.querySelector('footer').getBoundingClientRect();"
                        "return document.documentElement.scrollHeight -"
                        " Math.max(innerHeight, f.bottom + scrollY);")
                    self.assertLessEqual(below, 50, (screen, site, page))

    def test_on_a_desktop_every_table_fits_its_column(self):
        on_screen(DRIVER, 1280, 1000, False)
        # The game's own figures make the widest match tables.
        for site in (CROWD_SITE, SAMPLES_SITE, SERVERS_SITE, REAL_SITE, FIGURES_SITE):
            for page in page_kinds(site):
                DRIVER.get(url(site, page))
                wider = DRIVER.execute_script(
                    "var main = document.querySelector('main'), style = getComputedStyle(main);"
                    "var column = main.clientWidth - parseFloat(style.paddingLeft) -"
                    " parseFloat(style.paddingRight);"
                    "return Array.from(document.querySelectorAll('table'))"
                    ".filter(t => t.getBoundingClientRect().width > column + 0.5)"
                    ".map(t => [t.id || t.className, t.getBoundingClientRect().width, column]);")
                self.assertEqual(wider, [], (site, page))
                self.assertLessEqual(DRIVER.execute_script(
                    "return document.documentElement.scrollWidth - innerWidth"), 0, (site, page))

    def test_a_phones_first_screen(self):
        on_screen(DRIVER, 390, 844, True)
        for site in (CROWD_SITE, SERVERS_SITE, REAL_SITE):
            for page in page_kinds(site):
                DRIVER.get(url(site, page))
                header = DRIVER.find_element(By.CSS_SELECTOR, "header.top").rect["height"]
                self.assertLessEqual(header, 120, (site, page))
            # The name and the skill of the first three players are in view
            # and nothing covers them.
            boards = 0
            for board in [p for p in page_kinds(site) if p.startswith("index")]:
                DRIVER.get(url(site, board))
                if not DRIVER.find_elements(By.ID, "leaderboard"):
                    continue  # a period with no game in it
                boards += 1
                skill = DRIVER.execute_script(
                    "return Array.from(document.querySelectorAll('#leaderboard thead th'))"
                    ".findIndex(th => th.textContent.trim() === 'Skill') + 1;")
                self.assertGreater(skill, 0, (site, board))
                hidden = DRIVER.execute_script(
                    "var skill = arguments[0], out = [];"
                    "Array.from(document.querySelectorAll('#leaderboard tbody tr')).slice(0, 3)"
                    ".forEach(function (row) {"
                    "  [row.querySelector('td.name a'), row.children[skill - 1]].forEach("
                    "   function (cell) {"
                    "    var r = cell.getBoundingClientRect();"
                    "    var seen = r.left >= 0 && r.top >= 0 && r.right <= innerWidth &&"
                    "      r.bottom <= innerHeight && r.width > 0 &&"
                    "      cell.contains(document.elementFromPoint(r.left + r.width / 2,"
                    "                                              r.top + r.height / 2));"
                    "    if (!seen) out.push(cell.textContent);"
                    "  });"
                    "});"
                    "return out;", skill)
                self.assertEqual(hidden, [], (site, board))
            self.assertGreater(boards, 0, site)
            # Each match of the list has a link into it in view across.
            DRIVER.get(url(site, "matches.html"))
            rows = DRIVER.execute_script(
                "return Array.from(document.querySelectorAll('table.matches tbody tr'))"
                ".map(row => Array.from(row.querySelectorAll('a[href^=\"matches/\"]'))"
                "  .some(a => { var r = a.getBoundingClientRect();"
                "               return r.left >= 0 && r.right <= innerWidth && r.width > 0; }));")
            self.assertTrue(rows, site)
            self.assertTrue(all(rows), (site, rows))
            first = DRIVER.find_element(By.CSS_SELECTOR, "table.matches tbody tr a").rect
            self.assertLessEqual(first["y"] + first["height"], 844, site)
            # Chart text is at least 10 px on screen.
            DRIVER.get(url(site, "weapons.html"))
            sizes = DRIVER.execute_script(
                "return Array.from(document.querySelectorAll('svg.chart text')).map(t =>"
                " parseFloat(getComputedStyle(t).fontSize) * t.getScreenCTM().a);")
            self.assertTrue(sizes, site)
            self.assertGreaterEqual(min(sizes), 10, (site, sizes))


def match_pages(site):
    return ["matches/" + p for p in sorted(os.listdir(os.path.join(site, "matches")))
            if p.endswith(".html")]


def assert_links_resolve(test, site, pages):
    for page in pages:
        DRIVER.get(url(site, page))
        links = DRIVER.find_elements(By.CSS_SELECTOR, "a[href], link[href]")
        test.assertTrue(links, page)
        for link in links:
            target = urllib.parse.urlparse(link.get_attribute("href"))
            test.assertEqual(target.scheme, "file", page)
            path = urllib.request.url2pathname(target.path)
            test.assertTrue(path.startswith(site + os.sep), (page, path))
            test.assertTrue(os.path.isfile(path), (page, path))


def visible(raw):
    """The text a page shows for log bytes: U+FFFD and U+2400 symbols."""
    text = raw.decode("utf-8", errors="replace")
    return "".join(chr(0x2400 + ord(c)) if ord(c) < 0x20 else "\u2421" if c == "\x7f" else c
                   for c in text)


class HostileSite(unittest.TestCase):
    PAGES = ["index.html", "weapons.html", "maps.html"]

    def pages(self):
        return self.PAGES + player_pages(HOSTILE_SITE)

    def assert_nothing_ran(self, page):
        self.assertIsNone(DRIVER.execute_script("return window.pwned;"), page)
        self.assertNotEqual(DRIVER.title, "pwned", page)
        # Our one script and no element, attribute or link of theirs.
        self.assertEqual(len(DRIVER.find_elements(By.TAG_NAME, "script")), 1, page)
        self.assertEqual(DRIVER.find_elements(By.TAG_NAME, "img"), [], page)
        self.assertEqual(DRIVER.find_elements(By.TAG_NAME, "b"), [], page)
        handlers = DRIVER.execute_script(
            "return Array.from(document.querySelectorAll('*')).flatMap("
            "e => Array.from(e.attributes).filter(a => a.name.startsWith('on')))"
            ".map(a => a.name);")
        self.assertEqual(handlers, [], page)

    def test_hostile_names_stay_text_and_run_nothing(self):
        for page in self.pages():
            DRIVER.get(url(HOSTILE_SITE, page))
            self.assert_nothing_ran(page)

    def test_the_search_shows_hostile_names_as_text(self):
        DRIVER.get(url(HOSTILE_SITE, "index.html"))
        box = DRIVER.find_element(By.ID, "player-search")
        box.send_keys("<")
        found = WebDriverWait(DRIVER, 10).until(
            lambda d: d.find_elements(By.CSS_SELECTOR, "#player-results a"))
        names = {a.text for a in found}
        self.assertIn(visible(hostile_logs.SCRIPT.encode()), names)
        self.assertIn(visible(hostile_logs.IMG.encode()), names)
        self.assertIsNone(DRIVER.execute_script("return window.pwned;"))
        self.assertEqual(DRIVER.find_elements(By.CSS_SELECTOR, "#player-results img"), [])
        # Our one script file and the index it loaded (the names and the
        # one block of addresses of this small site), nothing else.
        ours = [name for name in os.listdir(HOSTILE_SITE)
                if name.startswith("site-") and name.endswith(".js")]
        self.assertEqual(len(ours), 1, ours)
        scripts = sorted(s.get_attribute("src") for s in DRIVER.find_elements(By.TAG_NAME, "script"))
        self.assertEqual(scripts, [url(HOSTILE_SITE, "search-index-0.js"),
                                   url(HOSTILE_SITE, "search-index.js"), url(HOSTILE_SITE, ours[0])])

    def test_each_hostile_text_is_shown_as_it_was_written(self):
        DRIVER.get(url(HOSTILE_SITE, "index.html"))
        names = {c.text for c in DRIVER.find_elements(By.CSS_SELECTOR, "#leaderboard td.name a")}
        want = {visible(p) for p in hostile_logs.PLAYERS if not p.startswith(b"Mallory")}
        want.add("it's \"quoted\"")
        want.discard(visible(hostile_logs.QUOTES.encode()))
        want.add("Mallory")
        self.assertEqual(names, want)
        mallory = DRIVER.find_element(By.LINK_TEXT, "Mallory")
        self.assertEqual(mallory.get_attribute("title"), "STEAM_0:1:4242")
        row = mallory.find_element(By.XPATH, "ancestor::tr")
        self.assertEqual(row.find_element(By.CSS_SELECTOR, "td.id").text, "STEAM_0:1:4242")

        DRIVER.get(url(HOSTILE_SITE, "weapons.html"))
        weapons = {c.text for c in DRIVER.find_elements(By.CSS_SELECTOR, "#weapons td.name")}
        want = {visible(w) for w in hostile_logs.WEAPONS if w != hostile_logs.QUOTES.encode()}
        self.assertEqual(weapons - {"it's \"quoted\""}, want)
        labels = DRIVER.execute_script(
            "return Array.from(document.querySelectorAll('svg.bars title')).map(t => t.textContent);")
        self.assertIn(hostile_logs.SVG, labels)

        DRIVER.get(url(HOSTILE_SITE, "maps.html"))
        maps = {c.text for c in DRIVER.find_elements(By.CSS_SELECTOR, "#maps td.name")}
        # Map names are lower-cased when a map starts.
        self.assertEqual(maps, {visible(m.lower()) for m in hostile_logs.MAPS})


class MatchPages(unittest.TestCase):
    def matches(self, *args):
        out = subprocess.run([BRINDLE, "-c", "samples/brindle.ini", "--format", "json", "matches",
                              *args], cwd=SOURCE, check=True, stdout=subprocess.PIPE).stdout
        return json.loads(out)["matches"]

    def test_scoreboards_equal_the_matches_json(self):
        for match in self.matches():
            DRIVER.get(url(SAMPLES_SITE, "matches/" + match["file"] + ".html"))
            self.assertEqual(DRIVER.find_element(By.ID, "match-file").text, match["file"])
            self.assertEqual(DRIVER.find_element(By.ID, "match-maps").text, ", ".join(match["maps"]))
            rows = DRIVER.find_elements(By.CSS_SELECTOR, "table.scoreboard tbody tr")
            shown = {}
            for row in rows:
                cells = [c.text for c in row.find_elements(By.TAG_NAME, "td")]
                shown[cells[0]] = (int(cells[1]), int(cells[2]), cells[8], cells[9])
            want = {p["name"]: (p["kills"], p["deaths"],
                                "%.1f" % p["skill_before"] if p["skill_before"] is not None else "-",
                                "%.1f" % p["skill_after"] if p["skill_after"] is not None else "-")
                    for p in match["players"]}
            self.assertEqual(shown, want, match["file"])
            # Every player links to the page of the same name.
            links = [(a.text, a.get_attribute("href"))
                     for a in DRIVER.find_elements(By.CSS_SELECTOR, "table.scoreboard td.name a")]
            self.assertEqual(len(links), len(match["players"]))
            for name, href in links:
                DRIVER.get(href)
                self.assertEqual(DRIVER.find_element(By.ID, "player-name").text, name)

    def test_lists_are_newest_first_and_link_every_match(self):
        newest = sorted(self.matches(), key=lambda m: -m["first_time"])
        DRIVER.get(url(SAMPLES_SITE, "matches.html"))
        files = [a.text for a in DRIVER.find_elements(By.CSS_SELECTOR, "table.matches tbody tr td:last-child a")]
        self.assertEqual(files, [m["file"] for m in newest])
        DRIVER.get(url(SAMPLES_SITE, "index.html"))
        latest = [a.text for a in DRIVER.find_elements(By.CSS_SELECTOR, "table.matches tbody tr td:last-child a")]
        self.assertEqual(latest, files[:10])
        DRIVER.get(url(SAMPLES_SITE, player_pages(SAMPLES_SITE)[0]))
        recent = DRIVER.find_elements(By.CSS_SELECTOR, "#player-matches tbody tr")
        self.assertTrue(recent)
        assert_links_resolve(self, SAMPLES_SITE, [player_pages(SAMPLES_SITE)[0]])

    def test_hostile_file_and_player_names_stay_text(self):
        for site in (HOSTILE_SITE, ODD_SITE):
            pages = ["matches.html", "index.html"] + match_pages(site)
            assert_links_resolve(self, site, pages)
            for page in pages:
                DRIVER.get(url(site, page))
                HostileSite.assert_nothing_ran(self, page)
        # Page names keep only safe bytes and stay apart.
        # Each page has its JSON beside it, under the same safe name.
        self.assertEqual(sorted(os.listdir(os.path.join(ODD_SITE, "matches"))),
                         sorted(stem + kind for stem in
                                ["_img_src_x_onerror__window.pwned_1__.log", "a_b.log",
                                 "a_b.log-2", "___.log"] for kind in (".html", ".json")))
        DRIVER.get(url(ODD_SITE, "matches.html"))
        shown = {a.text for a in DRIVER.find_elements(By.CSS_SELECTOR, "table.matches td:last-child a")}
        self.assertEqual(shown, {visible(n.encode()) for n in ODD_NAMES})
        DRIVER.get(url(HOSTILE_SITE, match_pages(HOSTILE_SITE)[0]))
        names = {a.text for a in DRIVER.find_elements(By.CSS_SELECTOR, "table.scoreboard td.name")}
        self.assertIn("Mallory", names)

    def test_no_page_is_wider_than_a_phone(self):
        narrow = new_driver()
        try:
            narrow.set_window_size(390, 844)
            for site in (SAMPLES_SITE, HOSTILE_SITE, ODD_SITE):
                for page in ["matches.html", "index.html"] + match_pages(site)[:2] + player_pages(site, 1):
                    narrow.get(url(site, page))
                    wide = narrow.execute_script(
                        "return [document.documentElement.scrollWidth, window.innerWidth];")
                    self.assertLessEqual(wide[0], wide[1], (site, page))
        finally:
            narrow.quit()
class LargeMatch(unittest.TestCase):
    """A match of 3,000 players on two teams: its page shows the first
    rows of each team and links to further pages that hold the others."""

    def scoreboard_names(self):
        # In one call: a WebDriver call per cell would take minutes here.
        return DRIVER.execute_script(
            "return Array.from(document.querySelectorAll('table.scoreboard td.name'))"
            ".map(c => c.innerText.trim());")

    def test_the_page_links_the_rest_and_each_player_is_on_one_page_once(self):
        out = subprocess.run([BRINDLE, "--format", "json", "matches", "crowd.log", LARGE_LOGS],
                             check=True, stdout=subprocess.PIPE).stdout
        # The page shows a player's name without its <uid><ID>.
        players = [p["name"].split("<")[0] for p in json.loads(out)["matches"][0]["players"]]
        self.assertEqual(len(players), 3000)
        files = os.listdir(os.path.join(LARGE_SITE, "matches"))
        self.assertGreater(len([f for f in files if f.endswith(".html")]), 2)
        for name in files:
            self.assertLessEqual(os.path.getsize(os.path.join(LARGE_SITE, "matches", name)),
                                 MOST_PAGE_BYTES, name)
        first = url(LARGE_SITE, "matches/crowd.log.html")
        DRIVER.get(first)
        shown = self.scoreboard_names()
        for table in DRIVER.find_elements(By.CSS_SELECTOR, "table.scoreboard"):
            self.assertLessEqual(len(table.find_elements(By.CSS_SELECTOR, "tbody tr")), 300)
        self.assertEqual(DRIVER.find_element(By.ID, "match-players").text, "3000")
        # Each team's link leads to the further page where its rows go on.
        links = DRIVER.find_elements(By.CSS_SELECTOR, "p.more a[href*='~']")
        self.assertEqual(len(links), 2)
        second_team = links[1].get_attribute("href")
        links[0].click()
        self.assertIn("~2.html#team-1", DRIVER.current_url)
        self.assertEqual(DRIVER.find_element(By.CSS_SELECTOR, "#team-1 h2").text, "Team Blue")
        rest, pages = [], 0
        while True:
            pages += 1
            self.assertEqual(DRIVER.find_element(By.ID, "match-back").get_attribute("href"), first)
            rest += self.scoreboard_names()
            following = DRIVER.find_elements(By.CSS_SELECTOR, "nav.pager a[rel=next]")
            if not following:
                break
            following[0].click()
        self.assertGreater(pages, 1)
        # Every other player exactly once, none of them on the match's page.
        self.assertEqual(len(rest), len(set(rest)))
        self.assertFalse(set(rest) & set(shown))
        self.assertEqual(sorted(shown + rest), sorted(players))
        DRIVER.get(second_team)
        self.assertEqual(DRIVER.find_element(By.CSS_SELECTOR, "#team-2 h2").text, "Team Red")
        # The match page's own scoreboard link back goes to the match.
        DRIVER.find_element(By.ID, "match-back").click()
        self.assertEqual(DRIVER.current_url, first)

    def test_both_kinds_of_page_end_at_their_footer_and_never_scroll_sideways(self):
        try:
            for screen, width, height, mobile in SCREENS:
                on_screen(DRIVER, width, height, mobile)
                for page in ["matches/crowd.log.html", "matches/crowd.log~2.html"]:
                    DRIVER.get(url(LARGE_SITE, page))
                    below = DRIVER.execute_script(
                        "var f = document.querySelector('footer').getBoundingClientRect();"
                        "return document.documentElement.scrollHeight -"
                        " Math.max(innerHeight, f.bottom + scrollY);")
                    self.assertLessEqual(below, 50, (screen, page))
                    self.assertLessEqual(DRIVER.execute_script(
                        "return document.documentElement.scrollWidth - innerWidth"), 0,
                        (screen, page))
        finally:
            DRIVER.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_a_further_page_sorts_and_axe_finds_nothing(self):
        DRIVER.get(url(LARGE_SITE, "matches/crowd.log~2.html"))
        at = place(DRIVER, "table.scoreboard", "Deaths")
        DRIVER.find_element(By.CSS_SELECTOR,
                            f"table.scoreboard thead th:nth-child({at}) button").click()
        deaths = [int(k) for k in DRIVER.execute_script(
            "return Array.from(document.querySelectorAll("
            "'table.scoreboard tbody tr td:nth-child(' + arguments[0] + ')'))"
            ".map(c => c.getAttribute('data-sort') || c.textContent);", at)]
        self.assertGreater(len(deaths), 300)
        self.assertNotEqual(len(set(deaths)), 1)
        self.assertEqual(deaths, sorted(deaths, reverse=True))
        self.assertTrue(AXE and os.path.isfile(AXE), "BRINDLE_AXE names no axe.min.js: " + AXE)
        DRIVER.set_script_timeout(120)
        for page in ["matches/crowd.log.html", "matches/crowd.log~2.html"]:
            DRIVER.get(url(LARGE_SITE, page))
            self.assertEqual(run_axe(DRIVER), [], page)


def board_rows(page_url):
    """(name, rank, move symbol, move words) of each row of a leaderboard."""
    DRIVER.get(page_url)
    rows = []
    for row in leaderboard_rows(DRIVER):
        move = row.find_element(By.CSS_SELECTOR, "td.move")
        symbol = move.find_element(By.CSS_SELECTOR, "[aria-hidden=true]")
        words = move.find_element(By.CSS_SELECTOR, ".visually-hidden")
        rows.append((row.find_element(By.CSS_SELECTOR, "td.name a").text,
                     int(row.find_element(By.CSS_SELECTOR, "td").text),
                     symbol.get_attribute("textContent"), words.get_attribute("textContent")))
    return rows


def expected_move(name, rank, before, since):
    """The symbol and the words of a move against the ranks `before`."""
    if name not in before:
        return "new", "new since " + since
    change = before.index(name) + 1 - rank
    if change == 0:
        return "=", "no change since " + since
    places = "place" if abs(change) == 1 else "places"
    if change > 0:
        return "\u25b2%d" % change, "up %d %s since %s" % (change, places, since)
    return "\u25bc%d" % -change, "down %d %s since %s" % (-change, places, since)


class PeriodBoards(unittest.TestCase):
    BOARDS = ["index.html", "index-2d.html", "index-1w.html"]

    def test_every_page_leads_to_every_board(self):
        pages = ["index.html", "index-2d.html", "weapons.html", "maps.html"]
        pages += player_pages(PERIOD_SITE, 2)
        for page in pages:
            DRIVER.get(url(PERIOD_SITE, page))
            links = DRIVER.find_elements(By.CSS_SELECTOR, "nav.boards a")
            self.assertEqual([a.text for a in links], ["All time", "Last 2 days", "Last week"], page)
            targets = [os.path.relpath(urllib.request.url2pathname(
                urllib.parse.urlparse(a.get_attribute("href")).path), PERIOD_SITE) for a in links]
            self.assertEqual(targets, self.BOARDS, page)
            current = [a.text for a in links if a.get_attribute("aria-current") == "page"]
            want = {"index.html": ["All time"], "index-2d.html": ["Last 2 days"]}.get(page, [])
            self.assertEqual(current, want, page)

    def test_a_period_board_is_the_run_over_the_periods_files(self):
        report = json_report("--since", "2d", env=NOW)
        DRIVER.get(url(PERIOD_SITE, "index-2d.html"))
        self.assertEqual(DRIVER.find_element(By.CSS_SELECTOR, "main h2").text, "Last 2 days")
        names = [r.find_element(By.CSS_SELECTOR, "td.name a").text for r in leaderboard_rows(DRIVER)]
        self.assertEqual(names, ranked_names(report))
        # Its players link to their all-time pages, whose names they carry.
        link = leaderboard_rows(DRIVER)[0].find_element(By.CSS_SELECTOR, "td.name a")
        name = link.text
        link.click()
        self.assertEqual(DRIVER.find_element(By.ID, "player-name").text, name)

    def test_moves_against_the_board_one_period_earlier(self):
        cases = [("index-2d.html", ["--since", "4d", "--until", "2d"], "2 days ago"),
                 ("index-1w.html", ["--since", "2w", "--until", "1w"], "1 week ago"),
                 ("index.html", ["--until", "2d"], "2 days ago")]
        for page, earlier, since in cases:
            before = ranked_names(json_report(*earlier, env=NOW))
            rows = board_rows(url(PERIOD_SITE, page))
            self.assertTrue(rows, page)
            for name, rank, symbol, words in rows:
                self.assertEqual((symbol, words), expected_move(name, rank, before, since),
                                 (page, name))
        # The samples give the 2-day board every kind of move.
        kinds = {symbol[0] for _, _, symbol, _ in board_rows(url(PERIOD_SITE, "index-2d.html"))}
        self.assertEqual(kinds, {"n", "=", "\u25b2", "\u25bc"})

    def test_the_move_is_told_in_words_not_only_by_the_arrow(self):
        DRIVER.get(url(PERIOD_SITE, "index-2d.html"))
        cell = leaderboard_rows(DRIVER)[0].find_element(By.CSS_SELECTOR, "td.move")
        words = cell.find_element(By.CSS_SELECTOR, ".visually-hidden")
        # Hidden from the eye, there for a screen reader: one pixel, clipped.
        self.assertEqual(words.size, {"width": 1, "height": 1})
        self.assertTrue(words.get_attribute("textContent"))
        self.assertEqual(cell.get_attribute("title"), words.get_attribute("textContent"))
        header = DRIVER.find_elements(By.CSS_SELECTOR, "#leaderboard thead th")[1]
        self.assertEqual(header.text.strip(), "Move")

    def test_a_players_page_shows_each_periods_rank_and_values(self):
        reports = {"Last 2 days": json_report("--since", "2d", env=NOW),
                   "Last week": json_report("--since", "1w", env=NOW)}
        DRIVER.get(url(PERIOD_SITE, "index.html"))
        pages = {a.text: a.get_attribute("href")
                 for a in DRIVER.find_elements(By.CSS_SELECTOR, "#leaderboard td.name a")}
        ranked_2d = ranked_names(reports["Last 2 days"])
        # One who played in both periods, and one who did not play lately.
        absent = [n for n in pages if n not in ranked_2d]
        self.assertTrue(absent)
        for name in [ranked_2d[0], absent[0]]:
            DRIVER.get(pages[name])
            rows = DRIVER.find_elements(By.CSS_SELECTOR, "#periods tbody tr")
            self.assertEqual([r.find_element(By.TAG_NAME, "th").text for r in rows],
                             ["Last 2 days", "Last week"], name)
            for row in rows:
                label = row.find_element(By.TAG_NAME, "th").text
                cells = [c.text for c in row.find_elements(By.TAG_NAME, "td")]
                ranked = ranked_names(reports[label])
                if name not in ranked:
                    self.assertEqual(cells, ["did not play"], (name, label))
                    continue
                player = [p for p in reports[label]["players"] if p["name"] == name][0]
                self.assertEqual(int(cells[0]), ranked.index(name) + 1, (name, label))
                self.assertEqual(cells[1], "%.1f" % player["skill"], (name, label))
                self.assertEqual(int(cells[2]), player["kills"], (name, label))
                self.assertEqual(int(cells[3]), player["deaths"], (name, label))


def newest_log_day(folder):
    """The day of the last line of the newest log, as YYYY-MM-DD."""
    days = []
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            stamps = [line[2:12] for line in f if line.startswith("L ")]
        month, day, year = stamps[-1].split("/")
        days.append("%s-%s-%s" % (year, month, day))
    return max(days)


class Search(unittest.TestCase):
    """The search box over a crowd of accented, upper and lower case names."""

    def setUp(self):
        DRIVER.get(url(CROWD_SITE, "index.html"))
        self.box = DRIVER.find_element(By.ID, "player-search")

    def tearDown(self):
        DRIVER.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def results(self):
        return [a.text for a in DRIVER.find_elements(By.CSS_SELECTOR, "#player-results a")]

    def search(self, text):
        self.box.clear()
        self.box.send_keys(text)
        status = DRIVER.find_element(By.ID, "player-search-status")
        WebDriverWait(DRIVER, 10).until(
            lambda d: status.get_attribute("textContent") not in ("", "Loading the players"))
        return status.get_attribute("textContent")

    def test_case_and_accents_are_set_aside_and_the_count_is_told(self):
        index, _ = search_index(CROWD_SITE)
        for query, want in [("elodie", "Élodie"), ("ELODIE", "Élodie"), ("zoe", "Zoë"),
                            ("ÉMILE", "émile"), ("Adam", "adam"), ("crowd07", "Crowd070")]:
            status = self.search(query)
            self.assertIn(want, self.results(), query)
            found = [n for n, i in zip(index["names"], index["ids"] or [""] * len(index["names"]))
                     if fold(query) in fold(n) + "\n" + fold(i)]
            self.assertEqual(status, "1 player found" if len(found) == 1
                             else "%d players found" % len(found), query)
            self.assertEqual(self.results(), found[:20], query)
        self.assertEqual(self.search("no such player"), "No player found")

    def test_arrow_keys_escape_and_a_click_outside(self):
        self.search("crowd")
        links = DRIVER.find_elements(By.CSS_SELECTOR, "#player-results a")
        self.assertGreater(len(links), 2)
        active = lambda: DRIVER.switch_to.active_element
        self.box.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(active(), links[0])
        active().send_keys(Keys.ARROW_DOWN)
        self.assertEqual(active(), links[1])
        active().send_keys(Keys.ARROW_UP)
        active().send_keys(Keys.ARROW_UP)
        self.assertEqual(active(), self.box)
        self.box.send_keys(Keys.ARROW_DOWN)
        active().send_keys(Keys.ESCAPE)
        self.assertEqual(self.results(), [])
        self.assertEqual(active(), self.box)
        self.search("crowd")
        self.assertTrue(self.results())
        DRIVER.find_element(By.TAG_NAME, "h1").click()
        self.assertEqual(self.results(), [])

    def test_a_search_loads_the_names_and_only_the_blocks_it_shows(self):
        index, entries = search_index(CROWD_SITE)
        self.assertGreater(len(entries), index["block"])  # more than one block
        last = index["names"][-1]
        # One search, as if pasted: its blocks alone load.
        DRIVER.execute_script("arguments[0].value = arguments[1];"
                              "arguments[0].dispatchEvent(new Event('input'));", self.box, last)
        WebDriverWait(DRIVER, 10).until(lambda d: d.find_elements(By.LINK_TEXT, last))
        loaded = [e.get_attribute("src") for e in DRIVER.find_elements(By.CSS_SELECTOR, "script")
                  if "search-index" in (e.get_attribute("src") or "")]
        hits = [i for i, n in enumerate(index["names"]) if fold(last) in fold(n)]
        blocks = sorted({i // index["block"] for i in hits[:20]})
        self.assertEqual(sorted(loaded), sorted(
            [url(CROWD_SITE, "search-index.js")] +
            [url(CROWD_SITE, "search-index-%d.js" % b) for b in blocks]))
        link = DRIVER.find_element(By.LINK_TEXT, last)
        self.assertEqual(link.get_attribute("href"), url(CROWD_SITE, entries[hits[0]][0]))

    def test_axe_finds_nothing_with_the_list_open(self):
        self.assertTrue(AXE and os.path.isfile(AXE), "BRINDLE_AXE names no axe.min.js: " + AXE)
        DRIVER.set_script_timeout(60)
        try:
            for scheme in ["light", "dark"]:
                DRIVER.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                    "features": [{"name": "prefers-color-scheme", "value": scheme}]})
                for screen, width, height, mobile in SCREENS:
                    on_screen(DRIVER, width, height, mobile)
                    for page in ["index.html", "matches.html", player_pages(CROWD_SITE)[0]]:
                        DRIVER.get(url(CROWD_SITE, page))
                        self.box = DRIVER.find_element(By.ID, "player-search")
                        self.search("o")
                        self.assertTrue(self.results())
                        self.assertEqual(run_axe(DRIVER), [], (scheme, screen, page))
        finally:
            DRIVER.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def test_sorting_by_name_sets_case_and_accents_aside(self):
        DRIVER.find_element(By.XPATH, "//table[@id='leaderboard']//th[.//text()='Name']//button").click()
        names = [a.text for a in DRIVER.find_elements(By.CSS_SELECTOR, "#leaderboard td.name a")]
        self.assertEqual(names, sorted(names, key=lambda n: (fold(n), n)))
        self.assertLess(names.index("Élodie"), names.index("Zoë"))
        self.assertLess(names.index("adam"), names.index("Bob"))


class Values(unittest.TestCase):
    """Odd values come with their word."""

    def test_bots_are_bots_and_no_team(self):
        for page in match_pages(REAL_SITE):
            DRIVER.get(url(REAL_SITE, page))
            self.assertNotIn("NOTEAMBOT", DRIVER.find_element(By.TAG_NAME, "main").text, page)
        DRIVER.get(url(REAL_SITE, match_pages(REAL_SITE)[0]))
        titles = [h.text for h in DRIVER.find_elements(By.CSS_SELECTOR, "main h2")]
        self.assertIn("Bots", titles)
        bots = DRIVER.find_element(By.XPATH, "//h2[.='Bots']/following::table[1]")
        self.assertEqual({c.text for c in bots.find_elements(By.CSS_SELECTOR, "td.name")},
                         {"Bot_Alpha", "Bot_Bravo"})

    def test_counts_from_ten_thousand_are_grouped(self):
        DRIVER.get(url(SAMPLES_SITE, "index.html"))
        shown = DRIVER.find_element(By.ID, "bytes").text
        total = sum(os.path.getsize(os.path.join(SOURCE, "samples", "logs", n))
                    for n in os.listdir(os.path.join(SOURCE, "samples", "logs")))
        self.assertGreaterEqual(total, 10000)
        self.assertEqual(shown, "{:,}".format(total))
        # Below 10,000 a count stands as it is.
        files = DRIVER.find_element(By.ID, "files-read").text
        self.assertEqual(files, str(len(os.listdir(os.path.join(SOURCE, "samples", "logs")))))

    def test_every_time_has_its_zone(self):
        bare = re.compile(r"\d{4}-\d\d-\d\d \d\d:\d\d(?! (CET|CEST)\b)")
        for site in (SAMPLES_SITE, REAL_SITE):
            zoned = 0
            for page in page_kinds(site):
                DRIVER.get(url(site, page))
                text = DRIVER.find_element(By.TAG_NAME, "body").text
                self.assertEqual(bare.findall(text), [], (site, page))
                zoned += len(re.findall(r"\d{4}-\d\d-\d\d \d\d:\d\d (CET|CEST)", text))
            self.assertGreater(zoned, len(page_kinds(site)) // 2, site)

    def test_weighted_and_world_are_explained_where_they_stand(self):
        DRIVER.get(url(CROWD_SITE, "index.html"))
        heading = DRIVER.find_element(
            By.XPATH, "//table[@id='leaderboard']//th[.//text()='Weighted']//abbr")
        self.assertIn("weapon's weight", heading.get_attribute("title"))
        note = DRIVER.find_element(By.XPATH, "//*[table[@id='leaderboard']]/following-sibling::p[1]")
        self.assertTrue(note.text.startswith("Weighted: "), note.text)
        DRIVER.get(url(CROWD_SITE, "weapons.html"))
        weapons = [c.text for c in DRIVER.find_elements(By.CSS_SELECTOR, "#weapons td.name")]
        self.assertIn("world", weapons)
        note = DRIVER.find_element(By.XPATH, "//*[table[@id='weapons']]/following-sibling::p[1]")
        self.assertIn("“world” is not a weapon", note.text)
        DRIVER.get(url(SAMPLES_SITE, "weapons.html"))
        self.assertNotIn("world", [c.text for c in DRIVER.find_elements(By.CSS_SELECTOR, "#weapons td.name")])
        self.assertNotIn("is not a weapon", DRIVER.find_element(By.TAG_NAME, "main").text)

    def test_no_name_or_identifier_with_no_use(self):
        for site in (SAMPLES_SITE, REAL_SITE, CROWD_SITE):
            for page in player_pages(site):
                DRIVER.get(url(site, page))
                uses = DRIVER.execute_script(
                    "var t = document.getElementById('player-names'); if (!t) return [];"
                    "var at = Array.from(t.tHead.rows[0].cells).findIndex("
                    " c => c.textContent.trim() === 'Uses');"
                    "return Array.from(t.tBodies[0].rows).map(r => r.cells[at].textContent);")
                self.assertNotIn("0", uses, (site, page))


class Charts(unittest.TestCase):
    def tearDown(self):
        DRIVER.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_no_two_texts_of_a_chart_overlap_and_each_is_readable(self):
        charts = 0
        for screen, width, height, mobile in SCREENS:
            on_screen(DRIVER, width, height, mobile)
            for site in (REAL_SITE, CROWD_SITE):
                for page in player_pages(site) + ["weapons.html"]:
                    DRIVER.get(url(site, page))
                    found = DRIVER.execute_script(
                        "return Array.from(document.querySelectorAll('svg.chart')).map(svg => {"
                        "  var boxes = Array.from(svg.querySelectorAll('text'))"
                        "    .map(t => [t.getBoundingClientRect(), t.textContent,"
                        "               parseFloat(getComputedStyle(t).fontSize) *"
                        "               t.getScreenCTM().a]);"
                        "  var meet = [];"
                        "  boxes.forEach((a, i) => boxes.slice(i + 1).forEach(b => {"
                        "    if (a[0].left < b[0].right - 0.5 && b[0].left < a[0].right - 0.5 &&"
                        "        a[0].top < b[0].bottom - 0.5 && b[0].top < a[0].bottom - 0.5)"
                        "      meet.push([a[1], b[1]]);"
                        "  }));"
                        "  return [meet, Math.min.apply(null, boxes.map(b => b[2]))];"
                        "});")
                    for meet, smallest in found:
                        charts += 1
                        self.assertEqual(meet, [], (screen, site, page))
                        self.assertGreaterEqual(smallest, 10, (screen, site, page))
        self.assertGreater(charts, 10)


class OldLogs(unittest.TestCase):
    """Periods that no log reaches into."""

    def links(self):
        return [a.get_attribute("href") or "" for a in DRIVER.find_elements(By.TAG_NAME, "a")]

    def test_every_log_older_than_every_period(self):
        newest = newest_log_day(os.path.join(SOURCE, "samples", "real-logs"))
        DRIVER.get(url(REAL_SITE, "index.html"))
        notes = [p.text for p in DRIVER.find_elements(By.CSS_SELECTOR, "p.quiet")]
        self.assertEqual(notes, ["No game falls in the last 7 days or the last 30 days: "
                                 "the newest log is from %s." % newest])
        self.assertEqual(DRIVER.find_elements(By.CSS_SELECTOR, "nav.boards"), [])
        self.assertFalse([h for h in self.links() if "index-7d" in h or "index-30d" in h])
        self.assertNotIn("No ranked players.", DRIVER.page_source)
        for board in ["index-7d.html", "index-30d.html"]:
            if not os.path.exists(os.path.join(REAL_SITE, board)):
                continue
            DRIVER.get(url(REAL_SITE, board))
            note = DRIVER.find_element(By.CSS_SELECTOR, "p.quiet")
            self.assertIn("the newest log is from %s." % newest, note.text)
            self.assertEqual(note.find_element(By.TAG_NAME, "a").get_attribute("href"),
                             url(REAL_SITE, "index.html"))
            self.assertNotIn("No ranked players.", DRIVER.page_source)
        for page in player_pages(REAL_SITE):
            DRIVER.get(url(REAL_SITE, page))
            self.assertEqual(DRIVER.find_elements(By.ID, "periods"), [], page)
            self.assertNotIn("did not play", DRIVER.page_source, page)
            self.assertEqual(DRIVER.find_elements(By.CSS_SELECTOR, "p.quiet"), [], page)

    def test_a_period_with_games_stays_beside_one_without(self):
        DRIVER.get(url(LATER_SITE, "index.html"))
        boards = [a.text for a in DRIVER.find_elements(By.CSS_SELECTOR, "nav.boards a")]
        self.assertEqual(boards, ["All time", "Last 30 days"])
        notes = [p.text for p in DRIVER.find_elements(By.CSS_SELECTOR, "p.quiet")]
        self.assertEqual(len(notes), 1)
        self.assertTrue(notes[0].startswith("No game falls in the last 7 days: "), notes)
        DRIVER.get(url(LATER_SITE, "index-30d.html"))
        self.assertEqual(DRIVER.find_elements(By.CSS_SELECTOR, "p.quiet"), [])
        self.assertTrue(leaderboard_rows(DRIVER))
        DRIVER.get(url(LATER_SITE, player_pages(LATER_SITE)[0]))
        rows = [r.find_element(By.TAG_NAME, "th").text
                for r in DRIVER.find_elements(By.CSS_SELECTOR, "#periods tbody tr")]
        self.assertEqual(rows, ["Last 30 days"])


class ServerSites(unittest.TestCase):
    SITES = {"All servers": "", "north": "servers/north/", "south": "servers/south/"}

    def test_every_page_switches_between_the_servers(self):
        for label, folder in self.SITES.items():
            site = os.path.join(SERVERS_SITE, folder)
            for page in ["index.html", "index-2d.html", "maps.html"] + player_pages(site, 2):
                DRIVER.get(url(site, page))
                links = DRIVER.find_elements(By.CSS_SELECTOR, "nav.servers a")
                self.assertEqual([a.text for a in links], list(self.SITES), (folder, page))
                targets = [os.path.relpath(urllib.request.url2pathname(
                    urllib.parse.urlparse(a.get_attribute("href")).path), SERVERS_SITE)
                    for a in links]
                self.assertEqual(targets, [f + "index.html" for f in self.SITES.values()])
                current = [a.text for a in links if a.get_attribute("aria-current")]
                self.assertEqual(current, [label], (folder, page))

    def test_each_server_site_is_the_run_over_its_folder_alone(self):
        for name in ["north", "south"]:
            report = json_report(os.path.join(WORK, name))
            DRIVER.get(url(SERVERS_SITE, "servers/%s/index.html" % name))
            names = [r.find_element(By.CSS_SELECTOR, "td.name a").text
                     for r in leaderboard_rows(DRIVER)]
            self.assertEqual(names, ranked_names(report), name)
        combined = json_report(os.path.join(WORK, "north"), os.path.join(WORK, "south"))
        DRIVER.get(url(SERVERS_SITE, "index.html"))
        names = [r.find_element(By.CSS_SELECTOR, "td.name a").text for r in leaderboard_rows(DRIVER)]
        self.assertEqual(names, ranked_names(combined))
        self.assertEqual(names, ranked_names(REPORT), "the same files in the same order")

    def test_every_match_page_names_its_server(self):
        logs = sorted(os.listdir(os.path.join(SOURCE, "samples", "logs")))
        expected = {log: "north" if i % 2 == 0 else "south" for i, log in enumerate(logs)}
        pages = match_pages(SERVERS_SITE)
        self.assertEqual(len(pages), len(logs))
        for page in pages:
            DRIVER.get(url(SERVERS_SITE, page))
            file = DRIVER.find_element(By.ID, "match-file").text
            self.assertEqual(DRIVER.find_element(By.ID, "match-server").text, expected[file], page)

    def test_each_server_site_lists_its_own_matches(self):
        logs = sorted(os.listdir(os.path.join(SOURCE, "samples", "logs")))
        for server, files in (("north", logs[0::2]), ("south", logs[1::2])):
            root = os.path.join(SERVERS_SITE, "servers", server)
            DRIVER.get(url(root, "index.html"))
            nav = [a.get_attribute("href") for a in DRIVER.find_elements(By.CSS_SELECTOR, "header nav a")]
            self.assertIn(url(root, "matches.html"), nav)
            DRIVER.get(url(root, "matches.html"))
            links = [a.get_attribute("href") for a in
                     DRIVER.find_elements(By.CSS_SELECTOR, "table.matches td:last-child a")]
            self.assertEqual(len(links), len(files), server)
            for link in links:
                DRIVER.get(link)
                self.assertEqual(DRIVER.find_element(By.ID, "match-server").text, server, link)
                self.assertIn(DRIVER.find_element(By.ID, "match-file").text, files, link)
            # Every link of its pages resolves: the list, the index's latest
            # matches, a player's recent matches.
            assert_links_resolve(self, SERVERS_SITE, [
                "servers/%s/matches.html" % server, "servers/%s/index.html" % server,
                "servers/%s/%s" % (server, player_pages(root)[0])])
            DRIVER.get(url(root, player_pages(root)[0]))
            self.assertTrue(DRIVER.find_elements(By.CSS_SELECTOR, "a[href*='matches/']"), server)

    def test_a_player_page_links_the_player_on_each_server(self):
        north = {p["name"] for p in json_report(os.path.join(WORK, "north"))["players"]}
        south = {p["name"] for p in json_report(os.path.join(WORK, "south"))["players"]}
        checked = 0
        for page in player_pages(SERVERS_SITE):
            DRIVER.get(url(SERVERS_SITE, page))
            name = DRIVER.find_element(By.ID, "player-name").text
            links = DRIVER.find_elements(By.CSS_SELECTOR, "nav.elsewhere a")
            want = ["All servers"] + [s for s, names in [("north", north), ("south", south)]
                                      if name in names]
            self.assertEqual([a.text for a in links], want, name)
            for href in [a.get_attribute("href") for a in links]:
                DRIVER.get(href)
                self.assertEqual(DRIVER.find_element(By.ID, "player-name").text, name)
            checked += 1
            if checked == 4:
                break
        self.assertEqual(checked, 4)


def figures_json(*args):
    """A JSON output of the standard-format samples with the dialect."""
    return json.loads(subprocess.run(
        [BRINDLE, "-c", "samples/dialect.ini", "--format", "json", *args], cwd=SOURCE,
        check=True, stdout=subprocess.PIPE).stdout)


# The scoreboard's figure columns: head, full name, the figure from a
# match player's JSON, the extra figure whose zeros leave it out (None:
# always shown).
FIGURE_COLUMNS = [
    ("K", "Kills", lambda p: str(p["kills"]), None),
    ("A", "Assists", lambda p: str(p["extras"]["assists"]), "assists"),
    ("D", "Deaths", lambda p: str(p["deaths"]), None),
    ("KA/D", "Kills and assists per death",
     lambda p: "%.2f" % ((p["kills"] + p["extras"]["assists"]) / max(p["deaths"], 1)), None),
    ("DA", "Damage", lambda p: str(p["extras"]["damage"]), "damage"),
    ("DA/M", "Damage per minute", lambda p: "%.0f" % (
        p["extras"]["damage"] * 60 / (p["extras"]["live_seconds"] or p["time_played"])), "damage"),
    ("DT", "Damage taken", lambda p: str(p["extras"]["damage_taken"]), "damage_taken"),
    ("Heals", "Healing done (medics)", lambda p: str(p["extras"]["healing"]), "healing"),
    ("HS", "Headshots", lambda p: str(p["extras"]["headshots"]), "headshots"),
    ("Caps", "Captures", lambda p: str(p["extras"]["captures"]), "captures"),
]


def shown_name(p):
    return p.get("display_name") or p["name"]


class GameFigures(unittest.TestCase):
    """The game's own figures (log_dialect = source) on the match and player
    pages, at 1280 and at 390 px, against the JSON of the same run."""

    @classmethod
    def setUpClass(cls):
        cls.matches = figures_json("matches")["matches"]
        cls.report = figures_json()

    def sizes(self):
        for width, height in [(1280, 1600), (390, 844)]:
            DRIVER.set_window_size(width, height)
            yield width
        DRIVER.set_window_size(1280, 1000)

    def check_match_page(self, match, width):
        teams = match["teams"]
        won = [t for t in teams if t["name"] == match["winner"]]
        order = won + [t for t in teams if t not in won]
        result = "%s %d : %d %s" % (order[0]["name"], order[0]["score"], order[1]["score"],
                                    order[1]["name"])
        # A match with no map line (a file that starts mid-match) is titled
        # by its file.
        title = (", ".join(match["maps"]) or match["file"]) + " \u2014 " + result
        self.assertEqual(DRIVER.find_element(By.ID, "match-title").text, title)
        self.assertTrue(DRIVER.title.startswith(title + " \u00b7 "), DRIVER.title)
        self.assertEqual(DRIVER.find_element(By.ID, "match-result").text, result)
        tables = DRIVER.find_elements(By.CSS_SELECTOR, "table.scoreboard")
        sections = [t.find_element(By.XPATH, "ancestor::section") for t in tables]
        names = {shown_name(p): p for p in match["players"]}
        seen = set()
        for table, section in zip(tables, sections):
            team = section.find_element(By.TAG_NAME, "h2").text
            rows = table.find_elements(By.CSS_SELECTOR, "tbody tr")
            players = [names[r.find_element(By.CSS_SELECTOR, "td.name").text] for r in rows]
            seen.update(shown_name(p) for p in players)
            want = [c for c in FIGURE_COLUMNS
                    if c[3] is None or any(p["extras"][c[3]] for p in players)]
            heads = table.find_elements(By.CSS_SELECTOR, "thead th")[1:1 + len(want)]
            for th, (head, full, _, _) in zip(heads, want):
                # The head shows the short form; its title and its text for
                # a screen reader give the full name.
                self.assertEqual(th.get_attribute("title"), full, (team, head))
                hidden = th.find_element(By.CSS_SELECTOR, ".visually-hidden")
                self.assertEqual(hidden.get_attribute("textContent"), full)
                shown = th.find_element(By.CSS_SELECTOR, "[aria-hidden=true]")
                self.assertEqual(shown.text, head, (team, width))
            for row, p in zip(rows, players):
                cells = [c.get_attribute("textContent") for c in row.find_elements(By.TAG_NAME, "td")]
                self.assertEqual(cells[1:1 + len(want)], [c[2](p) for c in want],
                                 (match["file"], team, shown_name(p)))
            total = table.find_elements(By.CSS_SELECTOR, "tfoot tr > *")
            self.assertEqual(total[0].text, "Total")
            sums = {"K": sum(p["kills"] for p in players), "D": sum(p["deaths"] for p in players)}
            for c in ("assists", "damage", "damage_taken", "healing", "headshots", "captures"):
                sums[c] = sum(p["extras"][c] for p in players)
            for (head, _, _, member), cell in zip(want, total[1:]):
                if head in ("K", "D"):
                    self.assertEqual(cell.get_attribute("textContent"), str(sums[head]))
                elif head not in ("KA/D", "DA/M"):
                    self.assertEqual(cell.get_attribute("textContent"), str(sums[member]), head)
        self.assertEqual(seen, set(names))
        # The matrix: each player's kills of each other, from the match's rivals.
        by_key = {p["id"]: shown_name(p) for p in match["players"]}
        want = {(shown_name(p), by_key[r["opponent"]]): r["kills"]
                for p in match["players"] for r in p["rivals"] if r["kills"] > 0}
        matrix = DRIVER.find_element(By.ID, "kill-matrix")
        victims = [th.get_attribute("textContent").strip()
                   for th in matrix.find_elements(By.CSS_SELECTOR, "thead th")]
        got = {}
        for row in matrix.find_elements(By.CSS_SELECTOR, "tbody tr"):
            killer = row.find_element(By.TAG_NAME, "th").get_attribute("textContent").strip()
            for victim, cell in zip(victims, row.find_elements(By.TAG_NAME, "td")):
                text = cell.get_attribute("textContent")
                if text:
                    got[(killer, victim)] = int(text)
        self.assertEqual(got, want, match["file"])
        # The awards: the most damage, healing and captures.
        awards = {li.find_element(By.CSS_SELECTOR, ".award").text:
                  (li.find_element(By.TAG_NAME, "a").text, li.find_element(By.CSS_SELECTOR, ".figure").text)
                  for li in DRIVER.find_elements(By.CSS_SELECTOR, "#match-awards li")}
        for award, member in [("Most damage", "damage"), ("Most healing", "healing"),
                              ("Most captures", "captures")]:
            best = max(p["extras"][member] for p in match["players"])
            if best == 0:  # nobody did any: no award
                self.assertNotIn(award, awards)
                continue
            holders = {shown_name(p) for p in match["players"] if p["extras"][member] == best}
            self.assertIn(awards[award][0], holders, award)
            self.assertEqual(awards[award][1], str(best))

    def test_match_pages_show_the_figures_of_the_json(self):
        for width in self.sizes():
            for match in self.matches:
                DRIVER.get(url(FIGURES_SITE, "matches/" + match["file"] + ".html"))
                with self.subTest(file=match["file"], width=width):
                    self.check_match_page(match, width)

    def test_player_pages_show_the_totals_and_the_match_history(self):
        players = {p["id"]: p for p in self.report["players"]}
        in_match = {}
        for match in self.matches:
            for p in match["players"]:
                in_match.setdefault(p["id"], {})[match["file"]] = p
        for width in self.sizes():
            for page in player_pages(FIGURES_SITE):
                DRIVER.get(url(FIGURES_SITE, page))
                key = DRIVER.find_element(By.ID, "player-id").text
                extras = self.report["extras"][key]
                shown = {td.get_attribute("data-key"): int(td.get_attribute("data-value"))
                         for td in DRIVER.find_elements(By.CSS_SELECTOR, "#summary td[data-key]")
                         if td.get_attribute("data-key") in extras}
                self.assertEqual(shown, {m: v for m, v in extras.items() if v}, (page, width))
                self.assertEqual(int(DRIVER.find_element(
                    By.CSS_SELECTOR, "#summary td[data-key=kills]").text), players[key]["kills"])
                heads = headings(DRIVER, "#player-matches")
                a, da = heads.index("Assists"), heads.index("Damage")
                for row in DRIVER.find_elements(By.CSS_SELECTOR, "#player-matches tbody tr"):
                    cells = [c.get_attribute("textContent") for c in row.find_elements(By.TAG_NAME, "td")]
                    p = in_match[key][cells[1]]
                    self.assertEqual((cells[a], cells[da]),
                                     (str(p["extras"]["assists"]), str(p["extras"]["damage"])))

    def test_axe_finds_nothing_in_light_or_dark_at_either_width(self):
        self.assertTrue(AXE and os.path.isfile(AXE), "BRINDLE_AXE names no axe.min.js: " + AXE)
        pages = match_pages(FIGURES_SITE) + player_pages(FIGURES_SITE, 2)
        DRIVER.set_script_timeout(60)
        try:
            for width in self.sizes():
                for scheme in ["light", "dark"]:
                    DRIVER.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                        "features": [{"name": "prefers-color-scheme", "value": scheme}]})
                    for page in pages:
                        DRIVER.get(url(FIGURES_SITE, page))
                        self.assertEqual(run_axe(DRIVER), [], (scheme, width, page))
        finally:
            DRIVER.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def test_on_a_phone_the_names_stay_in_view(self):
        DRIVER.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
        try:
            DRIVER.get(url(FIGURES_SITE, match_pages(FIGURES_SITE)[-1]))
            width = DRIVER.execute_script("return document.documentElement.clientWidth")
            self.assertLessEqual(DRIVER.execute_script(
                "return document.documentElement.scrollWidth"), width)
            table = DRIVER.find_element(By.CSS_SELECTOR, "table.scoreboard")
            box = table.find_element(By.XPATH, "..")
            name = table.find_element(By.CSS_SELECTOR, "tbody td.name")
            total = table.find_element(By.CSS_SELECTOR, "tfoot th")
            kills = table.find_element(By.CSS_SELECTOR, "tbody td:nth-child(2)")
            self.assertLess(kills.rect["x"] + kills.rect["width"], width)  # K is in view
            before = name.rect["x"]
            DRIVER.execute_script("arguments[0].scrollLeft = 600", box)
            self.assertGreater(DRIVER.execute_script("return arguments[0].scrollLeft", box), 0)
            for cell in (name, total):
                self.assertGreaterEqual(cell.rect["x"], 0)
                self.assertLessEqual(cell.rect["x"], before)
        finally:
            DRIVER.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


class WithoutScripting(unittest.TestCase):
    def test_every_table_is_there(self):
        off = new_driver(scripting=False)
        try:
            for site, pages in [(SAMPLES_SITE, ["index.html", "weapons.html", "maps.html"]
                                 + player_pages(SAMPLES_SITE, 1) + match_pages(SAMPLES_SITE)[:1]),
                                (HOSTILE_SITE, ["index.html"] + player_pages(HOSTILE_SITE, 1))]:
                for page in pages:
                    DRIVER.get(url(site, page))
                    want = [len(t.find_elements(By.CSS_SELECTOR, "tbody tr"))
                            for t in DRIVER.find_elements(By.TAG_NAME, "table")]
                    off.get(url(site, page))
                    got = [len(t.find_elements(By.CSS_SELECTOR, "tbody tr"))
                           for t in off.find_elements(By.TAG_NAME, "table")]
                    self.assertEqual(got, want, page)
                    self.assertTrue(all(got), page)
                    # The script adds the filter: none here proves it did not run.
                    self.assertEqual(off.find_elements(By.CSS_SELECTOR, "input.filter"), [], page)
        finally:
            off.quit()


POINT_TEXT = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d [A-Z]{3,4}: skill -?\d+\.\d, "
                        r"weighted skill -?\d+\.\d$")


def chart_pages(site):
    """The player pages of a site that have a skill chart with points."""
    def has_points(page):
        with open(os.path.join(site, page), encoding="utf-8") as f:
            return "class=\"point\"" in f.read()
    return [p for p in player_pages(site) if has_points(p)]


class ChartPoints(unittest.TestCase):
    """A point of the skill chart tells its date and values."""

    def tearDown(self):
        DRIVER.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def tip(self):
        tips = DRIVER.find_elements(By.CSS_SELECTOR, ".chart-tip")
        return tips[0] if tips and tips[0].is_displayed() else None

    def test_focus_hover_and_the_arrow_keys_show_date_and_values(self):
        from selenium.webdriver.common.action_chains import ActionChains
        pages = chart_pages(REAL_SITE)
        self.assertTrue(pages)
        for screen, width, height, mobile in SCREENS:
            on_screen(DRIVER, width, height, mobile)
            for page in pages[:3]:
                DRIVER.get(url(REAL_SITE, page))
                points = DRIVER.find_elements(By.CSS_SELECTOR, "svg.skill-chart .point")
                # One stop of the Tab key per chart: the latest point.
                stops = [p for p in points if p.get_attribute("tabindex") == "0"]
                self.assertEqual(stops, points[-1:], page)
                skill = DRIVER.find_element(By.CSS_SELECTOR, "#summary td[data-key=skill]").text
                DRIVER.execute_script("arguments[0].focus()", points[-1])
                tip = self.tip()
                self.assertIsNotNone(tip, page)
                self.assertRegex(tip.text, POINT_TEXT)
                # The latest point holds the player's final values.
                self.assertIn(": skill %s," % skill, tip.text)
                self.assertEqual(points[-1].get_attribute("aria-describedby"), "chart-tip")
                # The tip stands over its point, inside the screen.
                at, box = points[-1].rect, tip.rect
                self.assertLessEqual(box["y"] + box["height"], at["y"] + 1, page)
                self.assertGreaterEqual(box["x"], 0)
                self.assertLessEqual(box["x"] + box["width"],
                                     DRIVER.execute_script("return innerWidth"))
                if len(points) > 1:
                    latest = tip.text
                    ActionChains(DRIVER).send_keys(Keys.ARROW_LEFT).perform()
                    self.assertEqual(DRIVER.switch_to.active_element, points[-2], page)
                    self.assertEqual(points[-2].get_attribute("tabindex"), "0")
                    self.assertNotEqual(self.tip().text, latest)
                    ActionChains(DRIVER).send_keys(Keys.HOME).perform()
                    self.assertEqual(DRIVER.switch_to.active_element, points[0], page)
                    ActionChains(DRIVER).send_keys(Keys.ESCAPE).perform()
                    self.assertIsNone(self.tip())
                # The pointer over a point shows its values, and they go with it.
                DRIVER.execute_script("document.activeElement.blur()")
                DRIVER.execute_script("arguments[0].scrollIntoView({block: 'center'})", points[0])
                ActionChains(DRIVER).move_to_element(points[0]).perform()
                # Of points that stand together, the one drawn last is on top.
                under = DRIVER.execute_script(
                    "var r = arguments[0].getBoundingClientRect();"
                    "return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);",
                    points[0])
                self.assertIn(under, points, page)
                self.assertIsNotNone(self.tip(), page)
                self.assertEqual(self.tip().text, under.get_attribute("aria-label"))
                ActionChains(DRIVER).move_to_element(
                    DRIVER.find_element(By.TAG_NAME, "h1")).perform()
                self.assertIsNone(self.tip())

    def test_without_scripting_each_point_has_its_title_and_takes_focus(self):
        pages = chart_pages(REAL_SITE)[:3] + chart_pages(TWO_DAYS_SITE)[:2]
        self.assertEqual(len(pages), 5)
        off = new_driver(scripting=False)
        try:
            for page in pages:
                site = REAL_SITE if os.path.exists(os.path.join(REAL_SITE, page)) else TWO_DAYS_SITE
                off.get(url(site, page))
                points = off.find_elements(By.CSS_SELECTOR, "svg.skill-chart .point")
                self.assertTrue(points, page)
                titles = off.execute_script(
                    "return Array.from(arguments[0]).map(p => p.querySelector('title')"
                    " ? p.querySelector('title').textContent : null)", points)
                for title in titles:
                    self.assertRegex(title or "", POINT_TEXT)
                off.execute_script("arguments[0].focus()", points[0])
                self.assertEqual(off.switch_to.active_element, points[0])
                self.assertEqual([p.get_attribute("tabindex") for p in points],
                                 ["0"] * len(points))
        finally:
            off.quit()

    def test_over_two_days_no_date_label_is_repeated(self):
        pages = chart_pages(TWO_DAYS_SITE)
        spans = 0
        for page in pages:
            DRIVER.get(url(TWO_DAYS_SITE, page))
            dates = [t.text for t in DRIVER.find_elements(By.CSS_SELECTOR,
                                                          "svg.skill-chart text.date")]
            self.assertTrue(dates, page)
            self.assertEqual(len(dates), len(set(dates)), (page, dates))
            if dates == ["2025-11-07", "2025-11-08"]:
                spans += 1
        # The crowd's players play both evenings.
        self.assertGreaterEqual(spans, 10)


def card_values(driver):
    return {c.get_attribute("data-key"): (c.find_element(By.TAG_NAME, "dt").text,
                                          c.find_element(By.TAG_NAME, "dd").text)
            for c in driver.find_elements(By.CSS_SELECTOR, "#cards .card")}


class HeadlineCards(unittest.TestCase):
    """Rank, skill, K/D, favourite weapon and map and last seen, on top of
    a player's page."""

    def tearDown(self):
        DRIVER.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_the_cards_tell_the_players_figures(self):
        report = {p["name"]: p for p in REPORT["players"]}
        DRIVER.get(url(SAMPLES_SITE, "index.html"))
        ranked = [r.find_element(By.CSS_SELECTOR, "td.name a").text for r in leaderboard_rows(DRIVER)]
        self.assertEqual(ranked, [n for n in ranked_names(REPORT) if n in ranked])
        checked = 0
        for page in player_pages(SAMPLES_SITE):
            DRIVER.get(url(SAMPLES_SITE, page))
            name = DRIVER.find_element(By.ID, "player-name").text
            p = report[name]
            cards = card_values(DRIVER)
            self.assertEqual([k for k in cards],
                             ["rank", "skill", "kill_ratio", "weapon", "map", "last_seen"], page)
            rank = cards["rank"][1]
            if name in ranked:
                self.assertEqual(rank, "%d\nof %d" % (ranked.index(name) + 1, len(ranked)))
            else:
                self.assertEqual(rank, "not ranked", name)
            self.assertEqual(cards["skill"][1], "%.1f" % p["skill"])
            self.assertEqual(cards["kill_ratio"][1].split("\n")[0], "%.2f" % p["kill_ratio"])
            self.assertEqual(cards["kill_ratio"][1].split("\n")[1],
                             "%d kills, %d deaths" % (p["kills"], p["deaths"]))
            # The favourite weapon has the most kills of the player's weapons.
            weapons = {r.find_elements(By.TAG_NAME, "td")[0].text:
                       int(r.find_elements(By.TAG_NAME, "td")[1].text)
                       for r in DRIVER.find_elements(By.CSS_SELECTOR, "#player-weapons tbody tr")}
            most = max([k for k in weapons.values()] + [0])
            if most > 0:
                self.assertEqual(weapons[cards["weapon"][1]], most, page)
            else:
                self.assertEqual(cards["weapon"][1], "none", page)
            # The favourite map has the most kills and deaths of its maps.
            maps = {}
            for r in DRIVER.find_elements(By.CSS_SELECTOR, "#player-maps tbody tr"):
                cells = [c.text for c in r.find_elements(By.TAG_NAME, "td")]
                maps[cells[0]] = (int(cells[1]) + int(cells[2]), cells)
            fights = max([f for f, _ in maps.values()] + [0])
            if fights > 0:
                self.assertEqual(maps[cards["map"][1]][0], fights, page)
            # Last seen: no earlier than the player's last time on any map.
            self.assertRegex(cards["last_seen"][1], r"^\d{4}-\d\d-\d\d \d\d:\d\d CET$")
            lasts = [c[-1] for _, c in maps.values()]
            if lasts:
                self.assertGreaterEqual(cards["last_seen"][1], max(lasts), page)
            checked += 1
        self.assertGreater(checked, 5)

    def test_on_a_phone_the_cards_are_on_the_first_screen(self):
        on_screen(DRIVER, 390, 844, True)
        for site in (SAMPLES_SITE, CROWD_SITE, REAL_SITE):
            for page in player_pages(site, 3):
                DRIVER.get(url(site, page))
                cards = DRIVER.find_elements(By.CSS_SELECTOR, "#cards .card")
                self.assertEqual(len(cards), 6, page)
                for card in cards:
                    r = card.rect
                    self.assertGreaterEqual(r["x"], 0, page)
                    self.assertLessEqual(r["x"] + r["width"], 390, page)
                    self.assertLessEqual(r["y"] + r["height"], 844, page)
                self.assertLessEqual(DRIVER.execute_script(
                    "return document.documentElement.scrollWidth - innerWidth"), 0, page)


def colour(driver, element):
    rgb = driver.execute_script("return getComputedStyle(arguments[0]).color", element)
    return tuple(int(x) for x in re.findall(r"[\d.]+", rgb)[:3])


class RankMoveColours(unittest.TestCase):
    def tearDown(self):
        DRIVER.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def test_up_is_green_down_is_red_and_both_say_it_in_words(self):
        DRIVER.set_script_timeout(60)
        for scheme in ["light", "dark"]:
            DRIVER.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": scheme}]})
            DRIVER.get(url(PERIOD_SITE, "index-2d.html"))
            up = DRIVER.find_elements(By.CSS_SELECTOR, "#leaderboard td.move.up")
            down = DRIVER.find_elements(By.CSS_SELECTOR, "#leaderboard td.move.down")
            self.assertTrue(up and down, scheme)
            plain = colour(DRIVER, DRIVER.find_element(By.CSS_SELECTOR, "#leaderboard td.name")
                           .find_element(By.XPATH, ".."))
            for cells, word in [(up, "up"), (down, "down")]:
                for cell in cells:
                    r, g, b = colour(DRIVER, cell)
                    # Green up, red down.
                    self.assertGreater(g - r if word == "up" else r - g, 40, (scheme, cell.text))
                    self.assertRegex(cell.find_element(By.CSS_SELECTOR, ".visually-hidden")
                                     .get_attribute("textContent"),
                                     r"^%s \d+ places? since 2 days ago$" % word)
            self.assertNotEqual(colour(DRIVER, up[0]), plain)
            # axe checks their contrast on the ground of both row colours.
            self.assertEqual(run_axe(DRIVER), [], scheme)


class SearchLabel(unittest.TestCase):
    def tearDown(self):
        DRIVER.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_the_words_of_the_search_box_show_once(self):
        for screen, width, height, mobile in SCREENS:
            on_screen(DRIVER, width, height, mobile)
            DRIVER.get(url(SAMPLES_SITE, "index.html"))
            label = DRIVER.find_element(By.CSS_SELECTOR, ".search-box label")
            box = DRIVER.find_element(By.ID, "player-search")
            self.assertEqual(label.get_attribute("textContent"), "Find a player")
            shown_label = label.rect["width"] > 2 and label.rect["height"] > 2
            placeholder = box.get_attribute("placeholder") or ""
            # Either the label or the same words in the box, not both.
            self.assertNotEqual(shown_label, placeholder == "Find a player", screen)
            self.assertIn(placeholder, ["", "Find a player"])
            self.assertEqual(shown_label, screen == "desktop")
            self.assertEqual(DRIVER.execute_script(
                "return document.getElementById('player-search').labels[0].textContent"),
                "Find a player")


class LongPager(unittest.TestCase):
    def tearDown(self):
        DRIVER.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_on_a_phone_a_pager_of_a_hundred_pages_keeps_to_one_line(self):
        on_screen(DRIVER, 390, 844, True)
        for page in ["index.html", "index-50.html"]:
            DRIVER.get(url(MANY_PAGES_SITE, page))
            pagers = DRIVER.find_elements(By.CSS_SELECTOR, "nav.pager")
            self.assertEqual(len(pagers), 2)
            links = pagers[0].find_elements(By.TAG_NAME, "a")
            self.assertGreaterEqual(len(links), 90)
            line = DRIVER.execute_script(
                "return parseFloat(getComputedStyle(arguments[0]).lineHeight) ||"
                " arguments[0].querySelector('a').getBoundingClientRect().height", pagers[0])
            self.assertLess(pagers[0].rect["height"], 2 * line + 20, page)
            # It scrolls inside itself, and the page does not.
            self.assertLessEqual(DRIVER.execute_script(
                "return document.documentElement.scrollWidth - innerWidth"), 0, page)
            self.assertGreater(DRIVER.execute_script(
                "return arguments[0].scrollWidth - arguments[0].clientWidth", pagers[0]), 0)
            # The board's first row is on the first screen.
            row = leaderboard_rows(DRIVER)[0].find_element(By.CSS_SELECTOR, "td.name a")
            self.assertLessEqual(row.rect["y"] + row.rect["height"], 844, page)


class BaseUrl(unittest.TestCase):
    """[site] base_url: absolute addresses for link previews and 404.html."""

    def test_the_404_page_works_at_any_depth(self):
        for missing in ["gone.html", "players/gone.html", "a/b/c/d/gone.html"]:
            DRIVER.get(BASE_URL + missing)
            self.assertEqual(DRIVER.find_element(By.TAG_NAME, "h1").text, "Page not found")
            # The stylesheet and the script loaded from where the page is.
            self.assertEqual(DRIVER.find_element(By.CSS_SELECTOR, "header.top")
                             .value_of_css_property("display"), "flex", missing)
            self.assertTrue(DRIVER.find_elements(By.ID, "player-search"), missing)
            links = [a.get_attribute("href") for a in DRIVER.find_elements(By.CSS_SELECTOR, "a[href]")]
            self.assertTrue(links)
            for link in links:
                if link.endswith("#main"):
                    continue
                self.assertTrue(link.startswith(BASE_URL), link)
                with urllib.request.urlopen(link) as answer:
                    self.assertEqual(answer.status, 200, link)
        with open(os.path.join(BASE_SITE, "404.html"), encoding="utf-8") as f:
            raw = f.read()
        self.assertIn('href="%sindex.html"' % BASE_URL, raw)
        # Without base_url the links start at the server's root.
        with open(os.path.join(SAMPLES_SITE, "404.html"), encoding="utf-8") as f:
            self.assertIn('href="/index.html"', f.read())

    def test_link_previews_name_the_page_and_its_image_absolutely(self):
        for page in ["index.html", "weapons.html", player_pages(BASE_SITE)[0],
                     match_pages(BASE_SITE)[0], "index-7d.html"]:
            DRIVER.get(BASE_URL + page)
            meta = {m.get_attribute("property") or m.get_attribute("name"):
                    m.get_attribute("content") for m in DRIVER.find_elements(By.TAG_NAME, "meta")}
            self.assertEqual(meta["og:url"], BASE_URL + page)
            self.assertEqual(meta["twitter:card"], "summary_large_image")
            image = meta["og:image"]
            self.assertRegex(image, "^" + re.escape(BASE_URL) + r"preview-[0-9a-f]{12}\.png$")
            with urllib.request.urlopen(image) as answer:
                data = answer.read()
            self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
            size = (int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big"))
            self.assertEqual(size, (int(meta["og:image:width"]), int(meta["og:image:height"])))
            self.assertEqual(size, (1200, 630))
        # Without base_url no preview image: its address would have to be absolute.
        DRIVER.get(url(SAMPLES_SITE, "index.html"))
        self.assertEqual(DRIVER.find_elements(By.CSS_SELECTOR, "meta[property='og:image']"), [])
        self.assertEqual(DRIVER.find_elements(By.CSS_SELECTOR, "meta[property='og:url']"), [])
        self.assertFalse([f for f in os.listdir(SAMPLES_SITE) if f.startswith("preview-")])

    def test_a_bad_base_url_is_refused(self):
        for bad in ["stats.example.org", "ftp://example.org/", "https://example.org/?x=1"]:
            config = with_samples_settings("bad-base.ini", "[site]\nbase_url = %s\n" % bad)
            out = os.path.join(WORK, "bad-base-site")
            run = subprocess.run([BRINDLE, "-c", config, "site", out], cwd=SOURCE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            self.assertEqual(run.returncode, 2, bad)
            self.assertIn("[site] base_url", run.stderr)
            self.assertFalse(os.path.exists(out), bad)


def every_page_kind():
    """(site, page) for one page of each kind of every site the test built,
    the servers' own sites and the 404 page included."""
    sites = [SAMPLES_SITE, HOSTILE_SITE, PAGED_SITE, ODD_SITE, PERIOD_SITE, SERVERS_SITE,
             os.path.join(SERVERS_SITE, "servers", "north"), CROWD_SITE, REAL_SITE, LATER_SITE,
             FIGURES_SITE, TWO_DAYS_SITE, MANY_PAGES_SITE, BASE_SITE]
    pages = []
    for site in sites:
        kinds = page_kinds(site) if os.path.isdir(os.path.join(site, "matches")) else [
            p for p in ["index.html", "index-2d.html", "weapons.html", "maps.html",
                        "matches.html"] if os.path.exists(os.path.join(site, p))
        ] + player_pages(site, 1)
        kinds += [p for p in ["index-2.html", "index-2d.html", "404.html"]
                  if os.path.exists(os.path.join(site, p)) and p not in kinds]
        pages += [(site, p) for p in kinds]
    return pages


# The rules of html-validate's recommended set that the pages do not keep,
# each with the reason.
HTML_VALIDATE_OFF = {
}


class HtmlValidate(unittest.TestCase):
    def test_every_page_kind_is_valid_markup(self):
        self.assertTrue(HTML_VALIDATE and os.path.isfile(HTML_VALIDATE),
                        "no html-validate beside axe-core: " + HTML_VALIDATE)
        config = os.path.join(WORK, "htmlvalidate.json")
        with open(config, "w") as f:
            json.dump({"extends": ["html-validate:recommended"],
                       "rules": {rule: "off" for rule in HTML_VALIDATE_OFF}}, f)
        files = [os.path.join(site, page) for site, page in every_page_kind()]
        self.assertGreater(len(files), 60)
        report = os.path.join(WORK, "htmlvalidate-report.json")
        run = subprocess.run(["node", HTML_VALIDATE, "--config", config,
                              "--formatter", "json=" + report, *files],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        with open(report, encoding="utf-8") as f:
            results = json.load(f)
        found = ["%s:%d: [%s] %s" % (os.path.relpath(r["filePath"], WORK), m["line"], m["ruleId"],
                                     m["message"]) for r in results for m in r["messages"]]
        rules = sorted({m["ruleId"] for r in results for m in r["messages"]})
        self.assertEqual(found[:20], [], "%d findings of %s" % (len(found), rules))
        self.assertEqual(run.returncode, 0, run.stderr)


class AxeEverywhere:
    """axe-core on one page of every kind of every site at 1280 or 390 px
    (SCREEN) in the light or the dark scheme (SCHEME), and again with the
    search list open. Each pair is a test of its own for CTest, so the
    four run side by side."""
    SCREEN = None
    SCHEME = None

    def tearDown(self):
        DRIVER.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
        DRIVER.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def open_search(self):
        box = DRIVER.find_element(By.ID, "player-search")
        DRIVER.execute_script("arguments[0].scrollIntoView()", box)
        box.send_keys("a")
        WebDriverWait(DRIVER, 20).until(lambda d: d.find_elements(
            By.CSS_SELECTOR, "#player-results li a"))

    def test_axe_finds_nothing_on_any_page_kind(self):
        self.assertTrue(AXE and os.path.isfile(AXE), "BRINDLE_AXE names no axe.min.js: " + AXE)
        DRIVER.set_script_timeout(120)
        # From file:// a 404 page finds neither its stylesheet nor its
        # script (its links start at the host's root): it is checked
        # served, deep below the site's address.
        pages = [(site, page) for site, page in every_page_kind()
                 if site != BASE_SITE and page != "404.html"] + [(None, "a/b/c/gone.html")]
        # The matches with three-digit counts in "Top by kills".
        self.assertTrue(any(site == TWO_DAYS_SITE and page == "matches.html"
                            for site, page in pages))
        with open(os.path.join(TWO_DAYS_SITE, "matches.html"), encoding="utf-8") as f:
            self.assertRegex(f.read(), r"</a>\s+1\d\d\b")
        checked = 0
        for screen, width, height, mobile in [self.SCREEN]:
            on_screen(DRIVER, width, height, mobile)
            for scheme in [self.SCHEME]:
                DRIVER.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                    "features": [{"name": "prefers-color-scheme", "value": scheme}]})
                for site, page in pages:
                    DRIVER.get(url(site, page) if site else BASE_URL + page)
                    where = (screen, scheme, os.path.relpath(site, WORK) if site else BASE_URL, page)
                    self.assertEqual(run_axe(DRIVER), [], where)
                    self.open_search()
                    self.assertEqual(run_axe(DRIVER), [], where + ("search open",))
                    checked += 1
        self.assertGreater(checked, 50)


class AxeDesktopLight(AxeEverywhere, unittest.TestCase):
    SCREEN, SCHEME = SCREENS[0], "light"


class AxeDesktopDark(AxeEverywhere, unittest.TestCase):
    SCREEN, SCHEME = SCREENS[0], "dark"


class AxePhoneLight(AxeEverywhere, unittest.TestCase):
    SCREEN, SCHEME = SCREENS[1], "light"


class AxePhoneDark(AxeEverywhere, unittest.TestCase):
    SCREEN, SCHEME = SCREENS[1], "dark"


# Run on their own (CTest gives each group its own test, so that they run
# side by side): the rest runs without them.
GROUPS = {"views": ["ChartPoints", "HeadlineCards", "RankMoveColours", "SearchLabel", "BaseUrl",
                    "HtmlValidate", "LongPager"],
          "screens": ["Layout", "Charts", "Phone", "Accessibility", "GameFigures",
                      "WithoutScripting"]}
GROUPS.update({name: [name] for name in ["AxeDesktopLight", "AxeDesktopDark", "AxePhoneLight",
                                         "AxePhoneDark"]})
APART = [name for names in GROUPS.values() for name in names]


if __name__ == "__main__":
    # Names after the two arguments pick tests (browser_test.py B S Layout)
    # or a group of GROUPS (browser_test.py B S views); with none, every
    # test but those of the groups.
    picked = [test for name in sys.argv[3:] for test in GROUPS.get(name, [name])]
    picked = picked or [name for name, value in sorted(globals().items())
                        if isinstance(value, type) and issubclass(value, unittest.TestCase)
                        and name not in APART]
    unittest.main(argv=sys.argv[:1] + picked, verbosity=2)
