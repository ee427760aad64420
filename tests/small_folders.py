# small_folders.py: what the tests of small log folders share: running
# brindle, noting failed checks, writing files and log lines.
import os
import subprocess


class Checks:
    def __init__(self, brindle):
        self.brindle = brindle
        self.failures = []

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)
            print("FAIL: " + what)

    def run(self, *args, status=0):
        done = subprocess.run([self.brindle, *args], capture_output=True, text=True)
        self.check(done.returncode == status, "%s: exit %d, not %d: %s"
                   % (args, done.returncode, status, done.stderr))
        return done

    def done(self):
        print("%d failures" % len(self.failures))
        return 1 if self.failures else 0


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def log(when, *bodies):
    """A log file: a start line at `when` ("MM/DD/YYYY - HH:MM"), then one
    line a second."""
    lines = ['Log file started (file "x")', *bodies]
    return "".join("L %s:%02d: %s\n" % (when, i, body) for i, body in enumerate(lines))
