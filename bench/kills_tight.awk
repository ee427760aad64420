# kills_tight.awk: the tightest one-pass kill tally a user might script: only
# the lines holding " killed " are split, at double quotes; a[2] is the
# killer's "Name<Team>" token, counted as it stands.
#   mawk -f bench/kills_tight.awk DIR/*
/ killed / { split($0, a, "\""); k[a[2]]++ }
END { for (n in k) printf "%s\t%d\n", n, k[n] }
