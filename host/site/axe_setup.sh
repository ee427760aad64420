#!/usr/bin/env bash
# axe_setup.sh DIR: puts the browser test's tools from npm under
# DIR/node_modules, unless they are there already: axe-core 4 (the
# accessibility rules it runs in Chromium) and html-validate 9 (the markup
# of every page kind). Test tools; nothing of them ships.
set -euo pipefail
dir=$1
[ -f "$dir/node_modules/axe-core/axe.min.js" ] &&
  [ -f "$dir/node_modules/html-validate/bin/html-validate.mjs" ] && exit 0
command -v npm >/dev/null || { echo "npm is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
mkdir -p "$dir"
npm install --prefix "$dir" --no-save --no-audit --no-fund --loglevel=error \
  axe-core@4 html-validate@9 >&2
[ -f "$dir/node_modules/axe-core/axe.min.js" ] &&
  [ -f "$dir/node_modules/html-validate/bin/html-validate.mjs" ]
