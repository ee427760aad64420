#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite in a normal
# build, then again with AddressSanitizer and UndefinedBehaviorSanitizer.
# Fails when any run fails; CTest's summary is the last line.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh || exit 1

export TZ=Europe/Berlin LC_ALL=C G_SLICE=always-malloc
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
scripts/build.sh build || exit 1
scripts/build.sh build-asan -DBRINDLE_SANITIZE=ON || exit 1

(cd build && ctest --output-on-failure -j 2) || status=1
(cd build-asan && ctest --output-on-failure -j 2) || status=1
exit $status
