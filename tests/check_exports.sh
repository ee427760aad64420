#!/bin/sh
# check_exports.sh LIBRARY NAME...: the library's defined dynamic symbols are
# exactly the names given, so nothing internal leaks out of a plug-in.
library=$1; shift
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$actual" != "$expected" ]; then
  printf 'exports of %s differ\nexpected:\n%s\nactual:\n%s\n' "$library" "$expected" "$actual"
  exit 1
fi
