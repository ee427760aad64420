#!/usr/bin/env bash
# same-json.sh OLD_BRINDLE NEW_BRINDLE [FOLDER=CONFIG ...]: whether two builds
# of brindle give byte-identical JSON reports: the sample folders with their
# configurations, and every further folder given (with an optional
# configuration after '='). The run's duration, elapsed_seconds, differs
# from run to run and is masked. Exit status 0 when all are the same.
#
#   scripts/same-json.sh /tmp/base/build/bin/brindle build/bin/brindle \
#       bench/data/logs-40
set -euo pipefail
cd "$(dirname "$0")/.."
old=$1 new=$2; shift 2
export TZ=${TZ-Europe/Berlin} LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
compare() {  # FOLDER CONFIG
  local args=() name
  [ -z "$2" ] || args=(--config "$2")
  for which in old new; do
    "${!which}" "${args[@]}" --format json -q -o "$work/$which.json" "$1" || true
    sed -E 's/"elapsed_seconds": ?[-0-9.e+]+/"elapsed_seconds": 0/' "$work/$which.json" \
      > "$work/$which.masked"
  done
  name="$1${2:+ ($2)}"
  if cmp -s "$work/old.masked" "$work/new.masked"; then
    echo "same:      $name ($(wc -c < "$work/new.masked") bytes)"
  else
    echo "DIFFERENT: $name"
    status=1
  fi
}
compare samples/logs samples/brindle.ini
compare samples/real-logs samples/real.ini
compare samples/logs ""
for item in "$@"; do
  compare "${item%%=*}" "$( [ "${item#*=}" != "$item" ] && echo "${item#*=}" || true)"
done
exit $status
