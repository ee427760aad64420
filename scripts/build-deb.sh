#!/usr/bin/env bash
# build-deb.sh OUT_DIR [cmake options...]: makes the Debian packages
# brindle (the program, its plug-ins, the manual page, the completion, the
# documents and examples) and brindle-dev (the headers, the pkg-config file
# and the CMake package) in OUT_DIR. Installs its build dependencies first
# (scripts/install-deps.sh deb), builds in Release with the flags
# dpkg-buildflags gives with hardening=+all, and without the tests.
#   scripts/build-deb.sh OUT -DBRINDLE_PACKAGE_MAINTAINER='Jane Doe <jane@example.org>'
# File dates are SOURCE_DATE_EPOCH's, or the last commit's when it is unset
# and this is a git checkout. BRINDLE_DEB_BUILD_DIR names the build folder
# (default: a temporary one, removed afterwards).
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: scripts/build-deb.sh OUT_DIR [cmake options...]" >&2
  exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
shift
cd "$(dirname "$0")/.."
scripts/install-deps.sh deb
umask 022

work=$(mktemp -d)
build=${BRINDLE_DEB_BUILD_DIR:-$work/build}
trap 'rm -rf "$work"' EXIT
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake reads no CPPFLAGS: they go before the compiler flags.
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

echo "build-deb.sh: building in $build" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRINDLE_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr "-DCMAKE_C_FLAGS=$cflags" "-DCMAKE_CXX_FLAGS=$cxxflags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" \
  "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags" "$@" >"$work/configure.log" ||
  { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$build" -j "$jobs" >"$work/build.log" || { cat "$work/build.log" >&2; exit 1; }
DESTDIR=$work/root cmake --install "$build" >/dev/null
# Stripped as Debian strips: no symbols beyond the dynamic ones, no
# compiler's comment.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
strip --remove-section=.comment --remove-section=.note "$work/root/usr/bin/brindle"
strip --remove-section=.comment --remove-section=.note --strip-unneeded \
  "$work/root/usr/lib/$multiarch/brindle/"*.so

# The files of each package: brindle-dev takes the headers and the files a
# build of another program reads; brindle the rest.
# Laid out as Debian's tools expect: debian/PACKAGE is each package's tree.
debian=$work/source/debian
packages=$debian
mkdir -p "$packages/brindle" "$packages/brindle-dev/usr/lib/$multiarch"
mv "$work/root/usr/include" "$packages/brindle-dev/usr/"
mv "$work/root/usr/lib/$multiarch/pkgconfig" "$work/root/usr/lib/$multiarch/cmake" \
   "$packages/brindle-dev/usr/lib/$multiarch/"
mv "$work/root/usr" "$packages/brindle/"

cp "$build/dist/debian/control" "$build/dist/debian/changelog" "$debian/"
mstch=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' libmstch-dev)
for package in brindle brindle-dev; do
  root=$packages/$package
  mkdir -p "$root/DEBIAN" "$root/usr/share/doc/$package"
  cp "$build/dist/debian/copyright" "$root/usr/share/doc/$package/copyright"
  gzip -9n <"$debian/changelog" >"$root/usr/share/doc/$package/changelog.Debian.gz"
  mkdir -p "$root/usr/share/lintian/overrides"
  cp "dist/debian/$package.lintian-overrides" "$root/usr/share/lintian/overrides/$package"
  find "$root" -type d -exec chmod 0755 {} +
  find "$root" -type f -exec chmod 0644 {} +
  [ ! -d "$root/usr/bin" ] || chmod 0755 "$root"/usr/bin/*
done

cd "$work/source"
# Depends from the libraries the program and the plug-ins link. The
# plug-ins leave the host's functions undefined: not a missing library.
dpkg-shlibdeps --warnings=2 -Tdebian/brindle.substvars \
  debian/brindle/usr/bin/brindle "debian/brindle/usr/lib/$multiarch/brindle/"*.so
for package in brindle brindle-dev; do
  root=$packages/$package
  touch "debian/$package.substvars"
  dpkg-gencontrol -p"$package" -T"debian/$package.substvars" -P"$root" \
    -V"brindle:Static-Built-Using=$mstch"
  (cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
  chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  fi
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out" >&2
done
