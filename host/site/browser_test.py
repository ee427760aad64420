#!/usr/bin/env python3
# browser_test.py: the site as a reader sees it, in headless Chromium driven
# through WebDriver: pages load from file://, the DOM is read after the
# page's script ran. Checks the leaderboard against the JSON report,
# sorting, the filter, that every link resolves, that hostile log text
# stays text and runs nothing, and that every table is there without
# scripting.
#
#   browser_test.py BRINDLE SOURCE_DIR
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

BRINDLE, SOURCE = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(SOURCE, "host", "site", "testdata"))
import hostile_logs  # noqa: E402

WORK = tempfile.mkdtemp(prefix="brindle-browser-")
SAMPLES_SITE = os.path.join(WORK, "samples-site")
HOSTILE_SITE = os.path.join(WORK, "hostile-site")
FEWER_SITE = os.path.join(WORK, "fewer-site")  # the samples without their oldest log


def run_brindle(*args):
    subprocess.run([BRINDLE, *args], cwd=SOURCE, check=True, stdout=subprocess.PIPE)


def make_sites():
    run_brindle("-c", "samples/brindle.ini", "site", SAMPLES_SITE)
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
    run_brindle("-c", "samples/brindle.ini", "site", FEWER_SITE, fewer)
    return json.loads(report)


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
    shutil.rmtree(WORK, ignore_errors=True)


def player_pages(site, count=None):
    """The first `count` player pages of a site, by file name."""
    pages = ["players/" + p for p in sorted(os.listdir(os.path.join(site, "players")))]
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

    def test_leaderboard_ranks_every_player_but_the_banned(self):
        rows = leaderboard_rows(DRIVER)
        banned = DRIVER.find_elements(By.CSS_SELECTOR, "#banned tbody tr")
        self.assertEqual(len(rows) + len(banned), len(self.players))
        self.assertEqual([r.find_element(By.CSS_SELECTOR, "td.name a").text for r in banned],
                         ["Cheater"])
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
        self.assertEqual(names, sorted(names))

    def test_filter_by_name(self):
        field = DRIVER.find_element(By.CSS_SELECTOR, "input.filter")
        field.send_keys("ch")
        shown = [r.find_element(By.CSS_SELECTOR, "td.name").text
                 for r in leaderboard_rows(DRIVER) if r.is_displayed()]
        ranked = [p["name"] for p in REPORT["players"] if p["name"] != "Cheater"]
        self.assertEqual(sorted(shown), sorted(n for n in ranked if "ch" in n.lower()))
        self.assertTrue(shown)

    def test_every_link_resolves_inside_the_site(self):
        pages = ["index.html", "weapons.html", "maps.html"]
        pages += player_pages(SAMPLES_SITE, 4)
        for page in pages:
            DRIVER.get(url(SAMPLES_SITE, page))
            links = DRIVER.find_elements(By.CSS_SELECTOR, "a[href], link[href]")
            self.assertTrue(links, page)
            for link in links:
                target = urllib.parse.urlparse(link.get_attribute("href"))
                self.assertEqual(target.scheme, "file", page)
                path = urllib.request.url2pathname(target.path)
                self.assertTrue(path.startswith(SAMPLES_SITE + os.sep), (page, path))
                self.assertTrue(os.path.isfile(path), (page, path))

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


class WithoutScripting(unittest.TestCase):
    def test_every_table_is_there(self):
        off = new_driver(scripting=False)
        try:
            for site, pages in [(SAMPLES_SITE, ["index.html", "weapons.html", "maps.html"]
                                 + player_pages(SAMPLES_SITE, 1)),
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


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
