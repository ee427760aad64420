#!/usr/bin/env bash
# Installs what building and running need (only what is missing), builds
# brindle without its tests, and runs it over the bundled sample logs with
# the sample configuration; the report goes to standard output, what it is
# doing to standard error. BUILD_DIR names the build folder (default
# build-run, apart from the tests' build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-run}
scripts/install-deps.sh run
echo "run-samples.sh: building brindle in $build" >&2
scripts/build.sh "$build" -DBRINDLE_TESTS=OFF
echo "run-samples.sh: brindle --config samples/brindle.ini $*" >&2
exec "$build/bin/brindle" --config samples/brindle.ini "$@"
