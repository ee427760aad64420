#!/usr/bin/env bash
# Installs what is missing, builds, and runs brindle over the bundled sample
# logs with the sample configuration; the report goes to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
exec build/bin/brindle --config samples/brindle.ini "$@"
