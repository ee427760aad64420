#!/usr/bin/env bash
# install_test.sh STEP: the tests of an installed brindle, one STEP each.
#   install     cmake --install the build into PREFIX (emptied first)
#   run         the installed brindle, run from another folder over the samples
#   pkg-config  a C host built against the installed headers with pkg-config
#   cmake       the same host built with find_package(brindle-plugins)
#   man         man -l renders brindle(1) without a warning
#   completion  the bash completion loads and completes
#   deb         cpack -G DEB: the package's fields and files, and its brindle runs
# The environment names the folders: BUILD_DIR, SOURCE_DIR, PREFIX, LIBDIR
# (relative to the prefix), VERSION, PLUGINS (the file names of the modules
# built to be installed), and CMAKE, CPACK, CC, CFLAGS. Exits 77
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

case $step in
  install)
    rm -rf "$PREFIX"
    "$CMAKE" --install "$BUILD_DIR" --prefix "$PREFIX" >/dev/null
    for file in bin/brindle "$LIBDIR"/brindle/liblogscan.so "$LIBDIR"/brindle/libtallier.so \
                "$LIBDIR"/brindle/libranker.so include/brindle/plugin_api.h \
                "$LIBDIR"/pkgconfig/brindle-plugins.pc \
                "$LIBDIR"/cmake/brindle-plugins/brindle-plugins-config.cmake \
                share/man/man1/brindle.1.gz share/bash-completion/completions/brindle \
                share/doc/brindle/README.md share/doc/brindle/doc/collector.md \
                share/doc/brindle/examples/brindle.ini \
                share/doc/brindle/examples/brindle-site.service \
                share/doc/brindle/examples/brindle-site.timer \
                share/doc/brindle/examples/brindle-listen.service \
                share/doc/brindle/examples/brindle.cron; do
      [ -f "$PREFIX/$file" ] || fail "not installed: $file"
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
      "brindle s|site"
      "brindle --format |json sqlite text"
      "brindle explain --format |json text"
      "brindle -f j|json"
      "brindle --format=j|json"
      "brindle check |logs out"
      "brindle site out |logs out"
      "brindle site out logs |"
      "brindle explain Alice |logs out"
      "brindle --config |a.log logs out"
      "brindle --plugin-dir |logs out"
      "brindle site --t|--theme"
      "brindle listen --b|--bind"
      "brindle listen --not|--notify"
      "brindle check --st|--strict --strict-config"
      "brindle site --f|"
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

  deb)
    need dpkg-deb dpkg-shlibdeps file man
    (cd "$BUILD_DIR" && "$CPACK" -G DEB -B "$work/package" >"$work/cpack" 2>&1) ||
      fail "cpack -G DEB: $(cat "$work/cpack")"
    debs=("$work"/package/brindle_*.deb)
    if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
      fail "cpack made no single brindle_*.deb"
    fi
    deb=${debs[0]}
    arch=$(dpkg --print-architecture)
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = brindle ] || fail "Package: $(field Package)"
    [ "$(field Version)" = "$VERSION-1" ] || fail "Version: $(field Version)"
    [ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
    [ "$(field Section)" = games ] || fail "Section: $(field Section)"
    maintainer='^[^<]+ <[^@>]+@[^>]+>$'
    [[ $(field Maintainer) =~ $maintainer ]] || fail "Maintainer: $(field Maintainer)"
    [[ $(field Description) == *statistics* ]] || fail "Description: $(field Description)"
    # Depends comes from the libraries linked, found by dpkg-shlibdeps.
    for package in libc6 libglib2.0-0 libstdc++6; do
      [[ ", $(field Depends)," == *", $package "* ]] || fail "Depends lacks $package: $(field Depends)"
    done
    dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||; /\/$/d' | sort >"$work/files"
    for file in usr/bin/brindle usr/lib/"$multiarch"/brindle/liblogscan.so \
                usr/lib/"$multiarch"/brindle/libtallier.so \
                usr/lib/"$multiarch"/brindle/libranker.so usr/include/brindle/plugin_api.h \
                usr/include/brindle/stats.h usr/lib/"$multiarch"/pkgconfig/brindle-plugins.pc \
                usr/share/man/man1/brindle.1.gz usr/share/bash-completion/completions/brindle \
                usr/share/doc/brindle/README.md usr/share/doc/brindle/examples/brindle.ini \
                usr/share/doc/brindle/examples/brindle-site.timer; do
      grep -qx "$file" "$work/files" || fail "the package lacks $file"
    done
    if grep -v '^usr/' "$work/files" || grep -E 'empty_plugin|\.a$|_test' "$work/files"; then
      fail "the package holds files it should not"
    fi
    # Unpacked anywhere, its brindle runs with its own plug-ins; its files
    # name /usr, where the package installs them.
    dpkg-deb -x "$deb" "$work/root"
    for plugin in $PLUGINS; do
      grep -qx "usr/lib/$multiarch/brindle/$plugin" "$work/files" || fail "the package lacks $plugin"
    done
    LIBDIR=lib/$multiarch check_installed_run "$work/root/usr" "$SOURCE_DIR/samples/brindle.ini"
    file -L "$work/root/usr/bin/brindle" | grep -q ', stripped' || fail "brindle is not stripped"
    grep -qx 'prefix=/usr' "$work/root/usr/lib/$multiarch/pkgconfig/brindle-plugins.pc" ||
      fail "brindle-plugins.pc names another prefix"
    MANWIDTH=1000 man -l "$work/root/usr/share/man/man1/brindle.1.gz" 2>/dev/null |
      grep -q "^ */usr/lib/$multiarch/brindle\$" || fail "brindle(1) names another plug-in folder"
    ;;

  *)
    fail "unknown step $step"
    ;;
esac
