#!/bin/sh
# check_host_exports.sh PROGRAM NAME...: the host program exports the host
# functions named and no other symbol of its own: beside them only the
# symbols the linker must export because a library the program loads
# defines them too (C++ templates, copied data), and no more than 50
# symbols in all.
program=$1; shift
status=0
defined=$(nm -D --defined-only "$program" | awk '{ print $2, $3 }')
for name in "$@"; do
  if ! printf '%s\n' "$defined" | grep -qx "T $name"; then
    echo "$program does not export the function $name"
    status=1
  fi
done
theirs=$(mktemp)
trap 'rm -f "$theirs"' EXIT
# shellcheck disable=SC2046
nm -D --defined-only $(ldd "$program" | awk '$3 ~ /^\// { print $3 }') 2>/dev/null |
  awk 'NF == 3 { sub(/@.*/, "", $3); print $3 }' | sort -u >"$theirs"
others=$(printf '%s\n' "$defined" | awk '{ sub(/@.*/, "", $2); print $2 }' | sort -u |
         comm -23 - "$theirs" | grep -vxF -e _IO_stdin_used $(printf -- '-e %s ' "$@"))
if [ -n "$others" ]; then
  printf '%s exports symbols of its own beyond the host functions:\n%s\n' "$program" "$others"
  status=1
fi
count=$(printf '%s\n' "$defined" | grep -c .)
if [ "$count" -gt 50 ]; then
  echo "$program exports $count symbols, more than 50"
  status=1
fi
exit $status
