#!/usr/bin/env bash
# build-deb.sh [--install-deps] OUT_DIR: builds the Debian packages brindle,
# brindle-dev and brindle-dbgsym from debian/ with
# `dpkg-buildpackage -us -uc -b`, in a copy of the source tree, and puts
# them with their .buildinfo and .changes into OUT_DIR.
#   --install-deps  first installs the Build-Depends that are missing
#                   (as root, or through sudo)
# The copy holds the files of the tree that git knows or would add (all of
# them in a tree that is not a git checkout, but for build folders), so
# nothing of a build in the tree gets in. DEB_BUILD_OPTIONS reaches
# dpkg-buildpackage as it is (noopt, nostrip, parallel=N); without
# parallel=N the build takes up to 4 jobs. BRINDLE_DEB_WORK_DIR names the
# folder the copy is made in (default: a temporary one, removed afterwards).
set -euo pipefail

install_deps=
if [ "${1:-}" = --install-deps ]; then
  install_deps=1
  shift
fi
if [ $# -ne 1 ]; then
  echo "usage: scripts/build-deb.sh [--install-deps] OUT_DIR" >&2
  exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)

if [ -n "$install_deps" ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  # apt-get reads debian/control itself, and brings build-essential too.
  "${as_root[@]}" apt-get update -q >&2
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q "$source" >&2
fi

if [ -n "${BRINDLE_DEB_WORK_DIR:-}" ]; then
  work=$BRINDLE_DEB_WORK_DIR
  rm -rf "$work"
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
copy=$work/brindle
mkdir "$copy"
if git -C "$source" rev-parse --show-toplevel >/dev/null 2>&1 &&
   [ "$(git -C "$source" rev-parse --show-toplevel)" = "$source" ]; then
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
     xargs -0 -r sh -c 'for f; do [ -e "$f" ] || [ -L "$f" ] && printf "%s\0" "$f"; done' sh |
     tar --null -T - -cf -) | tar -C "$copy" -xf -
else
  tar -C "$source" --exclude='./build*' --exclude='./obj-*' -cf - . | tar -C "$copy" -xf -
fi

case " ${DEB_BUILD_OPTIONS:-} " in
  *" parallel="*) ;;
  *) jobs=$(nproc 2>/dev/null || echo 2)
     [ "$jobs" -gt 4 ] && jobs=4
     export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$jobs" ;;
esac

# The compiler flags are dpkg-buildflags' (DEB_CFLAGS_APPEND and the like
# still apply): a CFLAGS of the caller's environment would replace them.
(cd "$copy" && env -u BRINDLE_DEB_WORK_DIR -u CFLAGS -u CXXFLAGS -u CPPFLAGS -u LDFLAGS \
   dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log" >&2; echo "build-deb.sh: the build failed (log: $work/build.log)" >&2
    trap - EXIT; exit 1; }
changes=$(ls "$work"/brindle_*.changes)
# The files the .changes lists, and itself.
for file in $(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* [^ ]* [^ ]* //p' "$changes") \
            "${changes##*/}"; do
  mv "$work/$file" "$out/"
done
ls "$out" >&2
