#!/usr/bin/env python3
# dialect_samples_test.py: samples/dialect-logs end to end. The logs are
# counted here a second way, by regular expressions written from the rule
# table of doc/real-logs.md, and brindle's JSON report and check must agree
# with that count player by player (kills, deaths, suicides, damage given
# and taken, score, penalties) and rule by rule; with both options off the
# same folder shows what real servers' logs looked like before (no kills
# in the files with position groups, two files skipped, the hints).
#
#   dialect_samples_test.py BRINDLE SOURCE_DIR
import json
import os
import re
import subprocess
import sys
import tempfile

BRINDLE, SOURCE = sys.argv[1], sys.argv[2]
FOLDER = os.path.join(SOURCE, "samples", "dialect-logs")
INI = os.path.join(SOURCE, "samples", "dialect.ini")

GROUP = re.compile(r'" \[[-+]?\d+ [-+]?\d+ [-+]?\d+\] ')
PLAYER = r'"([^"]*?<\d+><([^>]*)><[^>]*>)"'
KILL = re.compile(r'^%s killed %s with "[^"]+"' % (PLAYER, PLAYER))
SUICIDE = re.compile(r'^%s committed suicide with ' % PLAYER)
DAMAGE_TRIGGERED = re.compile(r'^%s triggered "damage" against %s .*\(damage "([^"]+)"\)'
                              % (PLAYER, PLAYER))
DAMAGE_ATTACKED = re.compile(r'^%s attacked %s with "[^"]*" .*\(damage "([^"]+)"\)'
                             % (PLAYER, PLAYER))
ASSIST_TRIGGERED = re.compile(r'^%s triggered "kill assist" against %s' % (PLAYER, PLAYER))
ASSIST_KILLING = re.compile(r'^%s assisted killing %s$' % (PLAYER, PLAYER))
FLAG = re.compile(r'^%s triggered "flagevent" \(event "(captured|defended)"\)' % PLAYER)
CAPTURE = re.compile(r'^Team "[^"]*" triggered "pointcaptured" .*?\(player1 %s\)' % PLAYER)
TRIGGER = re.compile(r'^%s triggered "([^"]+)"' % PLAYER)
MAP_LINE = re.compile(r'^(?:Loading map|Current map) "([^"]*)"|^World triggered "Match_Start" on "([^"]*)"')
STARTED_MAP = re.compile(r'^Started map "([^"]*)"')
SCORE_A = {"captureblocked", "Planted_The_Bomb", "Rescued_A_Hostage"}
SCORE_B = {"Defused_The_Bomb"}
PENALTY = {"Killed_A_Hostage"}


def expected():
    """Per account id: kills, deaths, suicides, damage given and taken,
    score, penalties; and the lines of each rule."""
    players, rules = {}, {}

    def player(account):
        return players.setdefault(account, {"kills": 0, "deaths": 0, "suicides": 0,
                                            "damage_given": 0, "damage_taken": 0, "score": 0,
                                            "penalty_a_count": 0})

    def rule(name):
        rules[name] = rules.get(name, 0) + 1

    # A map line starts its map when it differs from the current one; the
    # game's own start line of the map a map line started starts nothing.
    current, from_line = None, False
    for name in sorted(os.listdir(FOLDER)):
        with open(os.path.join(FOLDER, name), encoding="utf-8") as log:
            text = log.read()
        for line in text.lstrip("\ufeff").splitlines():
            body = GROUP.sub('" ', line[25:])
            if m := MAP_LINE.match(body):
                map_name = (m[1] if m[1] is not None else m[2]).lower()
                if map_name == current:
                    rule("map_unchanged")
                else:
                    rule("map_line")
                    current, from_line = map_name, True
            elif m := STARTED_MAP.match(body):
                if from_line and m[1].lower() == current:
                    rule("map_unchanged")
                else:
                    current, from_line = m[1].lower(), False
            elif m := KILL.match(body):
                player(m[2])["kills"] += 1
                player(m[4])["deaths"] += 1
            elif m := SUICIDE.match(body):
                player(m[2])["suicides"] += 1
            elif (m := DAMAGE_TRIGGERED.match(body)) or (m := DAMAGE_ATTACKED.match(body)):
                rule("damage_triggered" if " triggered " in body else "damage_attacked")
                player(m[2])["damage_given"] += int(m[5])
                player(m[4])["damage_taken"] += int(m[5])
            elif ASSIST_TRIGGERED.match(body):
                rule("assist_triggered")
            elif ASSIST_KILLING.match(body):
                rule("assist_killing")
            elif m := FLAG.match(body):
                rule("flag_" + m[3])
                player(m[2])["score"] += 1
            elif m := CAPTURE.match(body):
                rule("point_captured")
                player(m[2])["score"] += 1
            elif m := TRIGGER.match(body):
                if m[3] in SCORE_B:
                    rule("trigger_score_b")
                    player(m[2])["score"] += 1
                elif m[3] in SCORE_A:
                    rule("trigger_score_a")
                    player(m[2])["score"] += 1
                elif m[3] in PENALTY:
                    rule("trigger_penalty")
                    player(m[2])["score"] -= 1
                    player(m[2])["penalty_a_count"] += 1
    return players, rules


def run(*args):
    done = subprocess.run([BRINDLE, *args], cwd=SOURCE, capture_output=True, text=True)
    assert done.returncode == 0, (args, done.returncode, done.stderr)
    return done.stdout


def main():
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    want, want_rules = expected()
    report = json.loads(run("-c", INI, "--format", "json"))
    got = {p["id"]: p for p in report["players"]}
    check(sorted(got) == sorted(want), "players: %s, counted %s" % (sorted(got), sorted(want)))
    for account, counts in sorted(want.items()):
        p = got.get(account)
        if p is None:
            continue
        seen = {key: p[key] for key in ("kills", "deaths", "suicides")}
        for key in ("damage_given", "damage_taken", "score", "penalty_a_count"):
            seen[key] = p["detail"][key]
        check(seen == counts, "%s: brindle %s, counted %s" % (account, seen, counts))
    check(sum(c["kills"] for c in want.values()) > 50, "too few kills in the samples")
    check(sum(c["damage_given"] for c in want.values()) > 5000, "too little damage")
    # Every file read, the excerpt and the marked one included.
    check(report["total_bytes"] == sum(os.path.getsize(os.path.join(FOLDER, n))
                                       for n in os.listdir(FOLDER)), "not every file was read")

    checked = json.loads(run("-c", INI, "--format", "json", "check"))
    check(checked["totals"]["dialect_rules"] == want_rules,
          "rules: check %s, counted %s" % (checked["totals"]["dialect_rules"], want_rules))
    check(checked["hints"] == [], "hints with the dialect on: %s" % checked["hints"])
    check(len(want_rules) == 12, "a rule is missing from the samples: %s" % want_rules)

    with tempfile.TemporaryDirectory() as folder:
        off = os.path.join(folder, "off.ini")
        with open(INI, encoding="utf-8") as ini, open(off, "w", encoding="utf-8") as out:
            for line in ini:
                if line.startswith(("log_dialect", "accept_partial_logs")):
                    continue
                out.write(line)
        plain = json.loads(run("-c", off, "--format", "json", "check"))
        files = {f["file"]: f for f in plain["files"]}
        check([n for n, f in sorted(files.items()) if not f["accepted"]] ==
              ["L1111002.log", "L1112003.log"], "skipped with the options off: %s" % files)
        for name in ("L1111002.log", "L1112003.log"):
            check("accept_partial_logs = true reads logs that start mid-match"
                  in (files[name]["hint"] or ""), "%s hint: %s" % (name, files[name]["hint"]))
        check(plain["hints"] == ["these logs are in the standard server log format: "
                                 "log_dialect = source counts their damage, assists and "
                                 "objectives"], "folder hints: %s" % plain["hints"])
        check(plain["totals"]["dialect_rules"] == {}, "rules with the dialect off")
        # The bomb game's kills carry position groups: none counted.
        check(files["L1110000.log"]["codes"].get("19", 0) == 0, "kills read without the dialect")
        check(files["L1110001.log"]["codes"].get("36", 0) == 0, "damage read without the dialect")

    for failure in failures:
        print("FAIL:", failure)
    print("%d players, %d rules compared; %d failures" % (len(want), len(want_rules),
                                                         len(failures)))
    return 1 if failures else 0


sys.exit(main())
