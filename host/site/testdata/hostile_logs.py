#!/usr/bin/env python3
# hostile_logs.py: writes a small log folder whose player, weapon and map
# names try to become markup, script or links on a page, for the site's
# browser test.   hostile_logs.py OUT_DIR
import os
import sys

# Each would set window.pwned or the page title if it ever ran.
SCRIPT = "<script>window.pwned=1;document.title='pwned'</script>"
IMG = "<img src=x onerror='window.pwned=2'>"
SVG = "<svg onload=window.pwned=3>"
ENTITY = "&lt;b&gt;bold&lt;/b&gt;"
# In a quoted token a double quote is written \\1".
QUOTES = "it's \\1\"quoted\\1\""
BAD_UTF8 = b"bad\xff\xfe\xc3name"
CONTROL = b"ctl\x01\x1b[31m\x7fend"
# The common NAME<uid><ID> form: shown as Mallory with its ID apart.
UID_FORM = "Mallory<7><STEAM_0:1:4242>"

PLAYERS = [SCRIPT.encode(), IMG.encode(), ENTITY.encode(), QUOTES.encode(), BAD_UTF8, CONTROL,
           UID_FORM.encode(), b"Plain"]
WEAPONS = [SVG.encode(), SCRIPT.encode(), QUOTES.encode(), BAD_UTF8, b"rifle"]
MAPS = [IMG.encode(), ENTITY.encode(), CONTROL]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = []
    second = 0

    def add(body):
        nonlocal second
        minute, sec = divmod(second, 60)
        hour, minute = divmod(minute, 60)
        lines.append(b"L 11/03/2025 - %02d:%02d:%02d: " % (19 + hour, minute, sec) + body + b"\n")
        second += 7

    def ref(index):
        team = b"Red" if index % 2 == 0 else b"Blue"
        return b'"' + PLAYERS[index] + b"<" + team + b'>"'

    add(b'Log file started (file "logs/hostile.log") (game "brindle") (version "1.4.2")')
    for round_number, game_map in enumerate(MAPS):
        add(b'Started map "' + game_map + b'" (CRC "1")')
        for i in range(len(PLAYERS)):
            add(ref(i) + b' connected, address "10.0.0.%d:27005"' % (i + 2))
            add(ref(i) + b" entered the game")
            add(ref(i) + b' changed role to "' + MAPS[(i + round_number) % len(MAPS)] + b'"')
        for k in range(24):
            killer = (k + round_number) % len(PLAYERS)
            victim = (killer + 1 + 2 * (k % 3)) % len(PLAYERS)
            if killer % 2 == victim % 2:
                victim = (victim + 1) % len(PLAYERS)
            weapon = WEAPONS[(k + round_number) % len(WEAPONS)]
            add(ref(killer) + b" killed " + ref(victim) + b' with "' + weapon + b'"')
        add(ref(0) + b" teamkilled " + ref(2) + b' with "' + WEAPONS[1] + b'"')
        for i in range(len(PLAYERS)):
            add(ref(i) + b" disconnected")
    add(b"Log file closed")
    with open(os.path.join(out, "L1103000.log"), "wb") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
