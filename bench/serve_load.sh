#!/usr/bin/env bash
# serve_load.sh [--build DIR] [--seconds N] [--rate LINES] [--clients N]: the
# load on `brindle serve` on loopback. A fresh server collects one UDP
# source (listen_flood sends RATE lines a second, 10,000 unless given) and
# serves the site of the sample logs while wrk asks N clients' worth (64)
# of keep-alive requests for one player page for the given seconds (20).
# Then the server is stopped and its status.json says how many of the sent
# lines reached the file and how many the kernel dropped.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench seconds=20 rate=10000 clients=64
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --clients) clients=$2; shift 2 ;;
    *) echo "usage: serve_load.sh [--build DIR] [--seconds N] [--rate LINES] [--clients N]" >&2
       exit 2 ;;
  esac
done
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
[ -x "$build/bin/listen_flood" ] || scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DBRINDLE_BENCH=ON
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -z "${KEEP_WORK:-}" ] || trap - EXIT
mkdir "$work/main"
cp samples/logs/* "$work/main/"
cat samples/brindle.ini - >"$work/serve.ini" <<INI

[servers]
main = $work/main
[listen]
bind = 127.0.0.1:0
[serve]
bind = 127.0.0.1:0
log_root = $work/logs
INI
"$build/bin/brindle" -c "$work/serve.ini" serve "$work/site" 2>"$work/err" &
pid=$!
port= udp=
for _ in $(seq 300); do
  port=$(sed -n 's|^brindle serve: serving .* on http://127.0.0.1:\([0-9]*\)/$|\1|p' "$work/err")
  udp=$(sed -n 's/^brindle serve: receiving on 127.0.0.1:\([0-9]*\) .*/\1/p' "$work/err")
  [ -n "$port" ] && grep -q "site rebuilt" "$work/err" && break
  sleep 0.1
done
[ -n "$port" ] && [ -n "$udp" ] || { cat "$work/err" >&2; kill "$pid"; exit 1; }
page=/players/$(ls "$work/site/players" | head -1)
bytes=$(wc -c <"$work/site$page")
lines=$((rate * seconds))
"$build/bin/listen_flood" "$udp" "$lines" "$rate" 1 >"$work/sent" &
flood=$!
wrk -t 4 -c "$clients" -d "${seconds}s" --latency "http://127.0.0.1:$port$page" >"$work/wrk"
wait "$flood"
sleep 2
kill -TERM "$pid"
wait "$pid" || true
requests=$(sed -n 's/^Requests\/sec: *//p' "$work/wrk")
p99=$(sed -n 's/^ *99% *//p' "$work/wrk")
errors=$(grep -E "Non-2xx|Socket errors" "$work/wrk" | tr '\n' ' ' || true)
sent=$(awk '{n += $2} END {print n}' "$work/sent")
echo "player page ($bytes bytes), $clients clients, $seconds s: $requests requests/s, 99% within $p99 ${errors}"
python3 - "$work/logs/status.json" "$sent" "$rate" <<'PY'
import json, sys
status = json.load(open(sys.argv[1]))
sent = int(sys.argv[2])
written = sum(s["lines_written"] for s in status["sources"])
print(f"lines sent {sent} at {sys.argv[3]}/s, written {written}, lost {sent - written}, "
      f"kernel_drops {status['kernel_drops']}")
PY
