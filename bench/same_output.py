#!/usr/bin/env python3
# same_output.py: checks that a changed brindle writes what a reference build
# writes: the JSON report of the samples, of the real-form samples, of every
# benchmark folder present under bench/data and of every fuzz seed (each seed
# of fuzz_run cut into its log files as the fuzzer cuts it, each seed of
# fuzz_line as a log of its own), compared as JSON trees with elapsed_seconds
# left out; and, with --site, every file of `brindle site` over the samples
# and the benchmark folders, byte for byte with the date it was made left out
# (and without the match results the site keeps for its next build).
#
#   bench/same_output.py REFERENCE_BRINDLE NEW_BRINDLE [--site] [--skip-big] [--only TEXT]
#
# Build the reference from the commit to compare with (for instance in a
# worktree of it: scripts/build.sh build-ref) and pass its bin/brindle; each
# brindle loads the plug-ins that lie beside it. Exit 0 when everything is
# the same, 1 with the first differences otherwise.
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
LOG_START = "L 06/15/2026 - 12:00:00: Log file started (file \"logs/fuzz.log\") (game \"valve\")\n"
FILE_SEPARATOR = b"\x1e"
MAX_FILES = 4
# "Made by brindle 1.0 on 2026-12-25 13:00 from" and "<dd>2026-12-25 13:00</dd>"
MADE_AT = re.compile(rb"(Made by brindle \S+ on |<dt>Made</dt><dd>)[^<]*?( from|</dd>)")


def masked(value):
    """The report tree without the run's own duration."""
    if isinstance(value, dict):
        return {k: masked(v) for k, v in value.items() if k != "elapsed_seconds"}
    if isinstance(value, list):
        return [masked(v) for v in value]
    return value


def run(brindle, args, env):
    done = subprocess.run([brindle] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    return done.returncode, done.stdout, done.stderr


def report(brindle, log_dir, config, out, env):
    args = ["--format", "json", "-o", out, "-q"]
    if config:
        args += ["--config", config]
    code, _, err = run(brindle, args + [log_dir], env)
    tree = None
    if code == 0:
        with open(out, "rb") as f:
            tree = masked(json.loads(f.read().decode("utf-8")))
    return code, tree, err


def site_files(folder):
    """Every page of a site; the kept match results (.brindle-matches) are
    the program's own cache, not output, and their format may change."""
    files = {}
    for base, dirs, names in os.walk(folder):
        dirs[:] = [d for d in dirs if not (base == folder and d == ".brindle-matches")]
        for name in names:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = MADE_AT.sub(rb"\1-\2", f.read())
    return files


def fuzz_run_dirs(work):
    """Each fuzz_run seed as the fuzzer cuts it: a flag byte, then files."""
    cases = []
    seeds = os.path.join(ROOT, "fuzz", "corpus", "fuzz_run")
    for seed in sorted(os.listdir(seeds)):
        with open(os.path.join(seeds, seed), "rb") as f:
            data = f.read()
        if not data:
            continue
        flags, rest = data[0], data[1:]
        files = rest.split(FILE_SEPARATOR, MAX_FILES - 1)
        folder = os.path.join(work, "run-" + seed)
        os.makedirs(folder)
        for index, text in enumerate(files):
            with open(os.path.join(folder, "abcd"[index] + ".log"), "wb") as f:
                if flags & 1:
                    f.write(LOG_START.encode())
                f.write(text)
        cases.append((folder, "by-id" if flags & 2 else "by-name"))
    return cases


def fuzz_line_dir(work):
    """Every fuzz_line seed as a log file after an accepted first line."""
    folder = os.path.join(work, "lines")
    os.makedirs(folder)
    seeds = os.path.join(ROOT, "fuzz", "corpus", "fuzz_line")
    for index, seed in enumerate(sorted(os.listdir(seeds))):
        with open(os.path.join(seeds, seed), "rb") as f:
            data = f.read()
        with open(os.path.join(folder, "%04d.log" % index), "wb") as f:
            f.write(LOG_START.encode() + data + b"\n")
    return folder


def main():
    parser = argparse.ArgumentParser(description="Compares brindle's output with a reference build's.")
    parser.add_argument("reference")
    parser.add_argument("new")
    parser.add_argument("--site", action="store_true", help="compare the sites too")
    parser.add_argument("--skip-big", action="store_true",
                        help="leave out the benchmark folders of more than 100 MiB")
    parser.add_argument("--only", help="compare only the cases whose folder's path holds TEXT")
    args = parser.parse_args()
    env = dict(os.environ, LC_ALL="C", TZ=os.environ.get("TZ", "Europe/Berlin"))
    work = tempfile.mkdtemp(prefix="same_output.")
    configs = {}
    for name, mode in (("by-name", 0), ("by-id", 1)):
        path = os.path.join(work, name + ".ini")
        with open(path, "w") as f:
            f.write("[brindle]\nidentity_mode = %d\nmax_log_age_months = 11\nmin_rate_seconds = 60\n"
                    "weapon_awards_enabled = true\n[weapon_awards]\nweapons = rocket;knife\n"
                    "[banned]\nnames = Ann\n" % mode)
        configs[name] = path
    cases = [(os.path.join(ROOT, "samples", "logs"), os.path.join(ROOT, "samples", "brindle.ini"), True),
             (os.path.join(ROOT, "samples", "real-logs"), os.path.join(ROOT, "samples", "real.ini"), True)]
    data = os.path.join(HERE, "data")
    if os.path.isdir(data):
        for name in sorted(os.listdir(data)):
            folder = os.path.join(data, name)
            if not os.path.isfile(os.path.join(folder, ".make_logs")):
                continue
            size = sum(os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder))
            if args.skip_big and size > 100 << 20:
                continue
            cases.append((folder, configs["by-name"], True))
    for folder, mode in fuzz_run_dirs(work):
        cases.append((folder, configs[mode], False))
    cases.append((fuzz_line_dir(work), configs["by-name"], False))

    failures = 0
    if args.only:
        cases = [case for case in cases if args.only in case[0]]
    for folder, config, with_site in cases:
        label = os.path.relpath(folder, ROOT) if folder.startswith(ROOT) else os.path.basename(folder)
        out_ref, out_new = os.path.join(work, "ref.json"), os.path.join(work, "new.json")
        ref = report(args.reference, folder, config, out_ref, env)
        new = report(args.new, folder, config, out_new, env)
        same = ref[0] == new[0] and ref[1] == new[1]
        print("%-40s json %s" % (label, "same" if same else "DIFFERENT (exit %d/%d)" % (ref[0], new[0])))
        failures += not same
        if args.site and with_site:
            sites = []
            for brindle, tag in ((args.reference, "ref"), (args.new, "new")):
                out = os.path.join(work, "site-" + tag)
                code, _, err = run(brindle, ["site", "-q", "--config", config, out, folder], env)
                sites.append((code, site_files(out) if code == 0 else err))
                subprocess.run(["rm", "-rf", out])
            same = sites[0] == sites[1]
            if not same and sites[0][0] == 0 and sites[1][0] == 0:
                a, b = sites[0][1], sites[1][1]
                differ = sorted(k for k in set(a) | set(b) if a.get(k) != b.get(k))
                print("  files that differ: %d, first %s" % (len(differ), differ[:5]))
            print("%-40s site %s" % (label, "same" if same else "DIFFERENT"))
            failures += not same
    subprocess.run(["rm", "-rf", work])
    print("all the same" if failures == 0 else "%d differences" % failures)
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
