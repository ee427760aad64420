#!/usr/bin/env bash
# listen_run.sh [--build DIR] [--brindle PROGRAM] [--lines N] [--senders N] RATE...: measures
# `brindle listen` on loopback. For each RATE (lines a second in all, 0 as
# fast as the senders can), a fresh collector receives N lines from N
# senders (listen_flood processes, one socket each, sending at once), is
# stopped with SIGTERM, and its status.json says how many lines reached the
# files and how many the kernel dropped; /usr/bin/time gives the collector's
# CPU time, whose share per line is the figure least moved by a busy machine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench lines=2000000 senders=4 brindle=
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --lines) lines=$2; shift 2 ;;
    --senders) senders=$2; shift 2 ;;
    --brindle) brindle=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || set -- 0
[ -x "$build/bin/listen_flood" ] || scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DBRINDLE_BENCH=ON
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for rate in "$@"; do
  rm -rf "$work/out"
  /usr/bin/time -f "%U %S" -o "$work/cpu" \
    "${brindle:-$build/bin/brindle}" listen --bind 127.0.0.1:0 "$work/out" 2>"$work/err" &
  pid=$!
  port=
  for _ in $(seq 100); do
    port=$(sed -n 's/^brindle listen: receiving on 127.0.0.1:\([0-9]*\) .*/\1/p' "$work/err")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { cat "$work/err" >&2; kill "$(ps -o pid= --ppid "$pid")"; exit 1; }
  begin=$(date +%s.%N)
  for i in $(seq "$senders"); do
    "$build/bin/listen_flood" "$port" $((lines / senders)) \
      "$(python3 -c "print($rate / $senders)")" 1 >"$work/sent.$i" &
  done
  wait $(jobs -p | grep -v "^$pid\$")
  end=$(date +%s.%N)
  sent=$(cat "$work"/sent.* | awk '{n += $2} END {print n}')
  sleep 2
  # The collector is the child of time(1), which reports when it ends.
  kill -TERM "$(ps -o pid= --ppid "$pid")"
  wait "$pid" || true
  python3 - "$work/out/status.json" "$rate" "$sent" "$begin" "$end" "$work/cpu" <<'PY'
import json, sys
status = json.load(open(sys.argv[1]))
cpu = sum(float(x) for x in open(sys.argv[6]).read().split()[-2:])
sent = int(sys.argv[3])
took = float(sys.argv[5]) - float(sys.argv[4])
written = sum(s["lines_written"] for s in status["sources"])
drops = status.get("kernel_drops", "n/a")
print(f"rate {sys.argv[2]}: sent {sent} lines in {took:.2f} s ({sent / took:,.0f} lines/s), "
      f"written {written}, lost {sent - written} ({100.0 * (sent - written) / sent:.3f} %), "
      f"kernel_drops {drops}, collector CPU {cpu:.2f} s ({1e6 * cpu / written:.2f} us a line)")
PY
done
