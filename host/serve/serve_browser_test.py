#!/usr/bin/env python3
# serve_browser_test.py: `brindle serve` as a reader sees it, in headless
# Chromium: the index, a player page and the live page over HTTP from a
# server that collects a match while it is played. The pages run under the
# server's Content-Security-Policy without a violation, the live page
# follows live.json, and axe-core finds no accessibility violation in light
# or dark. The driver and axe come from the site's own browser test.
#
#   serve_browser_test.py BRINDLE SOURCE_DIR
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(sys.argv[2], "host", "site"))
import browser_test  # noqa: E402  (the driver and axe; its own tests do not run here)
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

BRINDLE, SOURCE = sys.argv[1], sys.argv[2]
WORK = tempfile.mkdtemp(prefix="brindle-serve-browser-")
LOGS = os.path.join(SOURCE, "samples", "logs")
HEADER = b"\xff\xff\xff\xffR"


def sample_lines(name):
    with open(os.path.join(LOGS, name), "rb") as f:
        return f.read().splitlines(keepends=True)


def get(path):
    with urllib.request.urlopen("http://127.0.0.1:%d%s" % (PORT, path), timeout=10) as reply:
        return reply.read().decode("utf-8")


def wait_for(check, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            if check():
                return True
        except OSError:
            pass
        time.sleep(0.2)
    return False


def setUpModule():
    global SERVER, PORT, SENDER, UDP_PORT, DRIVER, NEXT
    SENDER = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    SENDER.bind(("127.0.0.1", 0))
    with open(os.path.join(SOURCE, "samples", "brindle.ini")) as f:
        settings = f.read()
    config = os.path.join(WORK, "serve.ini")
    with open(config, "w") as f:
        f.write(settings + "\n[servers]\nmain = %s/main\n" % WORK +
                "[listen]\nbind = 127.0.0.1:0\nsources = 127.0.0.1:%d=main\n" %
                SENDER.getsockname()[1] +
                "[serve]\nbind = 127.0.0.1:0\nlog_root = %s/logs\nsettle_seconds = 1\n" % WORK +
                "min_rebuild_seconds = 1\nlive_seconds = 1\n")
    SERVER = subprocess.Popen([BRINDLE, "-c", config, "serve", os.path.join(WORK, "site")],
                              cwd=SOURCE, stderr=subprocess.PIPE, text=True)
    PORT = UDP_PORT = 0
    for line in SERVER.stderr:
        if line.startswith("brindle serve: receiving on "):
            UDP_PORT = int(line.split(" ")[4].rsplit(":", 1)[1])
        if line.startswith("brindle serve: serving "):
            PORT = int(line.strip().rstrip("/").rsplit(":", 1)[1])
            break
    if not PORT or not UDP_PORT:
        raise RuntimeError("brindle serve did not start")
    # One whole match, then half of the next, which is then being played.
    for line in sample_lines("L1103000.log"):
        SENDER.sendto(HEADER + line, ("127.0.0.1", UDP_PORT))
    NEXT = sample_lines("L1104001.log")
    for line in NEXT[:len(NEXT) // 2]:
        SENDER.sendto(HEADER + line, ("127.0.0.1", UDP_PORT))
    if not wait_for(lambda: "L00000001.log.html" in get("/matches.html") and
                    json.loads(get("/live.json"))["sources"]):
        raise RuntimeError("no site and no live match")
    DRIVER = browser_test.new_driver()


def tearDownModule():
    DRIVER.quit()
    SERVER.terminate()
    SERVER.wait(timeout=60)
    SENDER.close()
    shutil.rmtree(WORK, ignore_errors=True)
    shutil.rmtree(browser_test.WORK, ignore_errors=True)


def page(path):
    return "http://127.0.0.1:%d%s" % (PORT, path)


def policy_violations():
    return [entry["message"] for entry in DRIVER.get_log("browser")
            if "Content Security Policy" in entry["message"]]


class ThroughServe(unittest.TestCase):

    def test_the_index_links_the_live_page_and_a_player_page_opens(self):
        DRIVER.get(page("/"))
        self.assertTrue(DRIVER.find_elements(By.CSS_SELECTOR, "a[href='live.html']"))
        rows = DRIVER.find_elements(By.CSS_SELECTOR, "#leaderboard tbody tr")
        self.assertGreater(len(rows), 5)
        # The script ran under the policy: the filter is there.
        self.assertTrue(DRIVER.find_elements(By.CSS_SELECTOR, "input.filter"))
        first = rows[0].find_element(By.CSS_SELECTOR, "a")
        name = first.text
        first.click()
        WebDriverWait(DRIVER, 10).until(lambda d: "/players/" in d.current_url)
        self.assertIn(name, DRIVER.find_element(By.TAG_NAME, "h1").text)
        self.assertEqual(policy_violations(), [])

    def test_the_live_page_shows_the_match_and_follows_its_lines(self):
        DRIVER.get(page("/live.html"))
        section = DRIVER.find_element(By.CSS_SELECTOR, "section[data-source='main']")
        before = {row.find_element(By.TAG_NAME, "th").text: row.find_elements(By.TAG_NAME, "td")[0].text
                  for row in section.find_elements(By.CSS_SELECTOR, "tbody tr")}
        live = json.loads(get("/live.json"))["sources"][0]
        names = {p["display_name"] or p["name"] for p in live["players"]}
        self.assertEqual(set(before), names)
        self.assertEqual(sum(int(k) for k in before.values()),
                         sum(p["kills"] for p in live["players"]))
        # The rest of the match: the page takes it from live.json.
        for line in NEXT[len(NEXT) // 2:]:
            SENDER.sendto(HEADER + line, ("127.0.0.1", UDP_PORT))
        self.assertTrue(wait_for(lambda: sum(p["kills"] for p in json.loads(
            get("/live.json"))["sources"][0]["players"]) > sum(int(k) for k in before.values())))
        final = sum(p["kills"] for p in json.loads(get("/live.json"))["sources"][0]["players"])

        def shown_kills(driver):
            cells = driver.find_elements(
                By.CSS_SELECTOR, "section[data-source='main'] tbody tr td:first-of-type")
            try:
                return sum(int(c.text) for c in cells)
            except Exception:
                return -1
        WebDriverWait(DRIVER, 20).until(lambda d: shown_kills(d) == final)
        self.assertEqual(policy_violations(), [])

    def test_axe_finds_no_violation_in_light_or_dark(self):
        players = sorted(os.listdir(os.path.join(WORK, "site", "players")))
        DRIVER.set_script_timeout(60)
        try:
            for scheme in ["light", "dark"]:
                DRIVER.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                    "features": [{"name": "prefers-color-scheme", "value": scheme}]})
                for path in ["/index.html", "/players/" + players[0], "/live.html"]:
                    DRIVER.get(page(path))
                    self.assertEqual(browser_test.run_axe(DRIVER), [], (scheme, path))
        finally:
            DRIVER.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
