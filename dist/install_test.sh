#!/usr/bin/env bash
# install_test.sh STEP: the tests of an installed brindle, one STEP each.
#   install     cmake --install the build into PREFIX (emptied first)
#   run         the installed brindle, run from another folder over the samples
#   pkg-config  a C host built against the installed headers with pkg-config
#   cmake       the same host built with find_package(brindle-plugins)
#   man         man -l renders brindle(1) without a warning
#   completion  the bash completion loads and completes
#   units       the installed systemd units pass systemd-analyze verify and
#               rate at most 4.5 in its security check; the cron file has a
#               user field
#   deb         scripts/build-deb.sh: both packages' fields and files, no path of
#               the build machine in them, brindle runs from them, a C host
#               builds against brindle-dev, lintian and hardening-check pass
# The environment names the folders: BUILD_DIR, SOURCE_DIR, PREFIX, LIBDIR
# (relative to the prefix), VERSION, PLUGINS (the file names of the modules
# built to be installed), and CMAKE, CC, CFLAGS. Exits 77
# (skipped) only when a tool the step needs is not installed.
set -euo pipefail

step=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed" >&2; exit 77; }
  done
}

# The report without its elapsed time, the one figure that differs per run.
report() {
  "$@" --config "$SOURCE_DIR/samples/brindle.ini" "$SOURCE_DIR/samples/logs" |
    sed -E 's/elapsed +[0-9.]+ s/elapsed/'
}

# Runs brindle of the tree $1 in another folder with the configuration $2,
# and checks that it loaded the three plug-ins, and every module it loaded,
# from the plug-in folder of that tree and from nowhere else.
check_installed_run() {
  local root=$1 config=$2 brindle=$1/bin/brindle
  local folder
  folder=$(cd "$root/$LIBDIR/brindle" && pwd -P)
  (cd "$work" && env -u LD_LIBRARY_PATH LD_DEBUG=files \
     "$brindle" --config "$config" "$SOURCE_DIR/samples/logs" \
     >"$work/out" 2>"$work/loader") || fail "$brindle exited $?"
  for plugin in liblogscan.so libtallier.so libranker.so; do
    grep -q "file=$folder/$plugin " "$work/loader" ||
      fail "$brindle did not load $plugin from $folder"
  done
  for plugin in $PLUGINS; do
    if grep "file=.*/$plugin " "$work/loader" | grep -v -q "file=$folder/"; then
      fail "$brindle loaded $plugin from elsewhere"
    fi
  done
  grep -q '^brindle report: ' "$work/out" || fail "$brindle printed no report"
}

# check_c_host SYSROOT PLUGIN_DIR BRINDLE: builds dist/plugin_host/stats_host.c,
# a host written in C, with the flags pkg-config gives for brindle-plugins
# (under SYSROOT when not empty), runs it with the three plug-ins of
# PLUGIN_DIR over the samples with their bans and weights, and compares every
# player's kills, deaths and skills with the JSON report of BRINDLE.
check_c_host() {
  local sysroot=$1 plugins=$2 brindle=$3
  # shellcheck disable=SC2046,SC2086
  PKG_CONFIG_SYSROOT_DIR=$sysroot "$CC" -std=c11 -Wall -Wextra -Werror $CFLAGS \
    $(PKG_CONFIG_SYSROOT_DIR=$sysroot pkg-config --cflags brindle-plugins) \
    "$SOURCE_DIR/dist/plugin_host/stats_host.c" \
    $(PKG_CONFIG_SYSROOT_DIR=$sysroot pkg-config --libs brindle-plugins) \
    -o "$work/stats_host" || fail "the C host of the whole run does not build"
  local ini=$SOURCE_DIR/samples/brindle.ini
  grep -qx 'names = Cheater' "$ini" || fail "the samples' bans changed: update this test"
  "$work/stats_host" "$plugins" "$SOURCE_DIR/samples/logs" -b Cheater \
    -w rocket=1.5 -w grenade=1.25 -w knife=2.0 >"$work/c_host" 2>"$work/c_host.err" ||
    fail "the C host exited $?: $(cat "$work/c_host.err")"
  "$brindle" --config "$ini" --format json "$SOURCE_DIR/samples/logs" >"$work/report.json" ||
    fail "$brindle --format json exited $?"
  python3 - "$work/c_host" "$work/report.json" >"$work/compare" 2>&1 <<'PY' ||
import json, sys
rows = {}
for line in open(sys.argv[1], encoding="utf-8"):
    name, kills, deaths, skill, weighted = line.split()
    rows[name] = (int(kills), int(deaths), float(skill), float(weighted))
report = {p["name"]: (p["kills"], p["deaths"], float(p["skill"]), float(p["weighted_skill"]))
          for p in json.load(open(sys.argv[2], encoding="utf-8"))["players"]}
if len(report) < 10 or not any(row[0] > 0 for row in report.values()):
    sys.exit("the report has too few players to compare: %d" % len(report))
for name in sorted(set(rows) | set(report)):
    if rows.get(name) != report.get(name):
        print("%s: the C host has %s, brindle's report %s" % (name, rows.get(name), report.get(name)))
        sys.exit(1)
PY
    fail "the C host and brindle differ: $(cat "$work/compare")"
}

case $step in
  install)
    rm -rf "$PREFIX"
    "$CMAKE" --install "$BUILD_DIR" --prefix "$PREFIX" >/dev/null
    for file in bin/brindle "$LIBDIR"/brindle/liblogscan.so "$LIBDIR"/brindle/libtallier.so \
                "$LIBDIR"/brindle/libranker.so include/brindle/plugin_api.h \
                "$LIBDIR"/pkgconfig/brindle-plugins.pc \
                "$LIBDIR"/cmake/brindle-plugins/brindle-plugins-config.cmake \
                share/man/man1/brindle.1.gz share/bash-completion/completions/brindle \
                share/doc/brindle/README.md share/doc/brindle/doc/real-logs.md \
                share/doc/brindle/doc/collector.md \
                share/doc/brindle/examples/brindle.ini \
                share/doc/brindle/examples/brindle-site.service \
                share/doc/brindle/examples/brindle-site.timer \
                share/doc/brindle/examples/brindle-listen.service \
                share/doc/brindle/examples/cron.d/brindle; do
      [ -f "$PREFIX/$file" ] || fail "not installed: $file"
    done
    # The README's pages beside it, as it links them.
    for page in "$SOURCE_DIR"/doc/*.md "$SOURCE_DIR"/doc/site.png; do
      [ -f "$PREFIX/share/doc/brindle/doc/${page##*/}" ] || fail "not installed: doc/${page##*/}"
    done
    # The schemas of the site's JSON files.
    for schema in "$SOURCE_DIR"/doc/schema/*.schema.json; do
      [ -f "$PREFIX/share/brindle/schema/${schema##*/}" ] || fail "not installed: ${schema##*/}"
    done
    # The plug-in folder holds the modules built to be installed, and only those.
    expected=$(printf '%s\n' $PLUGINS | sort)
    [ "$(ls "$PREFIX/$LIBDIR/brindle" | sort)" = "$expected" ] ||
      fail "the plug-in folder holds $(ls "$PREFIX/$LIBDIR/brindle"), not $PLUGINS"
    [ -z "$(find "$PREFIX" -name 'libbrindle_empty_plugin*' -o -name '*.a')" ] ||
      fail "a test module or a static library was installed"
    ;;

  run)
    check_installed_run "$PREFIX" "$SOURCE_DIR/samples/brindle.ini"
    # Under another prefix it finds the plug-ins just the same.
    cp -a "$PREFIX" "$work/moved"
    check_installed_run "$work/moved" "$SOURCE_DIR/samples/brindle.ini"
    # The observer modules that stand in for a plug-in come from there too.
    printf '[brindle]\nplatform_ids = true\n' >"$work/observed.ini"
    check_installed_run "$PREFIX" "$work/observed.ini"
    # explain's skill observer comes from there too.
    folder=$(cd "$PREFIX/$LIBDIR/brindle" && pwd -P)
    (cd "$work" && env -u LD_LIBRARY_PATH LD_DEBUG=files "$PREFIX/bin/brindle" \
       --config "$SOURCE_DIR/samples/brindle.ini" explain Alice "$SOURCE_DIR/samples/logs" \
       >"$work/out" 2>"$work/loader") || fail "explain exited $?"
    grep -q "file=$folder/libskill_observer.so " "$work/loader" ||
      fail "explain did not load libskill_observer.so from $folder"
    grep -q '^brindle explain: Alice$' "$work/out" || fail "explain printed no explanation"
    # The same report as the build's brindle, from the same plug-ins.
    diff <(cd "$work" && report "$PREFIX/bin/brindle") <(report "$BUILD_DIR/bin/brindle") ||
      fail "the installed brindle's report differs from the build's"
    # The example configuration is read as it is installed.
    (cd "$work" && "$PREFIX/bin/brindle" --config "$PREFIX/share/doc/brindle/examples/brindle.ini" \
       "$SOURCE_DIR/samples/logs" >/dev/null) || fail "the example configuration is refused"
    # --plugin-dir still comes first.
    status=0
    "$PREFIX/bin/brindle" --plugin-dir "$work/none" "$SOURCE_DIR/samples/logs" \
      >/dev/null 2>"$work/err" || status=$?
    if [ "$status" -ne 2 ] || ! grep -q 'cannot load a plug-in' "$work/err"; then
      fail "--plugin-dir did not override the installed plug-ins (exit $status)"
    fi
    ;;

  pkg-config)
    need pkg-config
    export PKG_CONFIG_PATH=$PREFIX/$LIBDIR/pkgconfig
    [ "$(pkg-config --modversion brindle-plugins)" = "$VERSION" ] || fail "wrong --modversion"
    # shellcheck disable=SC2046,SC2086
    "$CC" -std=c99 -Wall -Wextra -Werror $CFLAGS $(pkg-config --cflags brindle-plugins) \
      "$SOURCE_DIR/dist/plugin_host/plugin_host.c" $(pkg-config --libs brindle-plugins) \
      -o "$work/plugin_host" || fail "the C host does not compile against the headers"
    out=$("$work/plugin_host" "$(pkg-config --variable=pluginsdir brindle-plugins)")
    [ "$out" = "kill Alice Red" ] || fail "the C host printed \"$out\""
    check_c_host "" "$(pkg-config --variable=pluginsdir brindle-plugins)" "$PREFIX/bin/brindle"
    ;;

  cmake)
    CFLAGS=$CFLAGS "$CMAKE" -S "$SOURCE_DIR/dist/plugin_host" -B "$work/build" \
      -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_C_COMPILER="$CC" >/dev/null ||
      fail "find_package(brindle-plugins) failed"
    "$CMAKE" --build "$work/build" >/dev/null || fail "the C host does not build with CMake"
    out=$("$work/build/plugin_host")
    [ "$out" = "kill Alice Red" ] || fail "the C host printed \"$out\""
    ;;

  man)
    need man
    page=$PREFIX/share/man/man1/brindle.1.gz
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" >"$work/page" 2>"$work/err" || fail "man -l failed"
    [ ! -s "$work/err" ] || fail "man -l warns: $(cat "$work/err")"
    for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS CONFIGURATION 'EXIT STATUS' \
                   FILES EXAMPLES; do
      grep -q "^$section\$" "$work/page" || fail "brindle(1) has no $section"
    done
    # Every option of --help, every configuration key of the example and the
    # installed plug-in folder are in the page.
    for option in $("$PREFIX/bin/brindle" --help | grep -oE -- '--[a-z-]+' | sort -u); do
      grep -q -- "$option" "$work/page" || fail "brindle(1) lacks $option"
    done
    for key in $(sed -nE 's/^([a-z_]+) *=.*/\1/p' "$PREFIX/share/doc/brindle/examples/brindle.ini"); do
      grep -qE "^ +$key =" "$work/page" || fail "brindle(1) lacks the key $key"
    done
    # Wide enough that no path breaks.
    MANWIDTH=1000 man -l "$page" 2>/dev/null | grep -q "^ *$PREFIX/$LIBDIR/brindle\$" ||
      fail "brindle(1) names another plug-in folder"
    ;;

  completion)
    need bash
    helpers=/usr/share/bash-completion/bash_completion
    [ -f "$helpers" ] || { echo "skipped: bash-completion is not installed" >&2; exit 77; }
    # The folder completed in: a file and two folders.
    mkdir -p "$work/cwd/logs" "$work/cwd/out"
    touch "$work/cwd/a.log"
    cd "$work/cwd"
    # Each case: the words of a command line, the last being completed, and
    # the completions expected (sorted, one line).
    cases=(
      "brindle ch|check"
      "brindle s|serve site"
      "brindle se|serve"
      "brindle --format |json sqlite text"
      "brindle explain --format |json text"
      "brindle -f j|json"
      "brindle --format=j|json"
      "brindle check |logs out"
      "brindle site out |logs out"
      "brindle site out logs |logs out"
      "brindle check logs |logs out"
      "brindle listen out |"
      "brindle check --si|--since"
      "brindle explain Alice |logs out"
      "brindle --config |a.log logs out"
      "brindle --plugin-dir |logs out"
      "brindle site --t|--theme"
      "brindle listen --b|--bind"
      "brindle listen --not|--notify"
      "brindle check --st|--strict --strict-config"
      "brindle site --f|"
      "brindle help s|serve site"
      "brindle serve --se|--serve"
      "brindle serve out |logs out"
    )
    # Every command word and every long option of --help, no more.
    help=$("$PREFIX/bin/brindle" --help)
    commands=$(sed -n '/^Commands:/,/^$/p' <<<"$help" | sed -nE 's/^  ([a-z]+) .*/\1/p')
    long_options=$(grep -oE -- '--[a-z-]+' <<<"$help" | sort -u | tr '\n' ' ')
    # shellcheck disable=SC2086
    cases+=("brindle |$(printf '%s\n' $commands logs out | sort | tr '\n' ' ' | sed 's/ $//')")
    cases+=("brindle --|${long_options% }")
    printf '%s\n' "${cases[@]}" >"$work/cases"
    bash --norc --noprofile -c '
      source "$1" && source "$2" || exit 1
      complete -p brindle >/dev/null || { echo "no completion for brindle"; exit 1; }
      status=0
      while IFS="|" read -r line expected; do
        read -r -a COMP_WORDS <<<"$line"
        [[ $line == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$line
        COMP_POINT=${#line}
        COMPREPLY=()
        _brindle brindle "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        got=$(printf "%s\n" "${COMPREPLY[@]}" | sed "/^$/d" | sort | tr "\n" " ")
        if [[ ${got% } != "$expected" ]]; then
          echo "\"$line\": expected \"$expected\", got \"${got% }\""
          status=1
        fi
      done <"$3"
      exit $status' completion "$helpers" "$PREFIX/share/bash-completion/completions/brindle" \
      "$work/cases" >"$work/err" 2>&1 || fail "completion: $(cat "$work/err")"
    [ ! -s "$work/err" ] || fail "loading the completion printed: $(cat "$work/err")"
    ;;

  units)
    examples=$PREFIX/share/doc/brindle/examples
    # Cron files in /etc/cron.d: no dot in the name, and a user before the command.
    awk '!/^#/ && !/^[A-Z_]+=/ && NF > 0 {
           if (NF < 7 || $6 != "brindle") { print "no user field: " $0; bad = 1 } }
         END { exit bad }' "$examples/cron.d/brindle" || fail "cron.d/brindle"
    command -v systemd-analyze >/dev/null ||
      { echo "skipped: systemd-analyze is not installed (scripts/install-deps.sh installs systemd)" >&2; exit 77; }
    # The units as installed, calling the brindle installed beside them.
    mkdir "$work/units"
    for unit in brindle-listen.service brindle-site.service brindle-site.timer \
      brindle-serve.service; do
      sed "s|/usr/bin/brindle|$PREFIX/bin/brindle|" "$examples/$unit" >"$work/units/$unit"
    done
    (cd "$work/units" && MANPATH=$PREFIX/share/man systemd-analyze verify ./*) >"$work/verify" 2>&1 ||
      fail "systemd-analyze verify: $(cat "$work/verify")"
    [ ! -s "$work/verify" ] || fail "systemd-analyze verify warns: $(cat "$work/verify")"
    for unit in brindle-listen.service brindle-site.service brindle-serve.service; do
      # The one service that faces the network is held to 2.
      most=4.5
      [ "$unit" = brindle-serve.service ] && most=2
      systemd-analyze security --offline=yes "$work/units/$unit" >"$work/security" 2>&1 ||
        fail "systemd-analyze security $unit: $(cat "$work/security")"
      level=$(sed -nE 's/.*Overall exposure level for [^:]+: ([0-9.]+) .*/\1/p' "$work/security")
      [ -n "$level" ] || fail "systemd-analyze security printed no level: $(cat "$work/security")"
      awk -v level="$level" -v most="$most" 'BEGIN { exit !(level <= most) }' ||
        fail "$unit rates $level in systemd-analyze security, above $most"
    done
    ;;

  deb)
    need dpkg-deb dpkg-shlibdeps file man pkg-config python3
    # scripts/build-deb.sh in a build folder of its own, kept between runs.
    debbuild=$BUILD_DIR/dist/deb-build
    BRINDLE_DEB_BUILD_DIR=$debbuild "$SOURCE_DIR/scripts/build-deb.sh" "$work/debs" \
      >"$work/build-deb" 2>&1 || fail "build-deb.sh: $(tail -20 "$work/build-deb")"
    arch=$(dpkg --print-architecture)
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    deb=$work/debs/brindle_$VERSION-1_$arch.deb
    dev=$work/debs/brindle-dev_$VERSION-1_$arch.deb
    [ -f "$deb" ] && [ -f "$dev" ] || fail "build-deb.sh made $(ls "$work/debs")"
    [ "$(ls "$work/debs" | wc -l)" -eq 2 ] || fail "build-deb.sh made $(ls "$work/debs")"
    field() { dpkg-deb -f "$1" "$2"; }
    for package in "$deb" "$dev"; do
      [ "$(field "$package" Version)" = "$VERSION-1" ] || fail "Version: $(field "$package" Version)"
      [ "$(field "$package" Architecture)" = "$arch" ] || fail "Architecture of $package"
      maintainer='^[^<]+ <[^@>]+@[^>]+>$'
      [[ $(field "$package" Maintainer) =~ $maintainer ]] ||
        fail "Maintainer: $(field "$package" Maintainer)"
    done
    [ "$(field "$deb" Section)" = utils ] || fail "Section: $(field "$deb" Section)"
    [[ $(field "$deb" Description) == *statistics* ]] || fail "Description: $(field "$deb" Description)"
    [[ $(field "$deb" Static-Built-Using) == "mstch (= "*")" ]] ||
      fail "Static-Built-Using: $(field "$deb" Static-Built-Using)"
    # Depends comes from the libraries linked, found by dpkg-shlibdeps.
    for package in libc6 libglib2.0-0 libstdc++6 libsqlite3-0; do
      [[ ", $(field "$deb" Depends)," == *", $package "* ]] ||
        fail "Depends lacks $package: $(field "$deb" Depends)"
    done
    [ "$(field "$dev" Depends)" = "brindle (= $VERSION-1), libglib2.0-dev" ] ||
      fail "brindle-dev Depends: $(field "$dev" Depends)"

    files() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./||; /\/$/d; /^$/d' | sort; }
    files "$deb" >"$work/files"
    files "$dev" >"$work/dev-files"
    for file in usr/bin/brindle usr/share/man/man1/brindle.1.gz \
                usr/share/bash-completion/completions/brindle usr/share/doc/brindle/README.md \
                usr/share/doc/brindle/copyright usr/share/doc/brindle/changelog.Debian.gz \
                usr/share/doc/brindle/examples/brindle.ini \
                usr/share/doc/brindle/examples/brindle-site.timer; do
      grep -qx "$file" "$work/files" || fail "brindle lacks $file"
    done
    for plugin in $PLUGINS; do
      grep -qx "usr/lib/$multiarch/brindle/$plugin" "$work/files" || fail "brindle lacks $plugin"
    done
    for file in usr/include/brindle/plugin_api.h usr/include/brindle/host_api.h \
                usr/lib/"$multiarch"/pkgconfig/brindle-plugins.pc \
                usr/lib/"$multiarch"/cmake/brindle-plugins/brindle-plugins-config.cmake \
                usr/share/doc/brindle-dev/copyright usr/share/doc/brindle-dev/changelog.Debian.gz; do
      grep -qx "$file" "$work/dev-files" || fail "brindle-dev lacks $file"
    done
    if grep -E '^usr/include/|/pkgconfig/|/cmake/' "$work/files" ||
       grep -E '^usr/bin/|\.so$' "$work/dev-files" ||
       cat "$work/files" "$work/dev-files" | grep -v '^usr/' ||
       cat "$work/files" "$work/dev-files" | grep -E 'empty_plugin|bare_module|\.a$|_test'; then
      fail "a package holds files it should not"
    fi
    # sed reads to the end: head would leave as soon as it had the line, and
    # tar, still writing, would die of SIGPIPE, which pipefail reports.
    dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/brindle/copyright | sed -n 1p |
      grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
      fail "the copyright file is not machine-readable"

    # Unpacked together, as on a system with both installed: no file names
    # the machine it was built on, brindle runs with its own plug-ins, and a
    # host written in C builds against brindle-dev and gives brindle's
    # numbers.
    root=$work/root
    dpkg-deb -x "$deb" "$root"
    dpkg-deb -x "$dev" "$root"
    if grep -rlaF -e "$SOURCE_DIR" -e "$(cd "$SOURCE_DIR" && pwd -P)" -e "$debbuild" "$root"; then
      fail "these installed files name the build machine's folders"
    fi
    LIBDIR=lib/$multiarch check_installed_run "$root/usr" "$SOURCE_DIR/samples/brindle.ini"
    file -L "$root/usr/bin/brindle" | grep -q ', stripped' || fail "brindle is not stripped"
    grep -qx 'prefix=/usr' "$root/usr/lib/$multiarch/pkgconfig/brindle-plugins.pc" ||
      fail "brindle-plugins.pc names another prefix"
    MANWIDTH=1000 man -l "$root/usr/share/man/man1/brindle.1.gz" 2>/dev/null |
      grep -q "^ */usr/lib/$multiarch/brindle\$" || fail "brindle(1) names another plug-in folder"
    # brindle-dev depends on libglib2.0-dev: its headers are those of this
    # machine, linked into the unpacked system.
    for folder in /usr/include/glib-2.0 "/usr/lib/$multiarch/glib-2.0"; do
      mkdir -p "$(dirname "$root$folder")"
      ln -s "$folder" "$root$folder"
    done
    export PKG_CONFIG_PATH=$root/usr/lib/$multiarch/pkgconfig
    plugins_dir=$(pkg-config --variable=pluginsdir brindle-plugins)
    check_c_host "$root" "$root$plugins_dir" "$root/usr/bin/brindle"

    # lintian and hardening-check, when installed (scripts/install-deps.sh).
    need lintian hardening-check
    lintian --pedantic --fail-on error,warning "$deb" "$dev" >"$work/lintian" 2>&1 ||
      fail "lintian: $(cat "$work/lintian")"
    hardening-check --nocfprotection "$root/usr/bin/brindle" "$root/usr/lib/$multiarch/brindle/"*.so \
      >"$work/hardening" 2>&1 || fail "hardening-check: $(grep -v ': yes' "$work/hardening")"
    ;;

  *)
    fail "unknown step $step"
    ;;
esac
