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
#   deb         scripts/build-deb.sh (dpkg-buildpackage): the three packages'
#               fields and files, no path of the build machine in them, no
#               link of a page leading nowhere, brindle runs from them, a C
#               host builds against brindle-dev, lintian at every level and
#               hardening-check pass; the packages stay in dist/debs
#   deb-rebuild two more builds at once: from another folder (the same
#               packages, bit for bit) and with noopt nostrip
#   deb-system  (root) apt-get install: the user, group, folders and
#               configuration; systemd-sysusers and systemd-tmpfiles into
#               empty folders; systemd-analyze verify on every unit; brindle
#               check as the user brindle; a C host against brindle-dev;
#               apt-get purge leaves no file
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

# check_unit_rules UNIT...: each unit names its documentation, and each
# service that restarts does not restart after a configuration error (exit
# status 2) and has a start limit that restarting can reach: StartLimitBurst
# starts RestartSec apart fall within StartLimitIntervalSec.
check_unit_rules() {
  python3 - "$@" >"$work/unit-rules" 2>&1 <<'PY' || fail "$(cat "$work/unit-rules")"
import re, sys
def seconds(text):
    total = 0.0
    for number, unit in re.findall(r"([0-9.]+)\s*(ms|s|sec|min|m|h)?", text):
        total += float(number) * {"ms": 0.001, "min": 60, "m": 60, "h": 3600}.get(unit, 1)
    return total
bad = []
for path in sys.argv[1:]:
    keys = {}
    for line in open(path, encoding="utf-8"):
        if "=" in line and not line.lstrip().startswith(("#", ";", "[")):
            key, _, value = line.partition("=")
            keys.setdefault(key.strip(), []).append(value.strip())
    name = path.rsplit("/", 1)[-1]
    if not keys.get("Documentation"):
        bad.append("%s has no Documentation=" % name)
    restart = keys.get("Restart", ["no"])[-1]
    if name.endswith(".service") and restart != "no":
        if "2" not in " ".join(keys.get("RestartPreventExitStatus", [])).split():
            bad.append("%s restarts after exit status 2" % name)
        burst = int(keys.get("StartLimitBurst", ["5"])[-1])
        interval = seconds(keys.get("StartLimitIntervalSec", ["10s"])[-1])
        gap = seconds(keys.get("RestartSec", ["100ms"])[-1])
        if not burst * gap < interval:
            bad.append("%s: %d starts %gs apart never fall within %gs" % (name, burst, gap, interval))
if bad:
    sys.exit("\n".join(bad))
PY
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
    # The version is the top entry of debian/changelog.
    version=$(sed -nE '1s/^brindle \(([^)]+)\) .*/\1/p' "$SOURCE_DIR/debian/changelog")
    [ "$("$PREFIX/bin/brindle" --version)" = "brindle $version" ] ||
      fail "brindle --version says $("$PREFIX/bin/brindle" --version), debian/changelog $version"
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
    # Every command of --help stands whole in COMMANDS at 80 columns: the
    # command word and its arguments, up to the description.
    sed -n '/^COMMANDS$/,/^[A-Z]/p' "$work/page" >"$work/commands"
    "$PREFIX/bin/brindle" --help | sed -n '/^Commands:/,/^$/p' |
      sed -nE 's/^  (\S.*)$/\1/p' | while read -r line; do
        term=""
        for word in $line; do
          if [ -z "$term" ]; then term=$word
          elif [[ $word =~ ^\[?[A-Z_]+(\.\.\.)?\]?(\.\.\.)?$ ]]; then term="$term $word"
          else break
          fi
        done
        grep -qE "^ +$(sed 's/[].[]/\\&/g' <<<"$term")( |\$)" "$work/commands" ||
          fail "COMMANDS of brindle(1) does not hold \"$term\" whole: $(cat "$work/commands")"
      done
    # Dated, as the footer shows it.
    tail -1 "$work/page" | grep -qE '[0-9]{4}-[0-9]{2}-[0-9]{2}' ||
      fail "brindle(1) has no date: $(tail -1 "$work/page")"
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
    # The units as installed, calling the brindle installed beside them;
    # their manual page is the installed one.
    mkdir "$work/units"
    for unit in "$examples"/*.service "$examples"/*.timer; do
      sed "s|/usr/bin/brindle|$PREFIX/bin/brindle|" "$unit" >"$work/units/${unit##*/}"
    done
    (cd "$work/units" && MANPATH=$PREFIX/share/man systemd-analyze verify ./*) >"$work/verify" 2>&1 ||
      fail "systemd-analyze verify: $(cat "$work/verify")"
    [ ! -s "$work/verify" ] || fail "systemd-analyze verify warns: $(cat "$work/verify")"
    check_unit_rules "$work/units"/*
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
    need dpkg-buildpackage dh dpkg-deb file man pkg-config python3 lintian hardening-check
    # scripts/build-deb.sh: dpkg-buildpackage in a clean copy of the tree,
    # the packages kept in the build folder for the steps after this one.
    debs=$BUILD_DIR/dist/debs
    rm -rf "$debs"
    BRINDLE_DEB_WORK_DIR=$BUILD_DIR/dist/deb-work "$SOURCE_DIR/scripts/build-deb.sh" "$debs" \
      >"$work/build-deb" 2>&1 || fail "build-deb.sh: $(tail -40 "$work/build-deb")"
    arch=$(dpkg --print-architecture)
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    # The one version: the changelog's, which the build read.
    version=$(cd "$SOURCE_DIR" && dpkg-parsechangelog -S Version)
    [ "$version" = "$VERSION" ] || fail "debian/changelog says $version, the build $VERSION"
    deb=$debs/brindle_${version}_$arch.deb
    dev=$debs/brindle-dev_${version}_$arch.deb
    dbgsym=$debs/brindle-dbgsym_${version}_$arch.deb
    changes=$debs/brindle_${version}_$arch.changes
    for file in "$deb" "$dev" "$dbgsym" "$changes" "$debs/brindle_${version}_$arch.buildinfo"; do
      [ -f "$file" ] || fail "build-deb.sh made $(ls "$debs"), not ${file##*/}"
    done
    [ "$(ls "$debs" | wc -l)" -eq 5 ] || fail "build-deb.sh made $(ls "$debs")"
    field() { dpkg-deb -f "$1" "$2"; }
    for package in "$deb" "$dev" "$dbgsym"; do
      [ "$(field "$package" Version)" = "$version" ] || fail "Version: $(field "$package" Version)"
      [ "$(field "$package" Architecture)" = "$arch" ] || fail "Architecture of $package"
      maintainer='^[^<]+ <[^@>]+@[^>]+>$'
      [[ $(field "$package" Maintainer) =~ $maintainer ]] ||
        fail "Maintainer: $(field "$package" Maintainer)"
    done
    [ "$(field "$deb" Section)" = utils ] || fail "Section: $(field "$deb" Section)"
    [[ $(field "$deb" Description) == *statistics* ]] || fail "Description: $(field "$deb" Description)"
    # Every source package whose code is linked in from headers or a static
    # library: mstch, and the boost headers it includes.
    boost=$(dpkg-query -W -f='${source:Package}' "$(dpkg-query -S /usr/include/boost/variant.hpp | cut -d: -f1)")
    for source in mstch "$boost"; do
      [[ ", $(field "$deb" Static-Built-Using)," == *", $source (= "*")"* ]] ||
        fail "Static-Built-Using lacks $source: $(field "$deb" Static-Built-Using)"
    done
    [ "$(field "$dbgsym" Depends)" = "brindle (= $version)" ] ||
      fail "brindle-dbgsym Depends: $(field "$dbgsym" Depends)"
    # Depends comes from the libraries linked, found by dpkg-shlibdeps.
    for package in libc6 libglib2.0-0 libstdc++6 libsqlite3-0 libsoup-3.0-0; do
      [[ ", $(field "$deb" Depends)," == *", $package "* ]] ||
        fail "Depends lacks $package: $(field "$deb" Depends)"
    done
    [[ $(field "$dev" Depends) == "brindle (= $version), libglib2.0-dev"* ]] ||
      fail "brindle-dev Depends: $(field "$dev" Depends)"

    files() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./||; /\/$/d; /^$/d' | sort; }
    files "$deb" >"$work/files"
    files "$dev" >"$work/dev-files"
    for file in usr/bin/brindle usr/share/man/man1/brindle.1.gz \
                usr/share/bash-completion/completions/brindle \
                usr/share/doc/brindle/copyright usr/share/doc/brindle/changelog.gz \
                usr/share/doc/brindle/examples/brindle.ini \
                usr/share/doc/brindle/examples/cron.d/brindle \
                usr/share/doc/brindle/doc/match.png usr/share/doc/brindle/doc/site-phone.png \
                etc/brindle/brindle.ini usr/lib/sysusers.d/brindle.conf \
                usr/lib/tmpfiles.d/brindle.conf lib/systemd/system/brindle-listen.service \
                lib/systemd/system/brindle-site.service lib/systemd/system/brindle-site.timer; do
      grep -qx "$file" "$work/files" || fail "brindle lacks $file"
    done
    # Every unit of the examples is installed as a unit.
    for unit in "$SOURCE_DIR"/doc/examples/*.service "$SOURCE_DIR"/doc/examples/*.timer; do
      grep -qx "lib/systemd/system/${unit##*/}" "$work/files" || fail "brindle lacks ${unit##*/}"
    done
    for plugin in $PLUGINS; do
      grep -qx "usr/lib/$multiarch/brindle/$plugin" "$work/files" || fail "brindle lacks $plugin"
    done
    for file in usr/include/brindle/plugin_api.h usr/include/brindle/host_api.h \
                usr/lib/"$multiarch"/pkgconfig/brindle-plugins.pc \
                usr/lib/"$multiarch"/cmake/brindle-plugins/brindle-plugins-config.cmake \
                usr/share/doc/brindle-dev/copyright usr/share/doc/brindle-dev/changelog.gz; do
      grep -qx "$file" "$work/dev-files" || fail "brindle-dev lacks $file"
    done
    # The pages, compressed or not by their size.
    grep -qE '^usr/share/doc/brindle/README\.md(\.gz)?$' "$work/files" || fail "brindle lacks README.md"
    grep -qE '^usr/share/doc/brindle-dev/integrating\.md(\.gz)?$' "$work/dev-files" ||
      fail "brindle-dev lacks integrating.md"
    if grep -E '^usr/include/|/pkgconfig/|/cmake/|performance\.md|integrating\.md|LICENSE' "$work/files" ||
       grep -E '^usr/bin/|\.so$' "$work/dev-files" ||
       cat "$work/files" "$work/dev-files" | grep -Ev '^(usr|etc|lib)/' ||
       cat "$work/files" "$work/dev-files" | grep -E 'empty_plugin|bare_module|\.a$|_test'; then
      fail "a package holds files it should not"
    fi
    # The documents over 4 KiB are compressed, as Policy asks; the smaller not.
    dpkg-deb -c "$deb" | awk '$6 ~ /^\.\/usr\/share\/doc\/.*\.md(\.gz)?$/ { print $3, $6 }' |
      while read -r size name; do
        if [[ $name != *.gz && $size -gt 4096 ]]; then fail "$name is $size bytes, not compressed"; fi
      done
    # sed reads to the end: head would leave as soon as it had the line, and
    # tar, still writing, would die of SIGPIPE, which pipefail reports.
    dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/brindle/copyright | sed -n 1p |
      grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
      fail "the copyright file is not machine-readable"

    # Unpacked together, as on a system with both installed: no file names
    # the machine it was built on, no link of a page leads nowhere, brindle
    # runs with its own plug-ins, and a host written in C builds against
    # brindle-dev and gives brindle's numbers.
    root=$work/root
    for package in "$deb" "$dev" "$dbgsym"; do dpkg-deb -x "$package" "$root"; done
    if grep -rlaF -e "$SOURCE_DIR" -e "$(cd "$SOURCE_DIR" && pwd -P)" -e "$BUILD_DIR/dist/deb-work" \
         "$root"; then
      fail "these installed files name the build machine's folders"
    fi
    python3 "$SOURCE_DIR/doc/installed_links.py" check "$root" >"$work/links" ||
      fail "links that lead nowhere: $(cat "$work/links")"
    LIBDIR=lib/$multiarch check_installed_run "$root/usr" "$SOURCE_DIR/samples/brindle.ini"
    [ "$("$root/usr/bin/brindle" --version)" = "brindle $version" ] ||
      fail "brindle --version says $("$root/usr/bin/brindle" --version), the changelog $version"
    file -L "$root/usr/bin/brindle" | grep -q ', stripped' || fail "brindle is not stripped"
    # The plug-ins are loaded by file name and never linked: no SONAME.
    for plugin in "$root/usr/lib/$multiarch/brindle/"*.so; do
      if readelf -d "$plugin" | grep -q SONAME; then fail "${plugin##*/} has a SONAME"; fi
    done
    # The debug symbols of every program and plug-in, by build id.
    for elf in "$root/usr/bin/brindle" "$root/usr/lib/$multiarch/brindle/"*.so; do
      id=$(readelf -n "$elf" | sed -n 's/.*Build ID: //p')
      [ -f "$root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] ||
        fail "brindle-dbgsym has no debug symbols for ${elf##*/}"
    done
    grep -qx 'prefix=/usr' "$root/usr/lib/$multiarch/pkgconfig/brindle-plugins.pc" ||
      fail "brindle-plugins.pc names another prefix"
    MANWIDTH=1000 man -l "$root/usr/share/man/man1/brindle.1.gz" 2>/dev/null |
      grep -q "^ */usr/lib/$multiarch/brindle\$" || fail "brindle(1) names another plug-in folder"
    # The page is dated by the changelog's entry, as the build set it.
    date=$(date -u -d "@$(cd "$SOURCE_DIR" && dpkg-parsechangelog -S Timestamp)" +%F)
    zcat "$root/usr/share/man/man1/brindle.1.gz" | grep -q "^\.TH BRINDLE 1 \"$date\" " ||
      fail "brindle(1) is not dated $date"
    # brindle-dev depends on libglib2.0-dev: its headers are those of this
    # machine, linked into the unpacked system.
    for folder in /usr/include/glib-2.0 "/usr/lib/$multiarch/glib-2.0"; do
      mkdir -p "$(dirname "$root$folder")"
      ln -s "$folder" "$root$folder"
    done
    export PKG_CONFIG_PATH=$root/usr/lib/$multiarch/pkgconfig
    plugins_dir=$(pkg-config --variable=pluginsdir brindle-plugins)
    check_c_host "$root" "$root$plugins_dir" "$root/usr/bin/brindle"

    # lintian at every level finds nothing but what is overridden, and each
    # override says why on the line above it.
    lintian --pedantic --display-info --display-experimental \
      --fail-on error,warning,info,pedantic,experimental "$changes" >"$work/lintian" 2>&1 ||
      fail "lintian: $(cat "$work/lintian")"
    if grep -v '^running with root privileges' "$work/lintian"; then
      fail "lintian: $(cat "$work/lintian")"
    fi
    for overrides in "$SOURCE_DIR"/debian/*lintian-overrides; do
      awk '/^[^#]/ && previous !~ /^#/ { print FILENAME ": no reason above " $0; bad = 1 }
           { previous = $0 } END { exit bad }' "$overrides" >"$work/reasons" ||
        fail "$(cat "$work/reasons")"
    done
    hardening-check --nocfprotection "$root/usr/bin/brindle" "$root/usr/lib/$multiarch/brindle/"*.so \
      >"$work/hardening" 2>&1 || fail "hardening-check: $(grep -v ': yes' "$work/hardening")"
    ;;

  deb-rebuild)
    need dpkg-buildpackage dh readelf
    # Two more builds at once, each with half the jobs: the same from
    # another folder, which gives the same packages bit for bit, and one with
    # DEB_BUILD_OPTIONS=noopt nostrip.
    debs=$BUILD_DIR/dist/debs
    [ -d "$debs" ] || fail "no packages of install.deb in $debs"
    again=$work/again/elsewhere
    (export BRINDLE_DEB_WORK_DIR=$again/work DEB_BUILD_OPTIONS=parallel=2
     "$SOURCE_DIR/scripts/build-deb.sh" "$again/debs" >"$work/again.log" 2>&1) &
    again_pid=$!
    plain=$work/plain
    status=0
    BRINDLE_DEB_WORK_DIR=$plain/work DEB_BUILD_OPTIONS="noopt nostrip parallel=2" \
      "$SOURCE_DIR/scripts/build-deb.sh" "$plain/debs" >"$work/plain.log" 2>&1 || status=$?
    wait "$again_pid" || fail "the second build: $(tail -40 "$work/again.log")"
    [ "$status" -eq 0 ] || fail "the noopt nostrip build: $(tail -40 "$work/plain.log")"
    for package in "$debs"/*.deb; do
      cmp "$package" "$again/debs/${package##*/}" ||
        fail "${package##*/} differs when built from another folder"
    done
    # noopt: every compile of the build at -O0, no optimisation after it.
    grep -E '(c\+\+|cc|g\+\+|gcc) .* -c ' "$plain/work/build.log" >"$work/compiles" ||
      fail "no compiler line in the noopt build's log"
    if grep -vE -- '-O0( .*)?$' "$work/compiles" | head -3 | grep . ||
       grep -E -- '-O0 .*-O[1-3sg]? ' "$work/compiles" | head -3 | grep .; then
      fail "the noopt build compiled these with optimisation"
    fi
    # nostrip: the program and the plug-ins keep their symbols and debug
    # information, and there is no debug symbols package.
    root=$work/plain/root
    dpkg-deb -x "$plain/debs/brindle_${VERSION}_$(dpkg --print-architecture).deb" "$root"
    for elf in "$root/usr/bin/brindle" "$root"/usr/lib/*/brindle/*.so; do
      file -L "$elf" | grep -q 'with debug_info, not stripped' ||
        fail "${elf##*/} is stripped in the nostrip build: $(file -L "$elf")"
    done
    if ls "$plain/debs" | grep -q dbgsym; then fail "the nostrip build made a dbgsym package"; fi
    ;;

  deb-system)
    # As root only: the packages installed on this system with apt-get.
    if [ "$(id -u)" -ne 0 ]; then echo "skipped: installing the packages needs root" >&2; exit 77; fi
    need apt-get systemd-analyze systemd-sysusers systemd-tmpfiles runuser pkg-config
    debs=$BUILD_DIR/dist/debs
    arch=$(dpkg --print-architecture)
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    deb=$debs/brindle_${VERSION}_$arch.deb
    dev=$debs/brindle-dev_${VERSION}_$arch.deb
    [ -f "$deb" ] && [ -f "$dev" ] || fail "no packages of install.deb in $debs"
    # Another apt-get on the machine (an upgrade, a second suite) holds the
    # dpkg lock for a while; wait for it rather than fail on it.
    apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -q)
    purge() {
      "${apt[@]}" purge brindle brindle-dev >"$work/purge" 2>&1
    }
    # What an earlier run left goes first; this one's goes whatever happens.
    if dpkg-query -W brindle brindle-dev >/dev/null 2>&1; then purge || true; fi
    trap 'purge || true; rm -rf "$work"' EXIT
    "${apt[@]}" install --no-install-recommends "$deb" "$dev" \
      >"$work/install" 2>&1 || fail "apt-get install: $(tail -20 "$work/install")"
    { dpkg -L brindle; dpkg -L brindle-dev; } | sort -u >"$work/installed"
    # The files among them (not the folders, nor /lib, a link to one).
    while read -r path; do
      [ -d "$path" ] || echo "$path"
    done <"$work/installed" >"$work/installed-files"

    # What the first boot makes, as the postinst made it here.
    getent passwd brindle >/dev/null || fail "no user brindle"
    getent group brindle >/dev/null || fail "no group brindle"
    [ "$(stat -c '%U:%G %a' /etc/brindle/brindle.ini)" = "root:brindle 640" ] ||
      fail "/etc/brindle/brindle.ini is $(stat -c '%U:%G %a' /etc/brindle/brindle.ini)"
    grep -qx /etc/brindle/brindle.ini /var/lib/dpkg/info/brindle.conffiles ||
      fail "/etc/brindle/brindle.ini is no conffile"
    for folder in /var/lib/brindle /var/lib/brindle/logs /var/www/brindle; do
      [ "$(stat -c %U:%G "$folder" 2>/dev/null)" = brindle:brindle ] ||
        fail "$folder is not the user brindle's: $(stat -c %U:%G "$folder" 2>&1)"
    done
    # The same from the files alone, into empty folders, as a first boot of
    # an image would make them.
    sysusers=/usr/lib/sysusers.d/brindle.conf
    tmpfiles=/usr/lib/tmpfiles.d/brindle.conf
    mkdir "$work/empty"
    systemd-sysusers --dry-run --root="$work/empty" "$sysusers" >"$work/dry" 2>&1 ||
      fail "systemd-sysusers --dry-run: $(cat "$work/dry")"
    grep -q "^Creating group 'brindle'" "$work/dry" && grep -q "^Creating user 'brindle'" "$work/dry" &&
      grep -q '^Would write /etc/passwd' "$work/dry" ||
      fail "systemd-sysusers --dry-run would not make the user and group: $(cat "$work/dry")"
    [ -z "$(ls -A "$work/empty")" ] || fail "systemd-sysusers --dry-run wrote $(ls -A "$work/empty")"
    # (systemd-sysusers of Debian 12 locks DIR/etc/passwd: the folder must be.)
    mkdir -p "$work/boot/etc"
    systemd-sysusers --root="$work/boot" "$sysusers" >"$work/sysusers" 2>&1 ||
      fail "systemd-sysusers --root: $(cat "$work/sysusers")"
    grep -q '^brindle:x:[0-9]*:[0-9]*:[^:]*:/var/lib/brindle:/usr/sbin/nologin$' "$work/boot/etc/passwd" ||
      fail "systemd-sysusers made no user brindle: $(cat "$work/boot/etc/passwd" 2>&1)"
    grep -q '^brindle:x:[0-9]*:' "$work/boot/etc/group" || fail "systemd-sysusers made no group brindle"
    systemd-tmpfiles --create --root="$work/boot" "$tmpfiles" >"$work/tmpfiles" 2>&1 ||
      fail "systemd-tmpfiles --create --root: $(cat "$work/tmpfiles")"
    for folder in var/lib/brindle:750 var/lib/brindle/logs:750 var/www/brindle:755; do
      [ "$(stat -c %a "$work/boot/${folder%:*}" 2>/dev/null)" = "${folder#*:}" ] ||
        fail "systemd-tmpfiles made no /${folder%:*} of mode ${folder#*:}"
    done

    # Every unit as installed: systemd-analyze verify finds nothing (their
    # manual page and programs exist), and their rules hold.
    units=$(grep -E '^/lib/systemd/system/[^/]+\.(service|timer)$' "$work/installed")
    [ -n "$units" ] || fail "no unit installed"
    # shellcheck disable=SC2086
    systemd-analyze verify $units >"$work/verify" 2>&1 || fail "systemd-analyze verify: $(cat "$work/verify")"
    [ ! -s "$work/verify" ] || fail "systemd-analyze verify warns: $(cat "$work/verify")"
    # shellcheck disable=SC2086
    check_unit_rules $units
    for page in $(sed -n 's|^Documentation=.*file:\(/[^ ]*\).*|\1|p' $units); do
      [ -f "$page" ] || fail "a unit's Documentation= names $page, which is not installed"
    done

    # The user brindle checks the samples with the installed configuration.
    samples=$work/samples
    cp -r "$SOURCE_DIR/samples" "$samples"
    chmod -R a+rX "$work"
    (cd / && runuser -u brindle -- /usr/bin/brindle --config /etc/brindle/brindle.ini check \
       "$samples/logs") >"$work/check" 2>&1 || fail "brindle check as brindle: $(cat "$work/check")"
    [ -s "$work/check" ] || fail "brindle check as brindle printed nothing"
    if runuser -u nobody -- cat /etc/brindle/brindle.ini >/dev/null 2>&1; then
      fail "another user reads the configuration"
    fi

    # A host of one's own against the installed brindle-dev: with
    # pkg-config, and with CMake's find_package.
    unset PKG_CONFIG_PATH
    check_c_host "" "$(pkg-config --variable=pluginsdir brindle-plugins)" /usr/bin/brindle
    CFLAGS=$CFLAGS "$CMAKE" -S "$SOURCE_DIR/dist/plugin_host" -B "$work/host" \
      -DCMAKE_C_COMPILER="$CC" >/dev/null || fail "find_package(brindle-plugins) failed"
    "$CMAKE" --build "$work/host" >/dev/null || fail "the C host does not build with CMake"
    out=$("$work/host/plugin_host")
    [ "$out" = "kill Alice Red" ] || fail "the C host printed \"$out\""

    # Purged: no file dpkg installed is left (the user and the data folders
    # may stay).
    purge || fail "apt-get purge: $(tail -20 "$work/purge")"
    while read -r path; do
      if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
    done <"$work/installed-files" >"$work/left"
    [ ! -s "$work/left" ] || fail "apt-get purge left $(cat "$work/left")"
    [ ! -e /etc/brindle ] || fail "apt-get purge left /etc/brindle"
    if dpkg-statoverride --list /etc/brindle/brindle.ini >/dev/null; then
      fail "apt-get purge left the statoverride of /etc/brindle/brindle.ini"
    fi
    ;;

  *)
    fail "unknown step $step"
    ;;
esac
