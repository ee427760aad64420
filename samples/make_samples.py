#!/usr/bin/env python3
# make_samples.py: writes the sample log directory samples/logs/, a few days
# of a team-based game server (two teams, about sixteen players, several
# maps). Deterministic: the same seed gives the same bytes. Run it from
# anywhere; it writes beside itself:  python3 samples/make_samples.py
#
# With --real it writes samples/real-logs/ instead: the same games with
# player tokens as real servers write them, NAME<uid><ID><TEAM>, where the
# user number changes at every connect and the account id stays with the
# player through renames; bots carry the id BOT and one guest plays from a
# LAN (STEAM_ID_LAN). samples/real.ini reads them with platform_ids.
#
# With --dialect it writes samples/dialect-logs/: matches in the standard
# server log format that real servers of one engine family write, in its
# two common forms: a competitive bomb game whose lines carry position
# groups ("P" [x y z] killed "V" [x y z] with ...) and "attacked" damage
# lines, and a public class-based game with "triggered" damage, kill
# assists, flag events and point captures. One file is a match excerpt
# that starts mid-match, one begins with a UTF-8 byte-order mark.
# samples/dialect.ini reads them with log_dialect = source and
# accept_partial_logs.
import os
import random
import sys
import zlib
from datetime import datetime, timedelta

SEED = 20251104
HERE = os.path.dirname(os.path.abspath(__file__))
REAL = "--real" in sys.argv[1:]
DIALECT = "--dialect" in sys.argv[1:]
OUT = os.path.join(HERE, "dialect-logs" if DIALECT else "real-logs" if REAL else "logs")
LAN_GUEST = "Guest"  # plays from a LAN in the real form

RED = ["Alice", "Bruno", "Chiara", "Dmitri", "\u00c9lodie", "Farah", "Gus", "Hana"]
BLUE = ["Ivo", "J\u00fcrgen", "Kenji", "Lena", "Mateo", "Nadia", "Oskar", "Priya"]
BANNED = "Cheater"  # listed in samples/brindle.ini under [banned]
BOTS = ["Bot_Alpha", "Bot_Bravo"]
WEAPONS = ["rocket", "rifle", "shotgun", "knife", "grenade", "pistol"]
WEAPON_ODDS = [5, 9, 4, 1, 2, 3]
ROLES = ["assault", "medic", "engineer", "sniper", "scout"]
MAPS = ["de_harbor", "cs_office", "De_Canyon", "ctf_twin", "de_harbor", "cs_office"]

# The verb texts of player lines. The log parser tells events apart by the
# letters at fixed positions of the verb; the positions checked below are
# the ones it tests, so each verb yields the event named beside it.
def verb(text, checks):
    for index, letter in checks:
        assert len(text) > index and text[index] == letter, (text, index, letter)
    return text

CONNECT = verb("connected, address ", [(0, "c"), (2, "n")])
ENTER = verb("entered the game", [(0, "e"), (3, "e")])
DISCONNECT = verb("disconnected", [(0, "d")])
SUICIDE = verb("committed suicide with ", [(0, "c"), (3, "m")])
SCORE_B = verb("completed objective ", [(0, "c"), (3, "p")])
NAME_CHANGE = verb("changed name to ", [(0, "c"), (8, "n")])
ROLE_CHANGE = verb("changed role to ", [(0, "c"), (8, "r")])
KILL = verb("killed ", [(0, "k")])
TEAMKILL = verb("teamkilled ", [(0, "t"), (4, "k")])
ACTIVITY = verb("leads the charge", [(0, "l")])
TRIO_A = verb("assisted ", [(0, "a"), (1, "s"), (3, "i")])
PENALTY_C = verb("assaulted a friendly VIP", [(0, "a"), (1, "s"), (21, "V")])
PENALTY_A = verb("endangered hostages", [(0, "e"), (11, "h")])
PENALTY_B = verb("exploited a map shortcut", [(0, "e"), (17, "h")])
TRIO_B = verb("rallies ", [(0, "r"), (6, "s")])
TRIO_C = verb("repairing ", [(0, "r"), (6, "i")])
SCORE_A = verb("reached the round goal ", [(0, "r"), (12, "r")])
PAIR = verb("revived ", [(0, "r"), (2, "v")])
DAMAGE = verb("hurt ", [(0, "h")])
GAIN = verb("adds cash ", [(0, "a"), (1, "d")])        # amount from index 10
SET = verb("sets cash ", [(0, "s"), (1, "e")])
SPEND = verb("subtracts ", [(0, "s"), (1, "u")])
JOIN = verb("joined team ", [(0, "j")])
SAY = verb("say ", [(0, "s"), (1, "a")])
assert len(SCORE_A) == 23 and PENALTY_A[17] != "h" and PENALTY_C[3] != "i"
assert all(len(v) == 10 for v in (GAIN, SET, SPEND))
assert TRIO_B[2] != "v" and TRIO_C[2] != "v" and PAIR[6] not in "is"

CHAT = ["gg", "nice shot", "rush B", "need a medic!", "wp", "lag...", "who has the flag?"]


class Log:
    def __init__(self, start):
        self.time = start
        self.lines = []

    def tick(self, low, high):
        self.time += timedelta(seconds=random.randint(low, high))

    def add(self, body):
        t = self.time
        prefix = "L %02d/%02d/%04d - %02d:%02d:%02d: " % (
            t.month, t.day, t.year, t.hour, t.minute, t.second)
        assert len(prefix) == 25
        self.lines.append(prefix + body + "\n")

    def player(self, name, team, rest):
        self.add('"%s<%s>" %s' % (name, team, rest))


def account_of(who):
    """The platform account id of a player in the real form."""
    if who == LAN_GUEST:
        return "STEAM_ID_LAN"
    if who in BOTS:
        return "BOT"
    number = sum(ord(c) for c in who) * 7919 % 90000000 + 1000000
    return "STEAM_0:%d:%d" % (len(who) % 2, number)


class Match:
    next_uid = 1  # user numbers count up across the files of a server

    def __init__(self, log):
        self.log = log
        self.team = {}
        self.names = {}   # base name -> name in use
        self.uids = {}    # base name -> user number of the connection
        self.online = set()

    def real_name(self, who, name):
        if who not in self.uids:
            self.uids[who] = Match.next_uid
            Match.next_uid += 1
        return "%s<%d><%s>" % (name, self.uids[who], account_of(who))

    def tok(self, who):
        name = self.names.get(who, who)
        if REAL:
            name = self.real_name(who, name)
        return name, self.team[who]

    def p(self, who, rest):
        name, team = self.tok(who)
        self.log.player(name, team, rest)

    def ref(self, who):
        name, team = self.tok(who)
        return '"%s<%s>"' % (name, team)

    def connect(self, who, team):
        self.team[who] = team
        self.online.add(who)
        self.uids.pop(who, None)  # a new connection, a new user number
        address = "10.0.%d.%d:27005" % (random.randint(0, 9), random.randint(2, 250))
        self.p(who, CONNECT + '"%s"' % address)
        self.log.tick(1, 4)
        self.p(who, ENTER)
        self.p(who, JOIN + '"%s"' % team)
        self.p(who, ROLE_CHANGE + '"%s"' % random.choice(ROLES))

    def disconnect(self, who):
        self.p(who, DISCONNECT)
        self.online.discard(who)


def enemies_of(match, who):
    return [o for o in sorted(match.online) if match.team[o] != match.team[who]]


def mates_of(match, who):
    return [o for o in sorted(match.online) if o != who and match.team[o] == match.team[who]]


def play_round(match, number):
    log = match.log
    log.add('World triggered "Round_Start"')
    players = sorted(match.online)
    for who in players:
        match.p(who, SET + "800")
    for _ in range(random.randint(18, 30)):
        log.tick(2, 9)
        who = random.choice(players)
        roll = random.random()
        foes = enemies_of(match, who)
        mates = mates_of(match, who)
        if roll < 0.34 and foes:
            victim = random.choice(foes)
            weapon = random.choices(WEAPONS, WEAPON_ODDS)[0]
            match.p(who, DAMAGE + match.ref(victim) + " for %.1f" % random.uniform(8, 60))
            log.tick(0, 2)
            match.p(who, KILL + match.ref(victim) + ' with "%s"' % weapon)
            match.p(who, GAIN + "300")
            if mates and random.random() < 0.4:
                match.p(random.choice(mates), TRIO_A + match.ref(who) + " killing " + match.ref(victim))
        elif roll < 0.42 and foes:
            victim = random.choice(foes)
            match.p(who, DAMAGE + match.ref(victim) + " for %.2f" % random.uniform(1, 30))
        elif roll < 0.44 and mates:
            match.p(who, TEAMKILL + match.ref(random.choice(mates)) + ' with "%s"' %
                    random.choice(["grenade", "rocket", "shotgun"]))
        elif roll < 0.52:
            match.p(who, SUICIDE + '"%s"' % random.choice(["world", "grenade", "fall"]))
        elif roll < 0.57 and mates:
            match.p(who, PAIR + match.ref(random.choice(mates)))
        elif roll < 0.61 and mates and foes:
            match.p(who, TRIO_B + match.ref(random.choice(mates)) + " against " +
                    match.ref(random.choice(foes)))
        elif roll < 0.65 and mates and foes:
            match.p(who, TRIO_C + match.ref(random.choice(mates)) + " under fire of " +
                    match.ref(random.choice(foes)))
        elif roll < 0.70:
            match.p(who, SCORE_A + '(points "1")')
        elif roll < 0.74:
            match.p(who, SCORE_B + '"%s"' % random.choice(["flag", "bomb site", "hostage"]))
        elif roll < 0.77:
            match.p(who, random.choice([PENALTY_A, PENALTY_B, PENALTY_C]))
        elif roll < 0.82:
            match.p(who, SPEND + str(random.choice([200, 650, 1000, 2750])))
        elif roll < 0.86:
            match.p(who, ROLE_CHANGE + '"%s"' % random.choice(ROLES))
        elif roll < 0.91:
            match.p(who, ACTIVITY)
        elif roll < 0.95:
            match.p(who, SAY + '"%s"' % random.choice(CHAT))
        elif foes:
            bot = random.choice(BOTS)
            if REAL:
                bot = match.real_name(bot, bot)
            match.p(who, KILL + '"%s<NOTEAMBOT>"' % bot + ' with "%s"' % random.choice(WEAPONS))
    log.tick(2, 6)
    winner, loser = random.choice([("Red", "Blue"), ("Blue", "Red")])
    log.add('Team "%s" wins the round' % winner)
    log.add('Team "%s" loses the round' % loser)
    reward = 3250 if number % 2 else 3000
    log.add('Team "%s" reward amount: %d' % (winner, reward))
    for who in players:
        # Winners get the team reward at the moment of the team lines.
        match.p(who, GAIN + str(reward if match.team[who] == winner else 1400))
    log.add('Team "%s" scored "%d" with "%d" players' % (winner, number, len(players) // 2))
    log.add('World triggered "Round_End"')
    log.tick(5, 15)


def write_file(index, start, map_names):
    log = Log(start)
    name = "L%02d%02d%03d.log" % (start.month, start.day, index)
    log.add('Log file started (file "logs/%s") (game "brindle") (version "1.4.2")' % name)
    log.add('Server cvars start')
    log.add('Server cvar "mp_timelimit" = "30"')
    log.add('Server cvars end')
    match = Match(log)
    renamed = False
    roster = [(p, "Red") for p in RED] + [(p, "Blue") for p in BLUE]
    if REAL:
        roster.append((LAN_GUEST, "Red"))
    random.shuffle(roster)
    for map_name in map_names:
        log.tick(5, 20)
        log.add('Loading map "%s"' % map_name)
        log.add('Started map "%s" (CRC "%d")' % (map_name, random.randint(10**8, 10**9)))
        for who, team in roster:
            if who not in match.online and random.random() < 0.9:
                log.tick(0, 3)
                match.connect(who, team)
        if index % 2 == 0 and BANNED not in match.online:
            match.connect(BANNED, "Blue")
        for number in range(1, random.randint(5, 8)):
            play_round(match, number)
            log.tick(3, 10)
            if random.random() < 0.3 and match.online:
                leaving = random.choice(sorted(match.online))
                match.disconnect(leaving)
            if not renamed and random.random() < 0.25:
                # One player a file takes another name for a while.
                renamed = True
                who = random.choice(sorted(match.online - {BANNED}))
                base = match.names.get(who, who)
                new = base + "_" if not base.endswith("_") else base.rstrip("_")
                new_token = match.real_name(who, new) if REAL else new
                match.p(who, NAME_CHANGE + '"%s<%s>"' % (new_token, match.team[who]))
                match.names[who] = new
        log.add('Rcon: "rcon 1234 "changelevel"" from "10.0.0.1:27015"')
    for who in sorted(match.online):
        log.tick(0, 2)
        match.disconnect(who)
    log.add("Log file closed")
    with open(os.path.join(OUT, name), "w", encoding="utf-8", newline="\n") as out:
        out.writelines(log.lines)


def main():
    random.seed(SEED)
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        if old.endswith(".log"):
            os.remove(os.path.join(OUT, old))
    start = datetime(2025, 11, 3, 19, 30, 0)
    for index in range(6):
        write_file(index, start + timedelta(days=index, minutes=7 * index),
                   [MAPS[index], MAPS[(index + 3) % len(MAPS)]])


# The standard server log format. Its own random generator, so the other
# folders stay as they are.
class Server:
    def __init__(self, rng, start, form):
        self.rng = rng
        self.log = Log(start)
        self.form = form  # "bomb" or "class"
        self.uids = {}
        self.team = {}
        self.next_uid = 2

    def tick(self, low, high):
        self.log.time += timedelta(seconds=self.rng.randint(low, high))

    def account(self, who):
        number = zlib.crc32(who.encode("utf-8")) % 90000000 + 1000000
        if self.form == "bomb":
            return "STEAM_1:%d:%d" % (len(who) % 2, number)
        return "[U:1:%d]" % number

    def tok(self, who, team=None):
        if who not in self.uids:
            self.uids[who] = self.next_uid
            self.next_uid += 1
        team = self.team.get(who, "") if team is None else team
        return '"%s<%d><%s><%s>"' % (who, self.uids[who], self.account(who), team)

    def position(self):
        r = self.rng
        return "[%d %d %d]" % (r.randint(-2500, 2500), r.randint(-2500, 2500), r.randint(-300, 1800))

    def point(self):
        r = self.rng
        return "%d %d %d" % (r.randint(-2500, 2500), r.randint(-2500, 2500), r.randint(-300, 1800))

    def add(self, body):
        self.log.add(body)

    def join(self, who, team):
        address = "192.0.2.%d:27005" % self.rng.randint(2, 250)
        self.add("%s connected, address \"%s\"" % (self.tok(who, ""), address))
        self.add("%s entered the game" % self.tok(who, ""))
        if self.form == "bomb":
            self.add("%s switched from team <Unassigned> to <%s>" % (self.tok(who, "Unassigned"), team))
        else:
            self.add("%s joined team \"%s\"" % (self.tok(who, "Unassigned"), team))
        self.team[who] = team
        if self.form == "class":
            self.add("%s changed role to \"%s\"" % (self.tok(who), self.rng.choice(CLASSES)))

    def leave(self, who):
        self.add('%s disconnected (reason "Disconnect")' % self.tok(who))


BOMB_TEAMS = ("CT", "TERRORIST")
BOMB_PLAYERS = {"CT": ["Amara", "Bjorn", "Chen", "Dalia", "Emil"],
                "TERRORIST": ["Femi", "Greta", "Hugo", "Ines", "Jonas"]}
BOMB_WEAPONS = ["ak47", "m4a1", "awp", "hkp2000", "glock", "deagle", "famas"]
CLASS_TEAMS = ("Red", "Blue")
CLASS_PLAYERS = {"Red": ["Kai", "Luz", "Milo", "Noor", "Otto", "Pia"],
                 "Blue": ["Quinn", "Rosa", "Sami", "Tove", "Uma", "Viktor"]}
CLASS_WEAPONS = ["scattergun", "rocketlauncher", "minigun", "sniperrifle", "flamethrower",
                 "shotgun_soldier"]
CLASSES = ["scout", "soldier", "pyro", "demoman", "heavyweapons", "medic", "sniper"]


def bomb_round(server, players, number):
    r = server.rng
    server.add('World triggered "Round_Start"')
    alive = {p: 100 for p in players}
    last_hit = {}
    for _ in range(r.randint(14, 22)):
        server.tick(1, 6)
        living = [p for p in players if alive[p] > 0]
        if len(set(server.team[p] for p in living)) < 2:
            break
        who = r.choice(living)
        foes = [p for p in living if server.team[p] != server.team[who]]
        roll = r.random()
        if roll < 0.7 and foes:
            victim = r.choice(foes)
            weapon = r.choice(BOMB_WEAPONS)
            hit = min(alive[victim], r.randint(20, 80))
            alive[victim] -= hit
            server.add('%s %s attacked %s %s with "%s" (damage "%d") (damage_armor "%d") '
                       '(health "%d") (armor "%d") (hitgroup "%s")'
                       % (server.tok(who), server.position(), server.tok(victim),
                          server.position(), weapon, hit, r.randint(0, 9), alive[victim],
                          r.randint(0, 100), r.choice(["chest", "head", "stomach", "left leg"])))
            helper = last_hit.get(victim)
            last_hit[victim] = who
            if alive[victim] == 0:
                server.add('%s %s killed %s %s with "%s"%s'
                           % (server.tok(who), server.position(), server.tok(victim),
                              server.position(), weapon, r.choice(["", "", " (headshot)"])))
                if helper is not None and helper != who and server.team[helper] == server.team[who]:
                    server.add("%s assisted killing %s" % (server.tok(helper), server.tok(victim)))
        elif roll < 0.8:
            server.add('%s threw flashbang %s' % (server.tok(who), server.position()))
        elif roll < 0.88:
            server.add('%s purchased "%s"' % (server.tok(who), r.choice(BOMB_WEAPONS)))
        elif roll < 0.97:
            server.add('%s say "%s"' % (server.tok(who), r.choice(CHAT)))
        else:
            server.add('%s %s committed suicide with "world"' % (server.tok(who), server.position()))
            alive[who] = 0
    living = [p for p in players if alive[p] > 0]
    terrorists = [p for p in living if server.team[p] == "TERRORIST"]
    cts = [p for p in living if server.team[p] == "CT"]
    if terrorists and number % 2:
        server.add('%s triggered "Planted_The_Bomb" at bombsite %s'
                   % (server.tok(r.choice(terrorists)), r.choice("AB")))
        server.tick(10, 35)
        if cts and r.random() < 0.5:
            server.add('%s triggered "Defused_The_Bomb"' % server.tok(r.choice(cts)))
            winner = "CT"
        else:
            server.add('Team "TERRORIST" triggered "SFUI_Notice_Target_Bombed" (CT "%d") (T "%d")'
                       % (number // 2, number - number // 2))
            winner = "TERRORIST"
    elif cts and number % 3 == 0:
        server.add('%s triggered "Rescued_A_Hostage"' % server.tok(r.choice(cts)))
        winner = "CT"
    else:
        winner = r.choice(BOMB_TEAMS)
    if number == 4 and terrorists:
        server.add('%s triggered "Killed_A_Hostage"' % server.tok(terrorists[0]))
    server.add('Team "%s" scored "%d" with "5" players' % (winner, number))
    server.add('World triggered "Round_End"')
    server.tick(5, 10)


def class_round(server, players, number):
    r = server.rng
    server.add('World triggered "Round_Start"')
    for _ in range(r.randint(16, 24)):
        server.tick(1, 7)
        who = r.choice(players)
        foes = [p for p in players if server.team[p] != server.team[who]]
        mates = [p for p in players if p != who and server.team[p] == server.team[who]]
        roll = r.random()
        if roll < 0.40:
            victim = r.choice(foes)
            weapon = r.choice(CLASS_WEAPONS)
            for _ in range(r.randint(1, 3)):
                server.add('%s triggered "damage" against %s (damage "%d") (weapon "%s")'
                           % (server.tok(who), server.tok(victim), r.randint(10, 90), weapon))
            if r.random() < 0.6:
                server.add('%s killed %s with "%s" (attacker_position "%s") (victim_position "%s")'
                           % (server.tok(who), server.tok(victim), weapon, server.point(),
                              server.point()))
                if r.random() < 0.5:
                    server.add('%s triggered "kill assist" against %s (assister_position "%s") '
                               '(attacker_position "%s") (victim_position "%s")'
                               % (server.tok(r.choice(mates)), server.tok(victim), server.point(),
                                  server.point(), server.point()))
        elif roll < 0.50:
            server.add('%s triggered "healed" against %s (healing "%d")'
                       % (server.tok(who), server.tok(r.choice(mates)), r.randint(20, 150)))
        elif roll < 0.58:
            event = r.choice(["picked up", "picked up", "dropped", "captured", "defended"])
            server.add('%s triggered "flagevent" (event "%s") (position "%s")'
                       % (server.tok(who), event, server.point()))
        elif roll < 0.64:
            cappers = [who] + r.sample(mates, r.randint(0, 2))
            body = 'Team "%s" triggered "pointcaptured" (cp "%d") (cpname "#cp_%s") (numcappers "%d")' % (
                server.team[who], r.randint(0, 4), r.choice(["a", "b", "c"]), len(cappers))
            for i, capper in enumerate(cappers, 1):
                body += ' (player%d "%s") (position%d "%s")' % (
                    i, server.tok(capper)[1:-1], i, server.point())
            server.add(body)
        elif roll < 0.68:
            server.add('%s triggered "captureblocked" (cp "%d") (cpname "#cp_b") (position "%s")'
                       % (server.tok(who), r.randint(0, 4), server.point()))
        elif roll < 0.72:
            server.add('%s triggered "domination" against %s' % (server.tok(who), server.tok(r.choice(foes))))
        elif roll < 0.78:
            server.add('%s changed role to "%s"' % (server.tok(who), r.choice(CLASSES)))
        elif roll < 0.96:
            server.add('%s say "%s"' % (server.tok(who), r.choice(CHAT)))
        else:
            server.add('%s committed suicide with "world" (attacker_position "%s")'
                       % (server.tok(who), server.point()))
    winner = r.choice(CLASS_TEAMS)
    server.add('World triggered "Round_Win" (winner "%s")' % winner)
    server.add('Team "%s" current score "%d" with "6" players' % (winner, number))
    server.tick(5, 12)


def dialect_file(rng, name, start, form, map_name, rounds, started=True, mark=False):
    server = Server(rng, start, form)
    teams = BOMB_PLAYERS if form == "bomb" else CLASS_PLAYERS
    players = [p for team in sorted(teams) for p in teams[team]]
    if started:
        server.add('Log file started (file "logs/%s") (game "/srv/game") (version "8012")' % name)
        server.add('Loading map "%s"' % map_name)
        server.add('Started map "%s" (CRC "-%d")' % (map_name, rng.randint(10**8, 10**9)))
        for team in sorted(teams):
            for who in teams[team]:
                server.tick(0, 2)
                server.join(who, team)
    else:
        # An excerpt: everybody is already on the server.
        for team in sorted(teams):
            for who in teams[team]:
                server.team[who] = team
    play = bomb_round if form == "bomb" else class_round
    for number in range(1, rounds + 1):
        play(server, players, number)
    if started:
        for who in players:
            server.leave(who)
        server.add("Log file closed")
    text = "".join(server.log.lines)
    with open(os.path.join(OUT, name), "w", encoding="utf-8", newline="\n") as out:
        out.write(("\ufeff" if mark else "") + text)


def dialect_main():
    rng = random.Random(SEED)
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        if old.endswith(".log"):
            os.remove(os.path.join(OUT, old))
    day = datetime(2025, 11, 10, 20, 0, 0)
    dialect_file(rng, "L1110000.log", day, "bomb", "de_harbor", 8)
    dialect_file(rng, "L1110001.log", day + timedelta(hours=2), "class", "cp_gravel", 6)
    dialect_file(rng, "L1111002.log", day + timedelta(days=1), "bomb", "de_canyon", 5,
                 started=False)
    dialect_file(rng, "L1112003.log", day + timedelta(days=2), "class", "ctf_twin", 5, mark=True)


if DIALECT:
    dialect_main()
else:
    main()
