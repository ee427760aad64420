#!/usr/bin/env bash
# site-screenshot.sh [BUILD_DIR] [OUT.png] [WIDTH [PAGE]]: a screenshot of
# the samples' site for doc/site.md. Builds brindle when it is missing,
# writes the site of samples/logs to a temporary folder and photographs a
# page (index.html, or PAGE, such as players/oskar-702370082a6a.html) in
# headless Chromium WIDTH pixels wide. Defaults: build, doc/site.png, 1280.
#   scripts/site-screenshot.sh build doc/site.png 1280
#   scripts/site-screenshot.sh build doc/site-phone.png 390
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-doc/site.png}
width=${3:-1280}
page=${4:-index.html}
[ -x "$build/bin/brindle" ] || scripts/build.sh "$build"
chromium=$(command -v chromium) || { echo "site-screenshot.sh: chromium is missing (scripts/install-deps.sh)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/brindle" -c samples/brindle.ini site "$work/site"
# The new headless mode takes a window narrower than 500 px, as a phone's.
flags=(--headless=new --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$work/profile"
       --hide-scrollbars --window-size="$width,1500" --screenshot="$work/shot.png")
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)  # Chromium's sandbox refuses root
"$chromium" "${flags[@]}" "file://$work/site/$page" > "$work/chromium.log" 2>&1 ||
  { cat "$work/chromium.log" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
cp "$work/shot.png" "$out"
echo "wrote $out"
