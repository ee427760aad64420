#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmark need,
# only when one of them is missing. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(build-essential cmake pkg-config libglib2.0-dev googletest libgtest-dev
          libbenchmark-dev valgrind clang libclang-rt-14-dev python3 time hyperfine tzdata
          dpkg-dev file man-db bash-completion)

# brindle site renders mustache templates (libmstch); its browser test drives
# Chromium through WebDriver from Debian's Python.
packages+=(libmstch-dev chromium chromium-driver python3-selenium)

# brindle --format sqlite links SQLite; its tests read the file with python3.
packages+=(libsqlite3-dev)

# brindle listen takes logs POSTed over HTTP through libsoup's server.
packages+=(libsoup-3.0-dev)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q >&2
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
