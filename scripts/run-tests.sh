#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the fuzz targets for
# a bounded time each (clang, libFuzzer, sanitizers), then the suite in a
# normal build (valgrind over brindle included), then again with
# AddressSanitizer and UndefinedBehaviorSanitizer. Fails when any stage
# fails; CTest's summary is the last line.
# BUILD_DIR, ASAN_DIR and FUZZ_DIR name the build folders (default build,
# build-asan, build-fuzz); FUZZ_SECONDS how long each fuzz target runs.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test || exit 1

export TZ=Europe/Berlin LC_ALL=C G_SLICE=always-malloc
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

build=${BUILD_DIR:-build}
asan=${ASAN_DIR:-build-asan}
fuzz=${FUZZ_DIR:-build-fuzz}
fuzz_seconds=${FUZZ_SECONDS:-60}

scripts/build.sh "$build" || exit 1
scripts/build.sh "$asan" -DBRINDLE_SANITIZE=ON || exit 1
# Only the fuzz targets and the plug-ins they load are built there.
CC=clang CXX=clang++ cmake -S . -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_FUZZ=ON \
  -DBRINDLE_FUZZ_SECONDS="$fuzz_seconds" >/dev/null || exit 1
cmake --build "$fuzz" -j 2 --target fuzz_line fuzz_run fuzz_datagram >/dev/null || exit 1

status=0
(cd "$fuzz" && ctest --output-on-failure -L fuzz -j 2) || status=1
# What each target managed: libFuzzer's closing line, per test.
awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
     /^Done [0-9]+ runs in/ { print "  " name ": " $2 " inputs run in " $5 " s" }' \
  "$fuzz/Testing/Temporary/LastTest.log" 2>/dev/null
(cd "$build" && ctest --output-on-failure -j 2) || status=1
(cd "$asan" && ctest --output-on-failure -j 2) || status=1
exit $status
