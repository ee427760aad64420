#!/usr/bin/env bash
# run.sh: the benchmark. Builds brindle and the floor (Release), generates the
# log directories when missing, then measures on the same files, runs
# interleaved: brindle --format json, the same with log_dialect = source and
# accept_partial_logs = true (the standard server log format's adapter, which
# these native lines pass through untouched), brindle check --format json,
# the fgets floor and two awk kill tallies (kills.awk splits every line,
# kills_tight.awk only the kill lines);
# the parser's share (parse_run: the same reading, every line through
# parse_line and parse_timestamp, nothing counted); and brindle again over a
# tenth of the lines with the same 64 players, for the growth of the peak
# memory; brindle site over the same files against the plain run, built
# anew (no kept matches) and rebuilt after one new file (the others' matches
# kept), and once with now just after the last log (BRINDLE_NOW), so the
# boards of 7 and 30 days and the moves read what they would on a live
# server; and
# brindle over the many-players case (make_logs.py --players: 1,000,000
# kill lines between random pairs of that many players, 40 weapons) against
# the same lines among 64 players, both writing the JSON report to standard
# output (the 475 MB report is not synced to a file); and brindle site against the JSON report
# over a large community (20,000 players, 300,000 kills).
# Prints medians, ratios and throughput against the targets.
#
#   bench/run.sh [--size MiB] [--runs N] [--build DIR] [--players N]
#   defaults: --size 400 --runs 5 --build build-bench --players 200000
#   (--players 0 leaves the many-players and the large-community cases out)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
size=400
runs=5
build="$root/build-bench"
players=200000
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --players) players=$2; shift 2 ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
small=$(( size / 10 ))
[ "$small" -ge 1 ] || { echo "run.sh: --size must be at least 10" >&2; exit 2; }
export LC_ALL=C

# The system's awk, preferring mawk, then gawk.
awk_bin=$(command -v mawk || command -v gawk || command -v awk)
awk_version=$("$awk_bin" -W version 2>/dev/null | head -n 1 || true)
[ -n "$awk_version" ] || awk_version=$("$awk_bin" --version 2>/dev/null | head -n 1 || true)
[ -x /usr/bin/time ] || { echo "run.sh: /usr/bin/time is missing (scripts/install-deps.sh)" >&2; exit 2; }

echo "== build ($build, Release)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRINDLE_BENCH=ON > /dev/null
cmake --build "$build" -j2 --target brindle parse_observer skill_observer floor parse_run > /dev/null
brindle="$build/bin/brindle"
floor="$build/bin/floor"
parse_run="$build/bin/parse_run"

# A directory is reused when make_logs.py finished it for the same size.
logs_for() {
  local mib=$1 dir="$here/data/logs-$1"
  if ! grep -qx "size_mib $mib" "$dir/.make_logs" 2>/dev/null; then
    echo "== generating $dir" >&2
    rm -rf "$dir"
    python3 "$here/make_logs.py" --size "$mib" --out "$dir" >&2
  fi
  echo "$dir"
}
big=$(logs_for "$size")
little=$(logs_for "$small")
# A directory of kills between random pairs (make_logs.py --players N
# --kills K), reused when written for the same players and kills.
pairs_for() {
  local n=$1 k=$2 dir="$here/data/players-$1"
  [ "$k" = 1000000 ] || dir="$dir-kills-$k"
  if ! { grep -qx "players $n" "$dir/.make_logs" && grep -qx "kills $k" "$dir/.make_logs"; } 2>/dev/null; then
    echo "== generating $dir" >&2
    rm -rf "$dir"
    python3 "$here/make_logs.py" --players "$n" --kills "$k" --out "$dir" >&2
  fi
  echo "$dir"
}
many="" few="" community=""
if [ "$players" -gt 0 ]; then
  many=$(pairs_for "$players" 1000000)
  few=$(pairs_for 64 1000000)
  community=$(pairs_for 20000 300000)
fi
info() { awk -v key="$2" '$1 == key { print $2 }' "$1/.make_logs"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
report="$work/report.json"
checked="$work/check.json"
dialect_ini="$work/dialect.ini"
printf '[brindle]\nlog_dialect = source\naccept_partial_logs = true\n' > "$dialect_ini"

# One timed run: appends "wall user sys peak_kib" to $work/NAME. The wall
# time is taken around /usr/bin/time in microseconds (its own %e has only
# hundredths); CPU time and peak resident memory come from /usr/bin/time.
timed() {
  local name=$1 start end; shift
  start=$EPOCHREALTIME
  if ! /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" > "$work/out" 2> "$work/err"; then
    echo "run.sh: $name failed:" >&2
    cat "$work/err" "$work/time" >&2
    exit 1
  fi
  end=$EPOCHREALTIME
  echo "$start $end $(tail -n 1 "$work/time")" |
    awk '{ printf "%.6f %s %s %s\n", $2 - $1, $3, $4, $5 }' >> "$work/$name"
}

echo "== checks (not timed)"
"$floor" "$big" > "$work/lines"
lines=$(cat "$work/lines")
[ "$lines" = "$(info "$big" lines)" ] || { echo "run.sh: floor read $lines lines, generated $(info "$big" lines)" >&2; exit 1; }
"$awk_bin" -f "$here/kills.awk" "$big"/* | "$awk_bin" -F '\t' '{ n += $2 } END { print n + 0 }' > "$work/awk_kills"
"$brindle" --format json -o "$report" "$big"
brindle_kills=$(python3 -c 'import json,sys; print(sum(p["kills"] for p in json.load(open(sys.argv[1]))["players"]))' "$report")
"$brindle" check --format json -o "$checked" "$big"
check_lines=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["totals"]["lines"])' "$checked")
[ "$check_lines" = "$lines" ] || { echo "run.sh: check counted $check_lines lines, the floor $lines" >&2; exit 1; }
# Now for the site with periods: a minute after the last line of the logs.
site_now=$(python3 -c 'import json,sys; print(max(f["last_time"] or 0 for f in json.load(open(sys.argv[1]))["files"]) + 60)' "$checked")
echo "kills generated $(awk '$1 == "code" && $2 == 19 { print $3 }' "$big/.make_logs"), awk tally $(cat "$work/awk_kills"), brindle $brindle_kills"

last_file=$(ls "$big" | tail -n 1)
echo "== $runs runs each, interleaved (warm page cache)"
for i in $(seq "$runs"); do
  timed floor "$floor" "$big"
  timed awk "$awk_bin" -f "$here/kills.awk" "$big"/*
  timed awk_tight "$awk_bin" -f "$here/kills_tight.awk" "$big"/*
  timed brindle "$brindle" --format json -o "$report" "$big"
  timed dialect "$brindle" --config "$dialect_ini" --format json -o "$report" "$big"
  timed check "$brindle" check --format json -o "$checked" "$big"
  timed parse "$parse_run" "$big"
  timed brindle_small "$brindle" --format json -o "$report" "$little"
  rm -rf "$work/site-out"
  timed site "$brindle" site "$work/site-out" "$big"
  # The rebuild: a folder of links to all files but the last, its site
  # built untimed, then the last file added and the site rebuilt.
  rm -rf "$work/grow" "$work/grow-site"
  mkdir "$work/grow"
  for f in "$big"/*; do ln -s "$f" "$work/grow/"; done
  rm "$work/grow/$last_file"
  "$brindle" site "$work/grow-site" "$work/grow" > /dev/null
  ln -s "$big/$last_file" "$work/grow/"
  timed rebuild "$brindle" site "$work/grow-site" "$work/grow"
  timed site_periods env BRINDLE_NOW="$site_now" "$brindle" site "$work/site-out" "$big"
  # The many-players report goes to standard output, as a pipe to another
  # program would take it (timed sends it to a file of the work folder).
  if [ -n "$many" ]; then
    timed brindle_many "$brindle" --format json "$many"
    # Removed untimed, so that the next run does not pay for truncating it.
    rm -f "$work/out"
    timed brindle_few "$brindle" --format json "$few"
    timed community_json "$brindle" --format json -o "$work/community.json" "$community"
    timed community_site "$brindle" site "$work/community-site" "$community"
  fi
  printf '.' >&2
done
echo >&2

# Median of column $2 (1 wall, 2 user, 3 sys, 4 peak; 5 = user + sys) of file $1.
median() {
  awk -v col="$2" '{ print (col == 5) ? $2 + $3 : $col }' "$work/$1" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

bytes=$(info "$big" bytes)
awk -v bytes="$bytes" -v lines="$lines" -v size="$size" -v small="$small" \
    -v players="$(info "$big" players)" -v tz="${TZ-unset}" -v awkv="$awk_version" \
    -v fw="$(median floor 1)" -v fc="$(median floor 5)" -v fm="$(median floor 4)" \
    -v aw="$(median awk 1)" -v ac="$(median awk 5)" -v am="$(median awk 4)" \
    -v tw="$(median awk_tight 1)" -v tc="$(median awk_tight 5)" -v tm="$(median awk_tight 4)" \
    -v bw="$(median brindle 1)" -v bc="$(median brindle 5)" -v bm="$(median brindle 4)" \
    -v dw="$(median dialect 1)" -v dc="$(median dialect 5)" -v dm="$(median dialect 4)" \
    -v cw="$(median check 1)" -v cc="$(median check 5)" -v cm="$(median check 4)" \
    -v pw="$(median parse 1)" -v pc="$(median parse 5)" -v pm="$(median parse 4)" \
    -v sw="$(median brindle_small 1)" -v sm="$(median brindle_small 4)" -v runs="$runs" \
    -v ww="$(median site 1)" -v wc="$(median site 5)" -v wm="$(median site 4)" \
    -v rw="$(median rebuild 1)" -v rc="$(median rebuild 5)" -v rm="$(median rebuild 4)" \
    -v pew="$(median site_periods 1)" -v pec="$(median site_periods 5)" -v pem="$(median site_periods 4)" '
  function verdict(ok) { return ok ? "met" : "NOT met" }
  BEGIN {
    mib = bytes / 1048576
    printf "\nfiles: %.1f MiB, %d lines, %d players; medians of %d runs; TZ=%s\n", mib, lines, players, runs, tz
    printf "awk: %s\n\n", awkv
    printf "%-22s %9s %9s %11s %10s %12s\n", "", "wall s", "cpu s", "peak KiB", "MiB/s", "lines/s"
    printf "%-22s %9.3f %9.2f %11d %10.1f %12.0f\n", "brindle --format json", bw, bc, bm, mib / bw, lines / bw
    printf "%-22s %9.3f %9.2f %11d %10.1f %12.0f\n", "brindle, dialect on", dw, dc, dm, mib / dw, lines / dw
    printf "%-22s %9.3f %9.2f %11d %10.1f %12.0f\n", "brindle check", cw, cc, cm, mib / cw, lines / cw
    printf "%-22s %9.3f %9.2f %11d %10.1f %12.0f\n", "fgets floor", fw, fc, fm, mib / fw, lines / fw
    printf "%-22s %9.3f %9.2f %11d %10.1f %12.0f\n", "awk kill tally", aw, ac, am, mib / aw, lines / aw
    printf "%-22s %9.3f %9.2f %11d %10.1f %12.0f\n", "tight awk kill tally", tw, tc, tm, mib / tw, lines / tw
    printf "%-22s %9.3f %9.2f %11d %10.1f %12.0f\n", "parse only", pw, pc, pm, mib / pw, lines / pw
    printf "%-22s %9.3f %9s %11d\n", "brindle, " small " MiB", sw, "", sm
    printf "%-22s %9.3f %9.2f %11d\n", "brindle site, first", ww, wc, wm
    printf "%-22s %9.3f %9.2f %11d\n", "site, one file new", rw, rc, rm
    printf "%-22s %9.3f %9.2f %11d\n\n", "site, live periods", pew, pec, pem
    growth = 100 * (bm - sm) / sm
    printf "brindle / floor (wall): %6.2f   target <= 3.5   %s\n", bw / fw, verdict(bw <= 3.5 * fw)
    printf "brindle / tight awk (wall): %6.2f   target <= 1.0   %s\n", bw / tw, verdict(bw <= tw)
    printf "brindle / awk   (wall): %6.2f   (round 2: <= 1.0)\n", bw / aw
    printf "peak memory %d MiB -> %d MiB: %+.1f %%   target < 5 %%   %s\n", small, size, growth, verdict(growth < 5)
    printf "dialect on / off (wall): %6.2f   target <= 1.1   %s\n", dw / bw, verdict(dw <= 1.1 * bw)
    printf "check / brindle (wall): %6.2f   target <= 1.5   %s\n", cw / bw, verdict(cw <= 1.5 * bw)
    printf "parse only / floor (wall): %6.2f   target <= 2.5   %s\n", pw / fw, verdict(pw <= 2.5 * fw)
    printf "site first build / plain run (wall): %6.2f   target <= 2     %s\n", ww / bw, verdict(ww <= 2 * bw)
    printf "site rebuild, one new file / plain run (wall): %6.2f   target <= 1.4   %s\n", rw / bw, verdict(rw <= 1.4 * bw)
    printf "site, live periods / plain run (wall): %6.2f   target <= 3   %s\n", pew / bw, verdict(pew <= 3 * bw)
  }'

if [ -n "$many" ]; then
  awk -v players="$players" -v lines="$(info "$many" lines)" -v bytes="$(info "$many" bytes)" \
      -v mw="$(median brindle_many 1)" -v mc="$(median brindle_many 5)" -v mm="$(median brindle_many 4)" \
      -v fw="$(median brindle_few 1)" -v fc="$(median brindle_few 5)" -v fm="$(median brindle_few 4)" \
      -v cp="$(info "$community" players)" -v cl="$(info "$community" lines)" \
      -v jw="$(median community_json 1)" -v jc="$(median community_json 5)" -v jm="$(median community_json 4)" \
      -v sw="$(median community_site 1)" -v sc="$(median community_site 5)" -v sm="$(median community_site 4)" '
    function verdict(ok) { return ok ? "met" : "NOT met" }
    BEGIN {
      printf "\nmany players: %d players, %d lines (%.1f MiB), random pairs, 40 weapons\n",
             players, lines, bytes / 1048576
      printf "%-22s %9s %9s %11s\n", "", "wall s", "cpu s", "peak KiB"
      printf "%-22s %9.3f %9.2f %11d\n", "brindle --format json", mw, mc, mm
      printf "%-22s %9.3f %9.2f %11d\n", "same lines, 64 players", fw, fc, fm
      printf "many / 64 players, JSON to standard output (wall): %.2f   target <= 12   %s\n", mw / fw, verdict(mw <= 12 * fw)
      printf "\nlarge community: %d players, %d lines\n", cp, cl
      printf "%-22s %9.3f %9.2f %11d\n", "brindle --format json", jw, jc, jm
      printf "%-22s %9.3f %9.2f %11d\n", "brindle site", sw, sc, sm
      printf "site / JSON report (wall): %.2f   target <= 2   %s\n", sw / jw, verdict(sw <= 2 * jw)
      printf "site / JSON report (peak memory): %.2f   target <= 1.5   %s\n", sm / jm, verdict(sm <= 1.5 * jm)
    }'
fi
