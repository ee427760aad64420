#!/usr/bin/env bash
# install-deps.sh [run|deb|test]: installs the Debian packages one purpose
# needs, only those missing, and says which. Runs apt-get as root, or
# through sudo.
#   run   building brindle and running it: compiler, CMake, GLib, SQLite,
#         the mustache template library, libsoup's HTTP server and JSON-GLib
#         (scripts/run-samples.sh)
#   deb   run's, and what the Debian packages are made with: the manual
#         page's Python, the boost headers mstch includes, dpkg-dev and
#         debhelper (scripts/build-deb.sh; debian/control's Build-Depends)
#   test  (the default) deb's, and the tests and the benchmark: GoogleTest,
#         Google Benchmark, valgrind, clang for the fuzzers, Chromium for the
#         site's browser test, lintian, hardening-check, systemd-analyze, wrk
#         for the load on serve (bench/serve_load.sh)
set -euo pipefail

purpose=${1:-test}
packages=(g++ make cmake pkg-config libglib2.0-dev libsqlite3-dev libmstch-dev libsoup-3.0-dev
          libjson-glib-dev)
case $purpose in
  run) ;;
  deb|test)
    packages+=(python3 libboost-dev build-essential dpkg-dev debhelper file)
    if [ "$purpose" = test ]; then
      packages+=(build-essential googletest libgtest-dev libbenchmark-dev valgrind clang
                 libclang-rt-14-dev time hyperfine tzdata man-db bash-completion
                 lintian devscripts systemd wrk)
      # The site's browser test drives Chromium through WebDriver from
      # Debian's Python; the SQLite tests read the file with python3.
      packages+=(chromium chromium-driver python3-selenium)
      # The site's JSON files are checked against their schemas.
      packages+=(python3-jsonschema)
      # The browser test takes axe-core and html-validate from npm;
      # Debian's npm unless one is on PATH already.
      command -v npm >/dev/null || packages+=(npm)
    fi
    ;;
  *)
    echo "usage: install-deps.sh [run|deb|test]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps.sh: everything for $purpose is installed" >&2
  exit 0
fi

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "install-deps.sh: installing for $purpose: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q >&2
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
