#!/usr/bin/env python3
# make_logs.py: writes a large, realistic log directory for the benchmark:
# 64 players on two teams, rounds of kills, damage, role changes, chat,
# activity, team lines and world triggers, spread over several files.
#
# Deterministic: the same size and seed give the same bytes. Beside the logs
# it writes ".make_logs", a dot-file the engine skips, holding the size, the
# totals and the number of lines per event code that logscan should give.
#
#   python3 bench/make_logs.py                      # 400 MiB in bench/data/logs-400
#   python3 bench/make_logs.py --size 40 --out DIR
#   python3 bench/make_logs.py --players 200000     # 1,000,000 kills in bench/data/players-200000
#   python3 bench/make_logs.py --real --size 100    # the standard server log format in bench/data/real-100
import argparse
import calendar
import os
import random
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MIB = 1 << 20
FILE_MIB = 50          # files are at most this large
MIN_FILES = 4
START = (2025, 3, 3, 18, 0, 0)

# Each kind of line: its event code (what logscan gives for it) and the verb
# text whose letters at fixed indices decide that code. check() asserts the
# letters the classifier tests, so a verb cannot drift to another code.
def check(text, letters):
    for index, letter in letters:
        assert len(text) > index and text[index] == letter, (text, index, letter)
    return text

KILLED = check("killed ", [(0, "k")])                                   # 19
HIT = check("hit ", [(0, "h")])                                         # 36
CHANGED_ROLE = check("changed role to ", [(0, "c"), (8, "r")])          # 17
SAY = check("say ", [(0, "s"), (1, "a")])                               # 25 (n < 5)
SAY_TEAM = check("say_team ", [(0, "s"), (1, "a"), (3, "_")])           # 26
LOCATED = check("located at ", [(0, "l")])                              # 32
TRIGGERED = check("triggered ", [(0, "t")])                             # 0
CONNECTED = check("connected, address ", [(0, "c"), (2, "n")])          # 12
ENTERED = check("entered the game", [(0, "e"), (3, "e")])               # 13
DISCONNECTED = check("disconnected", [(0, "d")])                        # 14
SUICIDE = check("committed suicide with ", [(0, "c"), (3, "m")])        # 15
JOINED = check("joined team ", [(0, "j")])                              # 16
assert CHANGED_ROLE[2] != "n" and CHANGED_ROLE[3] not in "mp"
assert SUICIDE[2] != "n" and TRIGGERED[4] not in "sk" and len(SAY) < 5
# Plain lines: token 0 up to the first double quote decides the code.
STARTED_MAP = check("Started map ", [(0, "S"), (8, "m")])               # 7
assert len(STARTED_MAP) > 8
WORLD = check("World triggered ", [(0, "W")])                           # 24
LOG_START = check("Log file started ", [(0, "L"), (2, "g"), (9, "s")])  # 4
LOG_END = check("Log file closed", [(0, "L"), (2, "g"), (9, "c")])      # 5
SERVER_SAY = check("Server say ", [(0, "S"), (8, "a")])                 # 0 (S, no test)
# Team lines: token 2, after "Team " and the quoted team, by its first letter.
WINS, LOSES, REWARD, SCORED = "wins the round", "loses the round", "reward amount: ", "scored "
assert len(REWARD) == 15   # the amount is read from index 15

CODES = {"kill": 19, "damage": 36, "role": 17, "say": 25, "say_team": 26,
         "activity": 32, "trigger": 0, "connect": 12, "enter": 13,
         "disconnect": 14, "suicide": 15, "join": 16, "map": 7, "world": 24,
         "log_start": 4, "log_end": 5, "server_say": 0, "team_w": 64,
         "team_l": 65, "team_r": 66, "team_s": 28}

# What happens between two round markers, by weight (percent of those lines).
ROUND_MIX = [("kill", 52), ("damage", 20), ("activity", 12), ("say", 6),
             ("say_team", 2), ("role", 3), ("trigger", 3), ("suicide", 1),
             ("reconnect", 0.5), ("server_say", 0.5)]
EVENTS_PER_ROUND = (60, 140)

WEAPONS = ["rocket", "rifle", "shotgun", "knife", "grenade", "pistol", "smg",
           "sniper_rifle", "flamethrower", "crossbow", "railgun", "mortar"]
WEAPON_ODDS = [14, 22, 10, 2, 6, 8, 12, 9, 4, 3, 6, 4]
ROLES = ["assault", "medic", "engineer", "sniper", "scout", "heavy", "spy"]
MAPS = ["de_harbor", "cs_office", "De_Canyon", "ctf_twin", "koth_quarry",
        "de_mirage", "ctf_fortress", "cp_granary"]
CHAT = ["gg", "nice shot", "rush B", "need a medic!", "wp", "lag...",
        "who has the flag?", "push mid", "report: enemy at our base",
        "anyone got ammo?", "lol", "ns", "rotate to A"]
TRIGGERS = ["Planted_The_Bomb", "Defused_The_Bomb", "Touched_A_Hostage",
            "Captured_Point", "Dropped_The_Flag", "Picked_Up_Flag"]
SYLLABLES = ["ka", "ri", "to", "mo", "zen", "vy", "lex", "an", "dr", "ul",
             "ph", "or", "is", "qu", "et", "bo"]


def make_players(rng):
    names = set()
    while len(names) < 64:
        name = "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 3))).capitalize()
        if rng.random() < 0.3:
            name += str(rng.randint(1, 99))
        if rng.random() < 0.15:
            name = "[CLAN] " + name
        names.add(name)
    names = sorted(names)
    rng.shuffle(names)
    return [(n, "Red") for n in names[:32]] + [(n, "Blue") for n in names[32:]]


class Writer:
    """Builds one file's lines; keeps the time and the per-code tally."""

    def __init__(self, out, clock, codes):
        self.out = out
        self.clock = clock
        self.codes = codes
        self.prefix_second = None
        self.prefix = ""
        self.parts = []
        self.bytes = 0
        self.lines = 0

    def tick(self, low, high, rng):
        self.clock += rng.randint(low, high)

    def add(self, kind, body):
        if self.clock != self.prefix_second:
            t = time.gmtime(self.clock)
            self.prefix = "L %02d/%02d/%04d - %02d:%02d:%02d: " % (
                t.tm_mon, t.tm_mday, t.tm_year, t.tm_hour, t.tm_min, t.tm_sec)
            self.prefix_second = self.clock
        line = self.prefix + body + "\n"
        self.parts.append(line)
        self.bytes += len(line)
        self.lines += 1
        code = CODES[kind]
        self.codes[code] = self.codes.get(code, 0) + 1
        if len(self.parts) >= 20000:
            self.flush()

    def flush(self):
        self.out.write("".join(self.parts))
        self.parts = []


def ref(player):
    return '"%s<%s>"' % player


def play_round(w, rng, players, number):
    w.add("world", WORLD + '"Round_Start"')
    by_team = {"Red": [p for p in players if p[1] == "Red"],
               "Blue": [p for p in players if p[1] == "Blue"]}
    kinds = [k for k, _ in ROUND_MIX]
    weights = [n for _, n in ROUND_MIX]
    for kind in rng.choices(kinds, weights, k=rng.randint(*EVENTS_PER_ROUND)):
        w.tick(0, 2, rng)
        who = rng.choice(players)
        foe = rng.choice(by_team["Blue" if who[1] == "Red" else "Red"])
        if kind == "kill":
            weapon = rng.choices(WEAPONS, WEAPON_ODDS)[0]
            w.add("kill", '%s %s%s with "%s"' % (ref(who), KILLED, ref(foe), weapon))
        elif kind == "damage":
            w.add("damage", '%s %s%s "dmg %d" with "%s"' % (
                ref(who), HIT, ref(foe), rng.randint(5, 95), rng.choices(WEAPONS, WEAPON_ODDS)[0]))
        elif kind == "activity":
            w.add("activity", '%s %s"%d %d %d"' % (
                ref(who), LOCATED, rng.randint(-4000, 4000), rng.randint(-4000, 4000),
                rng.randint(-200, 600)))
        elif kind == "say":
            w.add("say", '%s %s"%s"' % (ref(who), SAY, rng.choice(CHAT)))
        elif kind == "say_team":
            w.add("say_team", '%s %s"%s"' % (ref(who), SAY_TEAM, rng.choice(CHAT)))
        elif kind == "role":
            w.add("role", '%s %s"%s"' % (ref(who), CHANGED_ROLE, rng.choice(ROLES)))
        elif kind == "trigger":
            w.add("trigger", '%s %s"%s"' % (ref(who), TRIGGERED, rng.choice(TRIGGERS)))
        elif kind == "suicide":
            w.add("suicide", '%s %s"%s"' % (ref(who), SUICIDE, rng.choice(["world", "grenade", "fall"])))
        elif kind == "server_say":
            w.add("server_say", SERVER_SAY + '"%s"' % rng.choice(["Round time 2:30", "Next map soon"]))
        else:  # a player drops and comes back
            w.add("disconnect", "%s %s" % (ref(who), DISCONNECTED))
            w.tick(5, 40, rng)
            join(w, rng, who)
    w.tick(1, 4, rng)
    winner, loser = rng.choice([("Red", "Blue"), ("Blue", "Red")])
    w.add("team_w", 'Team "%s" %s' % (winner, WINS))
    w.add("team_l", 'Team "%s" %s' % (loser, LOSES))
    w.add("team_r", 'Team "%s" %s%d' % (winner, REWARD, 3000 + 250 * (number % 2)))
    w.add("team_s", 'Team "%s" %s"%d" with "32" players' % (winner, SCORED, number))
    w.add("world", WORLD + '"Round_End"')
    w.tick(5, 15, rng)


def join(w, rng, player):
    w.add("connect", '%s %s"10.%d.%d.%d:27005"' % (
        ref(player), CONNECTED, rng.randint(0, 9), rng.randint(0, 255), rng.randint(2, 250)))
    w.add("enter", "%s %s" % (ref(player), ENTERED))
    w.add("join", '%s %s"%s"' % (ref(player), JOINED, player[1]))
    w.add("role", '%s %s"%s"' % (ref(player), CHANGED_ROLE, rng.choice(ROLES)))


def write_file(path, target_bytes, clock, rng, players, codes, rounds):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        w = Writer(out, clock, codes)
        w.add("log_start", LOG_START + '(file "%s") (game "brindle") (version "1.4.2")'
              % os.path.basename(path))
        while w.bytes < target_bytes:
            # The map rotation goes on from file to file, twelve rounds a map.
            w.add("map", STARTED_MAP + '"%s" (CRC "%d")' % (MAPS[rounds // 12 % len(MAPS)],
                                                            rng.randint(1, 2 ** 31)))
            for player in players:
                join(w, rng, player)
            for _ in range(12):
                rounds += 1
                play_round(w, rng, players, rounds)
                if w.bytes >= target_bytes:
                    break
        w.add("log_end", LOG_END)
        w.flush()
        return w.clock, w.bytes, w.lines, rounds


# The many-players case: a year of a busy public server, where most kills
# are between two players who may never meet again.
MANY_WEAPONS = WEAPONS + ["weapon_%02d" % i for i in range(40 - len(WEAPONS))]
KILL_LINES_PER_FILE = 250000


def many_player_names(count):
    # Distinct by construction: a syllable pair and the player's number.
    return ["%s%s%d" % (SYLLABLES[i % 16].capitalize(), SYLLABLES[i // 16 % 16], i)
            for i in range(count)]


def generate_many(out_dir, players, kills, seed):
    """kills kill lines between random pairs of `players` players, 40 weapons."""
    rng = random.Random(seed)
    names = many_player_names(players)
    teams = ["Red", "Blue"]
    os.makedirs(out_dir, exist_ok=True)
    clock = calendar.timegm(START + (0, 0, 0))
    codes, total_bytes, total_lines, written = {}, 0, 0, 0
    index = 0
    while written < kills:
        path = os.path.join(out_dir, "L%04d.log" % index)
        with open(path, "w", encoding="utf-8", newline="\n") as out:
            w = Writer(out, clock, codes)
            w.add("log_start", LOG_START + '(file "%s") (game "brindle") (version "1.4.2")'
                  % os.path.basename(path))
            w.add("map", STARTED_MAP + '"%s" (CRC "%d")' % (MAPS[index % len(MAPS)],
                                                            rng.randint(1, 2 ** 31)))
            for _ in range(min(KILL_LINES_PER_FILE, kills - written)):
                w.tick(0, 1, rng)
                killer, victim = rng.sample(range(players), 2)
                w.add("kill", '"%s<%s>" %s"%s<%s>" with "%s"' % (
                    names[killer], teams[killer % 2], KILLED, names[victim], teams[victim % 2],
                    rng.choice(MANY_WEAPONS)))
                written += 1
            w.add("log_end", LOG_END)
            w.flush()
            clock = w.clock + 3600
            total_bytes += w.bytes
            total_lines += w.lines
        index += 1
    size_mib = -(-total_bytes // MIB)
    with open(os.path.join(out_dir, ".make_logs"), "w") as info:
        info.write("size_mib %d\nseed %d\nfiles %d\nbytes %d\nlines %d\nplayers %d\n"
                   % (size_mib, seed, index, total_bytes, total_lines, players))
        info.write("kills %d\n" % kills)
        for code in sorted(codes):
            info.write("code %d %d\n" % (code, codes[code]))
    return total_bytes, total_lines, codes


# The standard server log format as a bomb game's server writes it: player
# tokens NAME<uid><account><TEAM>, position groups after the players of
# kills and attacks (about half the bytes are in such lines), damage in
# (damage "N") groups, objectives and assists as triggered lines, items
# dropped, purchases and chat.
class Twins:
    """Writes each line of the standard format to `real` and, to `twin`
    (when given), the same event in the form logscan reads natively, so the
    dialect's own cost shows against a run without it."""

    def __init__(self, real, twin):
        self.real, self.twin = real, twin
        self.clock = real.clock
        self.bytes = 0

    def tick(self, low, high, rng):
        self.real.tick(low, high, rng)
        if self.twin is not None:
            self.twin.clock = self.real.clock

    def add(self, kind, body, native=None):
        self.real.add(kind, body)
        self.bytes = self.real.bytes
        if self.twin is not None:
            self.twin.add(kind, body if native is None else native)


def real_round(w, rng, players, number):
    w.add("world", 'World triggered "Round_Start"')
    groups = lambda: "[%d %d %d]" % (rng.randint(-3000, 3000), rng.randint(-3000, 3000),
                                     rng.randint(-300, 300))
    for _ in range(rng.randint(*EVENTS_PER_ROUND)):
        w.tick(0, 2, rng)
        who = rng.choice(players)
        foe = rng.choice([p for p in players if p[2] != who[2]])
        kind = rng.random()
        weapon = rng.choice(["ak47", "m4a1", "awp", "deagle", "usp_silencer", "glock"])
        if kind < 0.16:
            tail = ' with "%s"%s' % (weapon, " (headshot)" if rng.random() < 0.3 else "")
            w.add("kill", '%s %s killed %s %s%s' % (who[0], groups(), foe[0], groups(), tail),
                  '%s killed %s%s' % (who[0], foe[0], tail))
        elif kind < 0.36:
            amount = rng.randint(5, 99)
            w.add("trigger", '%s %s attacked %s %s with "%s" (damage "%d") (damage_armor "%d") '
                  '(health "%d") (armor "%d") (hitgroup "chest")' % (
                      who[0], groups(), foe[0], groups(), weapon, amount,
                      rng.randint(0, 12), rng.randint(0, 99), rng.randint(0, 100)),
                  '%s hurt %s for %d' % (who[0], foe[0], amount))
        elif kind < 0.46:
            w.add("trigger", '%s assisted killing %s' % (who[0], foe[0]),
                  '%s revived %s' % (who[0], foe[0]))
        elif kind < 0.70:
            w.add("trigger", '%s purchased "%s"' % (who[0], weapon))
        elif kind < 0.78:
            w.add("disconnect", '%s dropped "%s"' % (who[0], weapon),
                  '%s xdropped "%s"' % (who[0], weapon))
        elif kind < 0.86:
            w.add("trigger", '%s money change %d-%d = $%d (tracked) (purchase: weapon_%s)' % (
                who[0], rng.randint(1000, 9000), rng.randint(200, 4000), rng.randint(0, 9000),
                weapon))
        elif kind < 0.93:
            w.add("say", '%s say "%s"' % (who[0], rng.choice(CHAT)))
        elif kind < 0.97:
            w.add("trigger", '%s triggered "%s"' % (who[0], rng.choice(TRIGGERS)))
        else:
            w.add("trigger", '%s threw flashbang %s' % (who[0], groups()))
    w.tick(1, 4, rng)
    w.add("trigger", 'Team "%s" triggered "SFUI_Notice_CTs_Win" (CT "%d") (T "%d")' % (
        "CT", number, number // 2))
    w.add("world", 'World triggered "Round_End"')
    w.tick(5, 15, rng)


def generate_real(out_dir, size_mib, seed, twin_dir=None):
    rng = random.Random(seed)
    names = [name for name, _ in make_players(rng)]
    players = [('"%s<%d><STEAM_1:%d:%d><%s>"' % (name, i + 2, i % 2, 10000 + 7919 * i,
                                                 "CT" if i % 2 else "TERRORIST"), name,
                "CT" if i % 2 else "TERRORIST") for i, name in enumerate(names)]
    files = max(MIN_FILES, -(-size_mib // FILE_MIB))
    per_file = size_mib * MIB // files
    os.makedirs(out_dir, exist_ok=True)
    if twin_dir is not None:
        os.makedirs(twin_dir, exist_ok=True)
    clock = calendar.timegm(START + (0, 0, 0))
    codes, total_bytes, total_lines, rounds = {}, 0, 0, 0
    for index in range(files):
        name = "L%04d.log" % index
        with open(os.path.join(out_dir, name), "w", encoding="utf-8", newline="\n") as out, \
                open(os.path.join(twin_dir, name) if twin_dir else os.devnull, "w",
                     encoding="utf-8", newline="\n") as twin_out:
            real = Writer(out, clock, codes)
            w = Twins(real, Writer(twin_out, clock, {}) if twin_dir else None)
            w.add("log_start", LOG_START + '(file "%s") (game "csgo") (version "1.38")' % name)
            map_name = MAPS[index % len(MAPS)].lower()
            w.add("map", 'Loading map "%s"' % map_name, 'Started map "%s"' % map_name)
            while w.bytes < per_file:
                rounds += 1
                real_round(w, rng, players, rounds)
            w.add("log_end", LOG_END)
            real.flush()
            if w.twin is not None:
                w.twin.flush()
            clock = real.clock + 3600
            total_bytes += real.bytes
            total_lines += real.lines
    with open(os.path.join(out_dir, ".make_logs"), "w") as info:
        info.write("size_mib %d\nseed %d\nfiles %d\nbytes %d\nlines %d\nplayers %d\nreal 1\n"
                   % (size_mib, seed, files, total_bytes, total_lines, len(players)))
    return total_bytes, total_lines, codes


def generate(out_dir, size_mib, seed):
    rng = random.Random(seed)
    players = make_players(rng)
    files = max(MIN_FILES, -(-size_mib // FILE_MIB))
    per_file = size_mib * MIB // files
    os.makedirs(out_dir, exist_ok=True)
    # Times are written as wall-clock texts; a UTC counter has no gaps.
    clock = calendar.timegm(START + (0, 0, 0))
    codes, total_bytes, total_lines, rounds = {}, 0, 0, 0
    for index in range(files):
        path = os.path.join(out_dir, "L%04d.log" % index)
        clock, size, lines, rounds = write_file(path, per_file, clock, rng, players, codes, rounds)
        clock += 3600
        total_bytes += size
        total_lines += lines
    with open(os.path.join(out_dir, ".make_logs"), "w") as info:
        info.write("size_mib %d\nseed %d\nfiles %d\nbytes %d\nlines %d\nplayers %d\n"
                   % (size_mib, seed, files, total_bytes, total_lines, len(players)))
        for code in sorted(codes):
            info.write("code %d %d\n" % (code, codes[code]))
    return total_bytes, total_lines, codes


def main():
    parser = argparse.ArgumentParser(description="Writes a large, realistic log directory for the benchmark.")
    parser.add_argument("--size", type=int, default=400, help="MiB to write (default 400)")
    parser.add_argument("--out", help="output folder (default bench/data/logs-SIZE)")
    parser.add_argument("--seed", type=int, default=8)
    parser.add_argument("--players", type=int,
                        help="instead: only kill lines, between random pairs of this many "
                             "players, with 40 weapons (written to bench/data/players-N)")
    parser.add_argument("--kills", type=int, default=1000000,
                        help="kill lines with --players (default 1000000)")
    parser.add_argument("--real", action="store_true",
                        help="instead: the standard server log format, with position groups "
                             "(written to bench/data/real-SIZE)")
    parser.add_argument("--twin",
                        help="with --real: also write the same events in the lines logscan "
                             "reads natively to this folder")
    args = parser.parse_args()
    if args.players is not None:
        if args.players < 2 or args.kills < 1:
            parser.error("--players needs at least 2 players and --kills at least 1")
        out_dir = args.out or os.path.join(HERE, "data", "players-%d" % args.players)
        total_bytes, total_lines, codes = generate_many(out_dir, args.players, args.kills,
                                                        args.seed)
    elif args.real:
        if args.size < 1:
            parser.error("--size must be at least 1")
        out_dir = args.out or os.path.join(HERE, "data", "real-%d" % args.size)
        total_bytes, total_lines, codes = generate_real(out_dir, args.size, args.seed,
                                                        args.twin)
    else:
        if args.size < 1:
            parser.error("--size must be at least 1")
        out_dir = args.out or os.path.join(HERE, "data", "logs-%d" % args.size)
        total_bytes, total_lines, codes = generate(out_dir, args.size, args.seed)
    kills = codes.get(19, 0)
    print("%s: %d bytes, %d lines, %.1f %% kills" % (out_dir, total_bytes, total_lines,
                                                    100.0 * kills / total_lines), file=sys.stderr)


if __name__ == "__main__":
    main()
