#!/usr/bin/env python3
# progress_pty_test.py: brindle's progress line as a user sees it, over a few
# MiB of generated logs: drawn and cleared under a pseudo-terminal, a line
# per finished file with --progress elsewhere, nothing otherwise, and the
# report on standard output the same either way.
#
#   progress_pty_test.py BRINDLE MAKE_LOGS
#
# BRINDLE_PROGRESS_AFTER_MS=0 shows progress from the start: these runs
# last far less than the half second a user waits for it.
import json
import os
import pty
import re
import subprocess
import sys
import tempfile
import unittest

BRINDLE, MAKE_LOGS = sys.argv[1], sys.argv[2]
LOGS = None  # the generated folder, set in main
LINE = re.compile(rb"brindle: (\d+) of 4 files, [\d.]+ of 3\.0 MiB \((\d+) %\), (\d+) lines/s"
                  rb"(, \d+:\d\d left)?")


def run(options, terminal, delay="0"):
    """Runs brindle over LOGS with the JSON report on standard output;
    standard error is a pseudo-terminal or a pipe. Returns (status, out, err)."""
    env = dict(os.environ, BRINDLE_PROGRESS_AFTER_MS=delay)
    args = [BRINDLE, "-f", "json"] + options + [LOGS]
    with tempfile.TemporaryFile() as out:
        if not terminal:
            done = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=subprocess.PIPE, env=env)
            err, status = done.stderr, done.returncode
        else:
            master, slave = pty.openpty()
            child = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=out, stderr=slave,
                                     env=env)
            os.close(slave)
            err = b""
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # the other side closed
                    break
                if not chunk:
                    break
                err += chunk
            os.close(master)
            status = child.wait()
        out.seek(0)
        return status, out.read(), err


def without_elapsed(report):
    """The report's bytes with the run's elapsed time, the one figure that
    differs between two runs, set to 0."""
    masked, count = re.subn(rb'"elapsed_seconds":[-+.0-9e]+,', b'"elapsed_seconds":0,', report)
    assert count == 1, report[:200]
    json.loads(masked)
    return masked


class Progress(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.plain = run(["--no-progress"], terminal=False)
        assert cls.plain[0] == 0 and cls.plain[2] == b"", cls.plain[2]

    def test_terminal_draws_the_line_in_place_and_clears_it(self):
        status, out, err = run([], terminal=True)
        self.assertEqual(status, 0, err)
        # Each drawing returns to the start of the line and erases what is
        # left of the last; the end erases the whole line.
        self.assertTrue(err.startswith(b"\r"), err)
        self.assertTrue(err.endswith(b"\x1b[K\r\x1b[K"), err)
        drawings = err[:-len(b"\r\x1b[K")].split(b"\r")[1:]
        self.assertGreaterEqual(len(drawings), 1, err)
        for drawing in drawings:
            self.assertTrue(drawing.endswith(b"\x1b[K"), drawing)
            self.assertIsNotNone(LINE.fullmatch(drawing[:-3]), drawing)
        self.assertNotIn(b"\n", err)
        self.assertEqual(without_elapsed(out), without_elapsed(self.plain[1]))

    def test_forced_progress_elsewhere_writes_a_line_per_finished_file(self):
        status, out, err = run(["--progress"], terminal=False)
        self.assertEqual(status, 0, err)
        lines = err.split(b"\n")
        self.assertEqual(lines[-1], b"", err)
        done = []
        for line in lines[:-1]:
            match = LINE.fullmatch(line)
            self.assertIsNotNone(match, line)
            done.append(int(match.group(1)))
        # Files finished in order; the last line is the end of the run, with
        # everything read and the lines counted.
        self.assertEqual(done, sorted(set(done)), err)
        last = LINE.fullmatch(lines[-2])
        self.assertEqual((last.group(1), last.group(2)), (b"4", b"100"), err)
        self.assertGreater(int(last.group(3)), 0, err)
        self.assertEqual(without_elapsed(out), without_elapsed(self.plain[1]))

    def test_every_command_that_runs_the_engine_shows_progress(self):
        # The export and explain watch the run through observers of their
        # own; the count joins them.
        with tempfile.TemporaryDirectory() as folder:
            database = os.path.join(folder, "stats.db")
            for options in [["-f", "sqlite", "--ledger", "-o", database], ["-f", "text"],
                            ["check"], ["explain", "Isis8"]]:
                status, out, err = run(["--progress"] + options, terminal=False)
                self.assertEqual(status, 0, (options, err))
                last = LINE.fullmatch(err.split(b"\n")[-2])
                self.assertIsNotNone(last, (options, err))
                self.assertEqual((last.group(1), last.group(2)), (b"4", b"100"), err)
                self.assertGreater(int(last.group(3)), 0, err)
            self.assertTrue(os.path.getsize(database) > 0)

    def test_no_progress_without_a_terminal_or_when_turned_off(self):
        for options, terminal in [([], False), (["--no-progress"], True), (["--quiet"], True),
                                  (["-q", "--no-progress"], False)]:
            status, out, err = run(options, terminal)
            self.assertEqual((status, err), (0, b""), (options, terminal))
            self.assertEqual(without_elapsed(out), without_elapsed(self.plain[1]))

    def test_progress_waits_for_the_run_to_take_a_while(self):
        # Never due in this run: nothing drawn, nothing left to clear.
        status, out, err = run([], terminal=True, delay="3600000")
        self.assertEqual((status, err), (0, b""))


def main():
    global LOGS
    with tempfile.TemporaryDirectory() as folder:
        LOGS = os.path.join(folder, "logs")
        subprocess.run([sys.executable, MAKE_LOGS, "--size", "3", "--out", LOGS], check=True,
                       stderr=subprocess.DEVNULL)
        program = unittest.main(argv=[sys.argv[0], "-v"], exit=False)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
