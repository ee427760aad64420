#!/usr/bin/env python3
# folder_rules_test.py: how brindle reads a folder as a whole, on small
# folders: files in the order of their times (file_order = time) and the
# hint of check when names and times disagree; the same log twice (check
# names it, the report warns, skip_duplicate_logs reads one); matches of
# partial files, and a report that read no file.
#
#   folder_rules_test.py BRINDLE
import json
import os
import sys
import tempfile

from small_folders import Checks, log, write

CHECKS = Checks(sys.argv[1])
check, run = CHECKS.check, CHECKS.run
INI = """[brindle]
identity_mode = 1
max_log_age_months = 11
platform_ids = true
"""


def time_order(base):
    logs = os.path.join(base, "new-year")
    os.mkdir(logs)
    # December's file is named after January's: LMMDD names.
    write(os.path.join(logs, "L1231000.log"), log("12/31/2025 - 22:00",
          '"Ann<2><STEAM_1:0:1><Red>" connected, address "1.2.3.4:5"',
          '"Ann<2><STEAM_1:0:1><Red>" killed "Bo<3><STEAM_1:0:2><Blue>" with "x"'))
    write(os.path.join(logs, "L0101000.log"), log("01/01/2026 - 01:00",
          '"Anna<2><STEAM_1:0:1><Red>" connected, address "1.2.3.4:5"',
          '"Anna<2><STEAM_1:0:1><Red>" killed "Bo<3><STEAM_1:0:2><Blue>" with "x"'))
    by_name = os.path.join(base, "name.ini")
    write(by_name, INI)
    by_time = os.path.join(base, "time.ini")
    write(by_time, INI + "file_order = time\n")
    for ini, last, name in ((by_name, "L1231000.log", "Ann"), (by_time, "L0101000.log", "Anna")):
        report = json.loads(run("-c", ini, "-f", "json", logs).stdout)
        check(report["file_path"].endswith(last), "%s: last file read %s" % (ini,
                                                                            report["file_path"]))
        ann = [p for p in report["players"] if p["id"] == "STEAM_1:0:1"][0]
        check(ann["name"] == name, "%s: the name last used %s" % (ini, ann["name"]))
    hints = json.loads(run("-c", by_name, "-f", "json", "check", logs).stdout)["hints"]
    check(any("not in the order of their times: L0101000.log is read before L1231000.log" in h
              and "file_order = time" in h for h in hints), "check's hint: %s" % hints)
    hints = json.loads(run("-c", by_time, "-f", "json", "check", logs).stdout)["hints"]
    check(hints == [], "no hint in time order: %s" % hints)
    # The matches follow the run's order.
    matches = json.loads(run("-c", by_time, "-f", "json", "matches", logs).stdout)["matches"]
    check(sorted(m["file"] for m in matches) == ["L0101000.log", "L1231000.log"],
          "matches in time order: %s" % [m["file"] for m in matches])


def same_log_twice(base):
    logs = os.path.join(base, "copied")
    os.mkdir(logs)
    match = log("11/03/2025 - 19:00",
                '"Ann<2><STEAM_1:0:1><Red>" connected, address "1.2.3.4:5"',
                '"Ann<2><STEAM_1:0:1><Red>" killed "Bo<3><STEAM_1:0:2><Blue>" with "x"')
    write(os.path.join(logs, "L1103000.log"), match)
    write(os.path.join(logs, "L1103000_copy.log"), match)
    write(os.path.join(logs, "L1104000.log"), log("11/04/2025 - 19:00",
          '"Ann<2><STEAM_1:0:1><Red>" killed "Bo<3><STEAM_1:0:2><Blue>" with "x"'))
    # The same size, other bytes: no copy.
    write(os.path.join(logs, "L1104001.log"), log("11/04/2025 - 19:00",
          '"Ann<2><STEAM_1:0:1><Red>" killed "Bo<3><STEAM_1:0:2><Blue>" with "y"'))
    plain = os.path.join(base, "plain.ini")
    write(plain, INI)
    skip = os.path.join(base, "skip.ini")
    write(skip, INI + "skip_duplicate_logs = true\n")

    def kills(ini):
        report = json.loads(run("-c", ini, "-f", "json", logs).stdout)
        return [p["kills"] for p in report["players"] if p["id"] == "STEAM_1:0:1"][0]

    check(kills(plain) == 4 and kills(skip) == 3, "kills with and without the copy: %d, %d"
          % (kills(plain), kills(skip)))
    for ini, files_read in ((plain, 4), (skip, 3)):
        checked = json.loads(run("-c", ini, "-f", "json", "check", logs).stdout)
        check(checked["duplicates"] == [["L1103000.log", "L1103000_copy.log"]],
              "check's duplicates: %s" % checked["duplicates"])
        check(checked["totals"]["files_read"] == files_read, "%s: files read %d" % (
              ini, checked["totals"]["files_read"]))
    text = run("-c", plain, logs).stdout
    check("warning" in text and "L1103000_copy.log of L1103000.log" in text
          and "skip_duplicate_logs = true" in text, "the report's warning: %s" % text[:600])
    text = run("-c", skip, logs).stdout
    check("copy of another log not read" in text, "the report's note: %s" % text[:600])
    text = run("-c", plain, "check", logs).stdout
    check("The same log twice" in text and "L1103000.log: the same bytes as L1103000_copy.log"
          in text, "check's text: %s" % text)
    matches = json.loads(run("-c", skip, "-f", "json", "matches", logs).stdout)["matches"]
    check(sorted(m["file"] for m in matches) == ["L1103000.log", "L1104000.log", "L1104001.log"],
          "matches without the copy: %s" % [m["file"] for m in matches])
    # init turns the option on, and says why.
    made = run("init", logs)
    check("\nskip_duplicate_logs = true\n" in made.stdout
          and "skip_duplicate_logs = true: 1 file holds the same bytes as another "
              "(L1103000_copy.log of L1103000.log)" in made.stderr, "init: %s" % made.stderr)
    # No copies: no member entries, no warning.
    checked = json.loads(run("-c", plain, "-f", "json", "check", os.path.join(base,
                                                                             "new-year")).stdout)
    check(checked["duplicates"] == [], "no duplicates: %s" % checked["duplicates"])


def what_the_report_reads(base):
    # A file that starts mid-match, one behind a comment line: read with
    # accept_partial_logs, and then matches as well.
    logs = os.path.join(base, "partial")
    os.mkdir(logs)
    kill = '"Ann<2><STEAM_1:0:1><Red>" killed "Bo<3><STEAM_1:0:2><Blue>" with "x"'
    write(os.path.join(logs, "L1103000.log"), log("11/03/2025 - 19:00", kill)
          .split("\n", 1)[1])
    write(os.path.join(logs, "L1104000.log"), "#Log from 10.0.0.1\n" +
          log("11/04/2025 - 19:00", kill).split("\n", 1)[1])
    partial = os.path.join(base, "partial.ini")
    write(partial, INI + "accept_partial_logs = true\n")
    report = json.loads(run("-c", partial, "-f", "json", logs).stdout)
    check([p["kills"] for p in report["players"] if p["id"] == "STEAM_1:0:1"] == [2],
          "the partial files are read: %s" % report["players"])
    matches = json.loads(run("-c", partial, "-f", "json", "matches", logs).stdout)["matches"]
    check(sorted(m["file"] for m in matches) == ["L1103000.log", "L1104000.log"],
          "partial files are matches: %s" % [m["file"] for m in matches])
    one = run("-c", partial, "matches", "L1104000.log", logs)
    check("Ann" in one.stdout, "the match of a partial file: %s" % one.stdout)
    # Without the option the report read no file: exit 1, and why.
    plain = os.path.join(base, "plain.ini")
    done = run("-c", plain, "-f", "json", logs, status=1)
    check("no log file of" in done.stderr and "brindle check" in done.stderr,
          "nothing read: %s" % done.stderr)
    check(json.loads(done.stdout)["players"] == [], "the empty report is still written")
    # A folder of folders.
    servers = os.path.join(base, "servers")
    for name in ("arena", "main"):
        os.makedirs(os.path.join(servers, name))
        write(os.path.join(servers, name, "L1103000.log"), log("11/03/2025 - 19:00", kill))
    done = run("-c", plain, servers, status=1)
    check("holds no log files but folders (arena, main)" in done.stderr
          and "[servers]" in done.stderr,
          "a folder of folders: %s" % done.stderr)
    # An empty folder is an empty run.
    empty = os.path.join(base, "empty")
    os.mkdir(empty)
    run("-c", plain, empty, status=0)


def main():
    with tempfile.TemporaryDirectory() as base:
        time_order(base)
        same_log_twice(base)
        what_the_report_reads(base)
    return CHECKS.done()


if __name__ == "__main__":
    sys.exit(main())
