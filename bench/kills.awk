# kills.awk: what a user might script instead of brindle: one pass over the
# logs, counting kills per player name.  awk -f bench/kills.awk DIR/*
# Fields are cut at double quotes: $2 is the killer's "Name<Team>" token and
# $3 the verb between the two player tokens.
BEGIN { FS = "\"" }
$3 == " killed " {
  name = $2
  sub(/<[^<]*>$/, "", name)
  kills[name]++
}
END {
  for (name in kills) printf "%s\t%d\n", name, kills[name]
}
