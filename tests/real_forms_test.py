#!/usr/bin/env python3
# real_forms_test.py: small folders of real servers' line forms through
# brindle with log_dialect = source, each figure as the game counts it:
# damage without a target, names with quotes, a capture line ending in a
# space, a fake death, an item dropped, a kill of a team mate, a death by
# the bomb, map lines, spawning as a class, a comment before a partial
# log's first line; and live play, which counts only rounds.
#
#   real_forms_test.py BRINDLE
import json
import os
import subprocess
import sys
import tempfile

BRINDLE = sys.argv[1]

CLASS_GAME = """#Log from 10.0.0.1
# a second comment
L 11/03/2025 - 19:00:00: Log file started (file "logs/L1103000.log")
L 11/03/2025 - 19:00:00: Loading map "cp_badlands"
L 11/03/2025 - 19:00:01: Started map "cp_badlands" (CRC "123")
L 11/03/2025 - 19:00:02: "Ann<3><[U:1:1001]><Red>" connected, address "1.2.3.4:5"
L 11/03/2025 - 19:00:03: "Ann<3><[U:1:1001]><Red>" spawned as "Soldier"
L 11/03/2025 - 19:00:04: "Ann<3><[U:1:1001]><Red>" spawned as "Soldier"
L 11/03/2025 - 19:00:05: World triggered "Round_Start"
L 11/03/2025 - 19:00:06: "Ann<3><[U:1:1001]><Red>" triggered "damage" (damage "69")
L 11/03/2025 - 19:00:07: "Ann<3><[U:1:1001]><Red>" triggered "damage" (damage "31") (weapon "x")
L 11/03/2025 - 19:00:08: "A "fake" -AA-<7><[U:1:1002]><Blue>" killed "Bo<4><[U:1:1003]><Red>" with "scattergun"
L 11/03/2025 - 19:00:09: Team "Red" triggered "pointcaptured" (cp "2") (cpname "#cap_3") (numcappers "2") (player1 "Ann<3><[U:1:1001]><Red>") (position1 "1 2 3") (player2 "Bo<4><[U:1:1003]><Red>") (position2 "4 5 6") 
L 11/03/2025 - 19:00:10: "Spy<6><[U:1:1006]><Blue>" killed "Ann<3><[U:1:1001]><Red>" with "knife" (customkill "feign_death")
L 11/03/2025 - 19:00:11: World triggered "Round_Win" (winner "Red")
"""

BOMB_GAME = """L 11/04/2025 - 20:00:00: Log file started (file "logs/L1104000.log")
L 11/04/2025 - 20:00:01: World triggered "Match_Start" on "de_cache"
L 11/04/2025 - 20:00:02: "Dee<2><STEAM_1:0:5><CT>" connected, address "1.2.3.4:5"
L 11/04/2025 - 20:00:03: "Eve<3><STEAM_1:0:6><CT>" connected, address "1.2.3.4:6"
L 11/04/2025 - 20:00:04: "Ron<4><STEAM_1:0:7><TERRORIST>" connected, address "1.2.3.4:7"
L 11/04/2025 - 20:00:05: World triggered "Round_Start"
L 11/04/2025 - 20:00:06: "Dee<2><STEAM_1:0:5><CT>" dropped "glock"
L 11/04/2025 - 20:00:07: "Dee<2><STEAM_1:0:5><CT>" [1 2 3] killed "Eve<3><STEAM_1:0:6><CT>" [4 5 6] with "m4a1"
L 11/04/2025 - 20:00:08: "Ron<4><STEAM_1:0:7><TERRORIST>" [1 2 3] killed "Dee<2><STEAM_1:0:5><CT>" [4 5 6] with "ak47"
L 11/04/2025 - 20:00:09: "Eve<3><STEAM_1:0:6><CT>" [1 2 3] was killed by the bomb.
L 11/04/2025 - 20:00:10: World triggered "Round_Win" (winner "TERRORIST")
"""

INI = """[brindle]
identity_mode = 1
max_log_age_months = 11
platform_ids = true
log_dialect = source
accept_partial_logs = true
"""


def run(*args):
    done = subprocess.run([BRINDLE, *args], capture_output=True, text=True)
    assert done.returncode == 0, (args, done.returncode, done.stderr)
    return done.stdout


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="utf-8", newline="") as out:
        out.write(text)


def main():
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)
            print("FAIL: " + what)

    with tempfile.TemporaryDirectory() as base:
        logs = os.path.join(base, "logs")
        os.mkdir(logs)
        write(logs, "L1103000.log", CLASS_GAME)
        write(logs, "L1104000.log", BOMB_GAME)
        ini = os.path.join(base, "real.ini")
        write(base, "real.ini", INI)
        report = json.loads(run("-c", ini, "--format", "json", logs))
        players = {p["id"]: p for p in report["players"]}
        maps = {m["name"]: m for m in report["maps"]}

        def get(account, *path):
            value = players.get(account)
            for key in path:
                value = value[key] if value is not None else None
            return value

        # The class game.
        check(get("[U:1:1001]", "detail", "damage_given") == 100.0,
              "damage without a target: %s" % get("[U:1:1001]", "detail", "damage_given"))
        check(get("[U:1:1002]", "name") == 'A "fake" -AA-', "a name with quotes: %s"
              % get("[U:1:1002]", "name"))
        check(get("[U:1:1002]", "kills") == 1 and get("[U:1:1003]", "deaths") == 1,
              "the kill by a name with quotes")
        check(get("[U:1:1001]", "detail", "score") == 1, "the capture of a line ending in a space")
        check(get("[U:1:1001]", "deaths") == 0 and "[U:1:1006]" not in players,
              "a fake death counts nothing: not even its killer is seen")
        roles = {r["role"]: r["times_taken"] for r in get("[U:1:1001]", "detail", "roles")}
        check(roles == {"soldier": 1}, "spawned as: %s" % roles)
        check(maps.get("cp_badlands", {}).get("starts") == 1
              and maps.get("cp_badlands", {}).get("kills") == 1,
              "the map line and the game's start line of the same map: %s"
              % maps.get("cp_badlands"))
        # The bomb game.
        check(maps.get("de_cache", {}).get("kills") == 1, "the match start's map: %s" % maps)
        check(get("STEAM_1:0:5", "last_seen") != 0, "an item dropped is no disconnect")
        check(get("STEAM_1:0:5", "teamkills") == 1 and get("STEAM_1:0:5", "kills") == 0,
              "a kill of a team mate is a teamkill")
        check(get("STEAM_1:0:6", "teamkilled") == 1, "the team mate was teamkilled")
        check(get("STEAM_1:0:6", "skill") == 1000.0, "the team mate gains nothing")
        check(get("STEAM_1:0:5", "skill") < get("STEAM_1:0:7", "skill"),
              "the teamkill costs the killer")
        check(get("STEAM_1:0:6", "deaths") == 1 and get("STEAM_1:0:6", "suicides") == 0,
              "the bomb's victim died once, no suicide")
        bomb_maps = {m["map"]: m["deaths"] for m in get("STEAM_1:0:6", "maps")}
        check(bomb_maps == {"de_cache": 1}, "the bomb death on its map: %s" % bomb_maps)
        check(len(players) == 6, "players: %s" % sorted(players))

        # What check and parse name.
        checked = json.loads(run("-c", ini, "--format", "json", "check", logs))
        rules = checked["totals"]["dialect_rules"]
        want = {"damage_untargeted": 2, "spawned_as": 1, "map_line": 2, "map_unchanged": 1,
                "point_captured": 1, "feign_death": 1, "item_dropped": 1,
                "same_team_kill": 1, "bomb_death": 1}
        check(rules == want, "check's rules: %s" % rules)
        parsed = run("-c", ini, "parse",
                     'L 11/04/2025 - 20:00:09: "Eve<3><STEAM_1:0:6><CT>" [1 2 3] was killed by '
                     'the bomb.')
        check("rule    bomb_death" in parsed and "read as" in parsed, "parse: %s" % parsed)

        # With the dialect off nothing of this is read.
        off = os.path.join(base, "off.ini")
        write(base, "off.ini", INI.replace("log_dialect = source\n", ""))
        plain = json.loads(run("-c", off, "--format", "json", logs))
        check(all(m["name"] != "de_cache" for m in plain["maps"]), "the dialect off reads maps")

    with tempfile.TemporaryDirectory() as base:
        logs = os.path.join(base, "logs")
        os.mkdir(logs)
        kill = ('"Ann<3><[U:1:1001]><Red>" killed "Bo<4><[U:1:1003]><Blue>" with "scattergun"')
        lines = ['Log file started (file "logs/L1103000.log")', 'Started map "cp_gravel"',
                 '"Ann<3><[U:1:1001]><Red>" changed role to "scout"',
                 kill, kill,  # warm-up
                 'World triggered "Round_Start"', kill,
                 'World triggered "Round_Win" (winner "Red")', kill,  # after the round
                 'World triggered "Round_Start"', kill,
                 'World triggered "Game_Over" reason "Reached Time Limit"', kill]
        write(logs, "L1103000.log", "".join("L 11/03/2025 - 19:%02d:00: %s\n" % (i, line)
                                            for i, line in enumerate(lines)))
        ini = os.path.join(base, "live.ini")
        write(base, "live.ini", INI + "\n[dialect]\nlive_play = true\n")
        live = {p["id"]: p for p in json.loads(run("-c", ini, "--format", "json", logs))["players"]}
        write(base, "all.ini", INI)
        everything = {p["id"]: p for p in json.loads(
            run("-c", os.path.join(base, "all.ini"), "--format", "json", logs))["players"]}
        check(live["[U:1:1001]"]["kills"] == 2 and everything["[U:1:1001]"]["kills"] == 6,
              "live play: %s of %s kills" % (live["[U:1:1001]"]["kills"],
                                             everything["[U:1:1001]"]["kills"]))
        check(live["[U:1:1003]"]["deaths"] == 2, "live play: deaths")
        check(live["[U:1:1001]"]["time_played"] == everything["[U:1:1001]"]["time_played"]
              and live["[U:1:1003]"]["time_played"] == everything["[U:1:1003]"]["time_played"],
              "live play leaves time played as it was")
        check(live["[U:1:1001]"]["detail"]["current_role"] == "scout", "roles followed throughout")
        check(live["[U:1:1001]"]["skill"] < everything["[U:1:1001]"]["skill"],
              "live play: the rating sees the live kills only")

    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
