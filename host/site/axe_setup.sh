#!/usr/bin/env bash
# axe_setup.sh DIR: puts axe-core 4 (the accessibility rules the browser
# test runs in Chromium) under DIR/node_modules with npm, unless it is
# there already. A test tool from npm; nothing of it ships.
set -euo pipefail
dir=$1
[ -f "$dir/node_modules/axe-core/axe.min.js" ] && exit 0
command -v npm >/dev/null || { echo "npm is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
mkdir -p "$dir"
npm install --prefix "$dir" --no-save --no-audit --no-fund --loglevel=error axe-core@4 >&2
[ -f "$dir/node_modules/axe-core/axe.min.js" ]
