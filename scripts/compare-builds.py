#!/usr/bin/env python3
"""compare-builds.py OLD NEW SOURCE_DIR [FOLDER[=CONFIG][@NOW] ...]: runs two builds of
brindle over the same folders and compares every output byte for byte:
the report as text, json and sqlite (the database as its iterdump), check
(text and json), explain of a player, matches and matches FILE (text and
json), init's configuration, and the whole site with BRINDLE_NOW fixed,
ignoring only elapsed / elapsed_seconds / generated_at. Exit 0 when all
are the same. For a change meant to leave every output as it was (a
restructuring, a faster scanner): OLD is a build of the commit before it."""
import filecmp, json, os, re, shutil, sqlite3, subprocess, sys, tempfile

OLD, NEW, SRC = sys.argv[1:4]
extra = sys.argv[4:]
env = dict(os.environ, TZ='Europe/Berlin', LC_ALL='C', BRINDLE_NOW='1762689600')
MASK = [(re.compile(rb'"(elapsed_seconds|elapsed|generated_at)": ?("[^"]*"|[-0-9.e+]+)'), rb'"\1": 0'),
        (re.compile(rb'(elapsed|generated_at)[ :=]+[0-9.]+ ?s?'), rb'\1 0'),
        # the minute a site was made (the wall clock, not BRINDLE_NOW)
        (re.compile(rb"(Made by brindle \S+ on |<dt>Made</dt><dd>)[^<]*?( from|</dd>)"), rb'\1 -\2'),
        # a match result's key names the plug-in files, which are each build's own
        (re.compile(rb'\Akey [0-9a-f]+\n'), b'key -\n')]
work = tempfile.mkdtemp(prefix='identity-')
status = 0
count = 0

def run(binary, args, out=None):
    p = subprocess.run([binary] + args, cwd=SRC, env=env, capture_output=True)
    return p.returncode, p.stdout, p.stderr

def masked(b):
    for rx, rep in MASK: b = rx.sub(rep, b)
    return b

def same(name, args, outfile=False, db=False, folder=False):
    global status, count
    results = []
    for which, binary in (('old', OLD), ('new', NEW)):
        a = list(args)
        target = os.path.join(work, which + '.out')
        if os.path.isdir(target): shutil.rmtree(target)
        elif os.path.exists(target): os.remove(target)
        a = [x.replace('@OUT', target) for x in a]
        rc, out, err = run(binary, a)
        body = b''
        if db and os.path.exists(target):
            con = sqlite3.connect(target)
            for (table,) in con.execute("SELECT name FROM sqlite_master WHERE type = 'table'").fetchall():
                for column in [r[1] for r in con.execute(f'PRAGMA table_info("{table}")')]:
                    if column in ('elapsed', 'elapsed_seconds', 'generated_at'):
                        con.execute(f'UPDATE "{table}" SET "{column}" = 0')
            body = '\n'.join(con.iterdump()).encode()
            con.close()
        elif outfile and os.path.exists(target):
            body = open(target, 'rb').read()
        elif folder:
            body = b''
        results.append((rc, masked(out), masked(err), masked(body), target))
    (rc1, o1, e1, b1, t1), (rc2, o2, e2, b2, t2) = results
    ok = (rc1, o1, e1, b1) == (rc2, o2, e2, b2)
    if folder and ok:
        ok = same_tree(t1, t2)
    count += 1
    size = len(o2) + len(b2)
    print(('same:      ' if ok else 'DIFFERENT: ') + name + f'  (exit {rc2}, {size} bytes)')
    if not ok:
        status = 1
        for label, x, y in (('exit', str(rc1).encode(), str(rc2).encode()), ('stdout', o1, o2), ('stderr', e1, e2), ('file', b1, b2)):
            if x != y: print('   differs in', label, x[:300], '|||', y[:300])
    return o2

def same_tree(a, b):
    cmp_ = filecmp.dircmp(a, b)
    files = []
    for root, dirs, names in os.walk(a):
        for n in names: files.append(os.path.relpath(os.path.join(root, n), a))
    other = []
    for root, dirs, names in os.walk(b):
        for n in names: other.append(os.path.relpath(os.path.join(root, n), b))
    if sorted(files) != sorted(other):
        print('   file lists differ:', sorted(set(files) ^ set(other))[:10]); return False
    for f in files:
        x = open(os.path.join(a, f), 'rb').read(); y = open(os.path.join(b, f), 'rb').read()
        if masked(x) != masked(y):
            print('   differs:', f); return False
    print(f'   ({len(files)} files)')
    return True

def folder_set(folder, config):
    cfg = ['--config', config] if config else []
    tag = folder + (' (' + config + ')' if config else '')
    same(f'report text  {tag}', cfg + ['-q', '--top', '0', folder])
    same(f'report text  {tag} --top 5', cfg + ['-q', '--top', '5', folder])
    out = same(f'report json  {tag}', cfg + ['-q', '--format', 'json', folder])
    same(f'report sqlite {tag}', cfg + ['-q', '--format', 'sqlite', '-o', '@OUT', folder], db=True)
    same(f'report sqlite --ledger {tag}', cfg + ['-q', '--format', 'sqlite', '--ledger', '-o', '@OUT', folder], db=True)
    same(f'check        {tag}', cfg + ['-q', 'check', folder])
    same(f'check json   {tag}', cfg + ['-q', '--format', 'json', 'check', folder])
    try:
        report = json.loads(masked(out))
        players = report.get('players', [])
        names = [p.get('name') or p.get('id') for p in players[:3]] if isinstance(players, list) else []
    except Exception as e:
        names = []
    for name in names[:2]:
        same(f'explain {name!r} {tag}', cfg + ['-q', 'explain', name, folder])
        same(f'explain json {name!r} {tag}', cfg + ['-q', '--format', 'json', 'explain', name, folder])
    same(f'explain unknown {tag}', cfg + ['-q', 'explain', 'Nobody At All', folder])
    same(f'matches      {tag}', cfg + ['-q', 'matches', folder])
    mj = same(f'matches json {tag}', cfg + ['-q', '--format', 'json', 'matches', folder])
    files = sorted(f for f in os.listdir(os.path.join(SRC, folder)) if not f.startswith('.'))
    for f in files[:1] + files[-1:]:
        same(f'matches {f} {tag}', cfg + ['-q', 'matches', f, folder])
        same(f'matches json {f} {tag}', cfg + ['-q', '--format', 'json', 'matches', f, folder])
    same(f'matches sqlite {tag}', cfg + ['-q', '--format', 'sqlite', '-o', '@OUT', 'matches', folder], db=True)
    same(f'check --strict {tag}', cfg + ['-q', 'check', '--strict', folder])
    same(f'init         {tag}', ['-q', 'init', '-o', '@OUT', folder], outfile=True)
    same(f'site         {tag}', cfg + ['-q', 'site', '@OUT', folder], folder=True)

folder_set('samples/logs', 'samples/brindle.ini')
folder_set('samples/logs', '')
folder_set('samples/real-logs', 'samples/real.ini')
folder_set('samples/dialect-logs', 'samples/dialect.ini')
# several servers: the combined site and each server's own
same('site two servers', ['--config', 'samples/brindle.ini', '-q', 'site', '@OUT', 'samples/logs', 'samples/dialect-logs'], folder=True)
same('report two servers json', ['--config', 'samples/brindle.ini', '-q', '--format', 'json', 'samples/logs', 'samples/dialect-logs'])
same('report --since', ['--config', 'samples/brindle.ini', '-q', '--since', '2025-11-05', '--format', 'json', 'samples/logs'])
same('site --since', ['--config', 'samples/brindle.ini', '-q', '--since', '2025-11-05', 'site', '@OUT', 'samples/logs'], folder=True)
same('parse', ['-q', 'parse', 'L 11/03/2025 - 19:30:00: "A<1><STEAM_1><Red>" killed "B<2><STEAM_2><Blue>" with "rocket"', 'junk'])
same('errors: missing folder', ['-q', '/nonexistent/folder'])
same('errors: bad option', ['--bogus'])
for item in extra:  # FOLDER[=CONFIG][@NOW]
    item, _, now = item.partition('@')
    folder, _, config = item.partition('=')
    if now: env['BRINDLE_NOW'] = now
    folder_set(folder, config)
shutil.rmtree(work)
print(f'{count} comparisons, ' + ('all the same' if status == 0 else 'SOME DIFFERENT'))
sys.exit(status)
