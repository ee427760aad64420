#!/usr/bin/env bash
# real_run.sh: the dialect's cost on real servers' logs. Builds brindle
# (Release), writes a folder in the standard server log format with position
# groups and its native twin (bench/make_logs.py --real --twin) when missing,
# then times three runs with hyperfine: the twin with the dialect off (the
# same events in lines logscan reads natively), the real folder with
# log_dialect = source, and the real folder with the dialect off.
#
#   bench/real_run.sh [--size MiB] [--runs N] [--build DIR]
#   defaults: --size 100 --runs 10 --build build-bench
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
size=100
runs=10
build="$root/build-bench"
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "real_run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
command -v hyperfine > /dev/null || { echo "real_run.sh: hyperfine is missing" >&2; exit 2; }
export LC_ALL=C TZ=${TZ-Europe/Berlin}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRINDLE_BENCH=ON > /dev/null
cmake --build "$build" -j2 --target brindle parse_observer skill_observer > /dev/null
brindle="$build/bin/brindle"
real="$here/data/real-$size"
twin="$here/data/real-$size-twin"
if [ ! -f "$real/.make_logs" ] || [ ! -d "$twin" ]; then
  rm -rf "$real" "$twin"
  python3 "$here/make_logs.py" --real --size "$size" --out "$real" --twin "$twin"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[brindle]\nmax_log_age_months = 11\n' > "$work/off.ini"
printf '[brindle]\nmax_log_age_months = 11\nlog_dialect = source\n' > "$work/on.ini"
hyperfine -N -w 1 -r "$runs" \
  -n "twin, dialect off" "$brindle -c $work/off.ini -q -f json -o /dev/null $twin" \
  -n "real, log_dialect = source" "$brindle -c $work/on.ini -q -f json -o /dev/null $real" \
  -n "real, dialect off" "$brindle -c $work/off.ini -q -f json -o /dev/null $real"
