#!/usr/bin/env bash
# The largest fall of the simulated deviator between two neighbouring rows of
# a best-fit table, where the measured deviator does not fall between them,
# in % of the simulated peak: a collapse the material does not show. Reads
# every NAME/NAME.exp.txt.best.txt under the work folders that
# bench/sand_database.sh left (columns e1, Exp:s1-s3, FEM:s1-s3; an
# extension test's negative deviators by their magnitude). A row pair counts
# as "not falling" when the measured magnitude does not fall by more than 1 %
# of its own peak (the logger's scatter).
#
#   bench/deviator_drops.sh [--limit PERCENT] WORK...
# prints one line per test and folder: the largest such fall, the strain it
# ends at, and "over" when it exceeds the limit (30 % by default); exits 1
# when any does.
set -uo pipefail
limit=30
folders=()
while [ $# -gt 0 ]; do
  case "$1" in
  --limit) limit=$2; shift 2 ;;
  -h | --help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { print }' "$0"; exit 0 ;;
  *) folders+=("$1"); shift ;;
  esac
done
[ "${#folders[@]}" -gt 0 ] || { echo "deviator_drops.sh: name the work folders of bench/sand_database.sh" >&2; exit 2; }
status=0
printf '%-40s %-8s %12s %10s  %s\n' folder test "largest %" "at e1 %" verdict
for work in "${folders[@]}"; do
  for table in "$work"/*/*.exp.txt.best.txt; do
    [ -f "$table" ] || continue
    name=$(basename "$table" .exp.txt.best.txt)
    [ "$(awk 'NR == 1 { print $2; exit }' "$table")" = "Exp:s1-s3" ] || continue # an oedometer's table
    line=$(awk -v limit="$limit" '
      function abs(x) { x += 0; return x < 0 ? -x : x }
      NR > 1 && NF >= 3 { ++n; e[n] = $1; m[n] = abs($2); s[n] = abs($3)
                          if (m[n] > mp) mp = m[n]; if (s[n] > sp) sp = s[n] }
      END {
        worst = 0; at = 0
        for (i = 2; i <= n; ++i)
          if (m[i - 1] - m[i] <= 0.01 * mp && s[i - 1] - s[i] > worst) { worst = s[i - 1] - s[i]; at = e[i] }
        share = sp > 0 ? 100 * worst / sp : 0
        printf "%.1f %.2f %s", share, at, (share > limit ? "over" : "ok")
      }' "$table")
    read -r share at verdict <<<"$line"
    printf '%-40s %-8s %12s %10s  %s\n' "$(basename "$work")" "$name" "$share" "$at" "$verdict"
    [ "$verdict" = ok ] || status=1
  done
done
exit $status
