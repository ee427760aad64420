#!/usr/bin/env bash
# site-screenshot.sh [BUILD_DIR] [OUT.png]: the screenshot of the samples'
# site shown in the README. Builds brindle when it is missing, writes the
# site of samples/logs to a temporary folder and photographs its index
# with headless Chromium. Defaults: build, doc/site.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-doc/site.png}
[ -x "$build/bin/brindle" ] || scripts/build.sh "$build"
chromium=$(command -v chromium) || { echo "site-screenshot.sh: chromium is missing (scripts/install-deps.sh)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/brindle" -c samples/brindle.ini site "$work/site"
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$work/profile"
       --hide-scrollbars --window-size=1100,1400 --screenshot="$work/shot.png")
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)  # Chromium's sandbox refuses root
"$chromium" "${flags[@]}" "file://$work/site/index.html" > "$work/chromium.log" 2>&1 ||
  { cat "$work/chromium.log" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
cp "$work/shot.png" "$out"
echo "wrote $out"
