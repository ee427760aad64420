#!/usr/bin/env bash
# match-screenshot.sh [BUILD_DIR] [OUT.png]: the screenshot of one match
# page of the samples' site shown in doc/matches.md. Builds brindle when it
# is missing, writes the site of samples/logs to a temporary folder and
# photographs the page of L1104001.log with headless Chromium. Defaults:
# build, doc/match.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-doc/match.png}
[ -x "$build/bin/brindle" ] || scripts/build.sh "$build"
chromium=$(command -v chromium) || { echo "match-screenshot.sh: chromium is missing (scripts/install-deps.sh)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/brindle" -c samples/brindle.ini site "$work/site"
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$work/profile"
       --hide-scrollbars --window-size=1100,1500 --screenshot="$work/shot.png")
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)  # Chromium's sandbox refuses root
"$chromium" "${flags[@]}" "file://$work/site/matches/L1104001.log.html" > "$work/chromium.log" 2>&1 ||
  { cat "$work/chromium.log" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
cp "$work/shot.png" "$out"
echo "wrote $out"
