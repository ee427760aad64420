#!/bin/sh
# check_imports.sh LIBRARY NAME...: the library imports each host function
# named, under that plain C name, and no function of the host under a C++
# name, so a host written in C can supply them all.
library=$1; shift
undefined=$(nm -D --undefined-only "$library" | awk '{print $2}' | sed 's/@.*//')
status=0
for name in "$@"; do
  if ! printf '%s\n' "$undefined" | grep -qx "$name"; then
    echo "$library does not import $name"
    status=1
  fi
done
cpp=$(printf '%s\n' "$undefined" | c++filt | grep -E '^(brindle|tallier|ranker|logscan)::')
if [ -n "$cpp" ]; then
  printf '%s imports functions under C++ names:\n%s\n' "$library" "$cpp"
  status=1
fi
exit $status
