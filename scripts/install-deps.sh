#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmark need,
# only when one of them is missing. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(build-essential cmake pkg-config libglib2.0-dev googletest libgtest-dev
          libbenchmark-dev valgrind clang libclang-rt-14-dev python3 time hyperfine tzdata
          libmstch-dev chromium chromium-driver python3-selenium)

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
