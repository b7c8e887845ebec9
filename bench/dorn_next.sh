#!/usr/bin/env bash
# Wall time of one whole `dorn next` process for PopSize 100 and 18 variables
# of 14 bits (252 genes), the size of a real identification. Every timed run
# starts from the same environment and objective files.
#   bench/dorn_next.sh [path/to/dorn] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dorn="${1:-$here/build/bin/dorn}"
runs="${2:-200}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

{
  printf 'GA parameter file\nVariables\n---------\n--\nNVariabs   18\n'
  for i in $(seq 1 18); do
    printf 'Min_%d 0.0\nMax_%d 10.0\nBits_%d 14\nRandomBits_%d 4\n' "$i" "$i" "$i" "$i"
  done
  printf 'Population\n----------\n--\nPopSize 100\nCoding 1\nRadiusFactor 0.25\nReserved 0\nGACounter 100\nRemoveFailed 1\n'
  printf 'Operators\n---------\n--\nPCross 0.8\nPMutation 0.01\nReserved 0.0\n'
  printf 'Selection\n---------\n--\nFMultiple 2.0\nGenGap 0.2\nSelection 2\nNXPoints 2\nStrategy 1\nDIperiod 0\nTelomerLength 10\n'
  printf 'Sharing\n-------\n--\nAlphaShare 1.0\nSigmaShare 0.1\n'
} >"$work/b.GA"

"$dorn" "$work/b" first --seed 1
count=$(awk 'NR == 1 { print $2 }' "$work/b.PHT")
# Objectives from a smooth bowl over the listed candidates, as the coordinator writes them.
awk 'NR > 1 { s = 0; for (i = 1; i <= NF; i++) { d = ($i - 5) / 10; s += d * d } printf "%23.14E\n", exp(-s) }' \
  "$work/b.PHT" >"$work/b.DAT"
cp "$work/b.DORN" "$work/saved.DORN"

total=0
best=
for _ in $(seq 1 "$runs"); do
  cp "$work/saved.DORN" "$work/b.DORN"
  rm -f "$work/b.statistics.txt" "$work/b.best.txt"
  start=$(date +%s%N)
  "$dorn" "$work/b" next --seed 1
  end=$(date +%s%N)
  elapsed=$(( (end - start) / 1000 ))
  total=$(( total + elapsed ))
  if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
done
[ "$(cat "$work/b.ERR")" = "Program: OK" ] || { echo "dorn next failed: $(cat "$work/b.ERR")" >&2; exit 1; }
echo "dorn next, PopSize 100, 18 x 14 bits, $count candidates answered: mean $(( total / runs )) us, best $best us over $runs runs"
