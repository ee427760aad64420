#!/usr/bin/env python3
# init_folders_test.py: brindle init on small folders that need more than
# one key: a folder of folders (written as [servers]), a server with bots
# (platform_ids on, the bots named), anonymised account ids (players by
# name), round markers (live play), and a file that no setting reads; each
# configuration is then read back and gives the report it was made for.
#
#   init_folders_test.py BRINDLE
import configparser
import json
import os
import sys
import tempfile

from small_folders import Checks, log, write

CHECKS = Checks(sys.argv[1])
check, run = CHECKS.check, CHECKS.run


def keys(text):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read_string(text)
    return {"%s/%s" % (group, key): value for group in parser.sections()
            for key, value in parser[group].items()}


def init(folder, base, name):
    made = run("init", folder)
    path = os.path.join(base, name)
    write(path, made.stdout)
    return made, keys(made.stdout), path


def main():
    with tempfile.TemporaryDirectory() as base:
        # A folder of folders.
        kill = '"Ann<2><STEAM_1:0:1><Red>" killed "Bo<3><STEAM_1:0:2><Blue>" with "x"'
        servers = os.path.join(base, "servers")
        write(os.path.join(servers, "main", "L1103000.log"), log("11/03/2025 - 19:00", kill))
        write(os.path.join(servers, "arena", "L1103000.log"), log("11/03/2025 - 20:00", kill))
        os.mkdir(os.path.join(servers, "empty"))
        made, got, ini = init(servers, base, "servers.ini")
        check(got.get("servers/arena") == os.path.join(servers, "arena")
              and got.get("servers/main") == os.path.join(servers, "main")
              and "servers/empty" not in got and "brindle/log_dir" not in got,
              "the servers written: %s" % got)
        check("holds no log files but 2 folders of logs (arena, main)" in made.stderr,
              "init says so: %s" % made.stderr)
        report = json.loads(run("-c", ini, "-f", "json").stdout)
        ann = [p for p in report["players"] if p["name"] == "Ann"]
        check(len(ann) == 1 and ann[0]["kills"] == 2, "both servers read: %s" % ann)

        # A server with bots: BOT ids.
        bots = os.path.join(base, "bots")
        lines = ['"Orin<8><BOT><CT>" killed "Pike<9><BOT><TERRORIST>" with "ak47"',
                 '"Pike<9><BOT><TERRORIST>" killed "Quill<10><BOT><CT>" with "ak47"',
                 '"Quill<10><BOT><CT>" killed "Orin<8><BOT><TERRORIST>" with "ak47"',
                 '"Orin<8><BOT><CT>" killed "Ann<2><STEAM_1:0:1><TERRORIST>" with "ak47"']
        write(os.path.join(bots, "L1103000.log"), log("11/03/2025 - 19:00", *lines))
        made, got, ini = init(bots, base, "bots.ini")
        check(got.get("brindle/platform_ids") == "true" and "brindle/identity_mode" not in got,
              "platform_ids for bots: %s" % got)
        check(got.get("report/bot_names") == "Orin;Pike;Quill", "the bots named: %s" % got)
        check("7 player tokens carry the id BOT, so a bot is known by its name" in made.stderr,
              "init says why: %s" % made.stderr)
        report = json.loads(run("-c", ini, "-f", "json", bots).stdout)
        names = sorted(p["name"] for p in report["players"])
        check(names == ["Ann", "Orin", "Pike", "Quill"], "bots by name: %s" % names)

        # Anonymised ids: one id for every name.
        anonymous = os.path.join(base, "anonymous")
        lines = ['"P%d<%d><STEAM_0:0:0000000000><Red>" killed "Q%d<%d><STEAM_0:0:0000000000>'
                 '<Blue>" with "x"' % (i, i, i, i + 10) for i in range(6)]
        write(os.path.join(anonymous, "L1103000.log"), log("11/03/2025 - 19:00", *lines))
        made, got, ini = init(anonymous, base, "anonymous.ini")
        check(got.get("brindle/platform_ids") == "true"
              and got.get("brindle/identity_mode") == "0", "players by name: %s" % got)
        check("the id STEAM_0:0:0000000000 comes with 12 names" in made.stderr
              and "cannot tell players apart" in made.stderr, "init says why: %s" % made.stderr)
        report = json.loads(run("-c", ini, "-f", "json", anonymous).stdout)
        check(len(report["players"]) == 12, "12 players, not one: %d" % len(report["players"]))

        # Round markers, and a file no setting reads.
        rounds = os.path.join(base, "rounds")
        write(os.path.join(rounds, "L1103000.log"), log("11/03/2025 - 19:00",
            kill, 'World triggered "Round_Start"', kill, 'World triggered "Round_Win"'))
        write(os.path.join(rounds, "notes.txt"), "my notes\n")
        write(os.path.join(rounds, "empty.log"), "")
        made, got, ini = init(rounds, base, "rounds.ini")
        check(got.get("dialect/live_play") == "true"
              and "live_play = true: 1 of 1 logs carry round markers" in made.stderr,
              "live play: %s" % made.stderr)
        check("notes.txt will be skipped: its first line is not a log line" in made.stderr
              and "empty.log will be skipped: it is empty" in made.stderr,
              "the files skipped: %s" % made.stderr)
        report = json.loads(run("-c", ini, "-f", "json", rounds).stdout)
        check([p["kills"] for p in report["players"] if p["name"] == "Ann"] == [1],
              "only the round's kill: %s" % report["players"])

    return CHECKS.done()


if __name__ == "__main__":
    sys.exit(main())
