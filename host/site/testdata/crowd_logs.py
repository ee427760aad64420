#!/usr/bin/env python3
# crowd_logs.py: writes one evening's log of many players, with account ids
# in the NAME<uid><ID> form, so that a leaderboard is longer than its
# scrolling box and has an ID column, for the site's browser test. ROUNDS
# repeats the evening's kills, so that the first players' counts run into
# the hundreds.
#
#   crowd_logs.py OUT_DIR [PLAYERS] [DAY] [FILE] [ROUNDS]    DAY as MM/DD/YYYY
import os
import sys

# Accented, upper and lower case names for search and sorting.
NAMED = ["Élodie", "émile", "Zoë", "adam", "Ægir", "Bob"]


def player(index):
    name = NAMED[index] if index < len(NAMED) else "Crowd%03d" % index
    team = "Red" if index % 2 == 0 else "Blue"
    return '"%s<%d><STEAM_0:%d:%d><%s>"' % (name, 100 + index, index % 2, 4000000 + index, team)


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 80
    day = sys.argv[3] if len(sys.argv) > 3 else "11/08/2025"
    file = sys.argv[4] if len(sys.argv) > 4 else "crowd.log"
    rounds = int(sys.argv[5]) if len(sys.argv) > 5 else 1
    os.makedirs(out, exist_ok=True)
    lines = []
    second = 0

    def add(body):
        nonlocal second
        minute, sec = divmod(second, 60)
        hour, minute = divmod(minute, 60)
        lines.append("L %s - %02d:%02d:%02d: %s" % (day, 18 + hour, minute, sec, body))
        second += 2

    add('Log file started (file "logs/crowd.log") (game "brindle") (version "1.4.2")')
    add('Started map "de_crowd" (CRC "1")')
    for i in range(count):
        add('%s entered the game' % player(i))
        add('%s joined team "%s"' % (player(i), "Red" if i % 2 == 0 else "Blue"))
    # Each player kills the next of the other team a number of times that
    # falls with its index, so the ranks are spread.
    for _ in range(rounds):
        for i in range(count):
            victim = (i + 1) % count
            for _ in range(1 + (count - i) % 7):
                add('%s killed %s with "rifle"' % (player(i), player(victim)))
    # A death the map dealt, which the log writes as the weapon "world".
    add('%s killed %s with "world"' % (player(count - 1), player(0)))
    add('Log file closed')
    with open(os.path.join(out, file), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
