#!/usr/bin/env bash
# Solver time per candidate run of the drained example's specimen (100 steps to
# 10 % axial strain, lean output as the coordinator runs it) for the specimen
# and viscoplastic time step of the example (one Q4, VpStepOpt 0) against one
# Q4 with VpStepOpt 1 and one Q8 with VpStepOpt 1. Prints the mean CPU time
# (perf stat's task-clock, which other programs on the machine disturb less
# than the wall time) and the mean wall time of RUNS runs, and the pseudo-time
# iterations of the loading stage.
#   bench/mesh_procedure_cost.sh [path/to/kestrin] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
kestrin="$(realpath "${1:-$here/build/bin/kestrin}")"
runs="${2:-20}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

q8_mesh() {
  printf '8\n0 0\n0 0.038\n0 0.076\n0.0095 0.076\n0.019 0.076\n0.019 0.038\n0.019 0\n0.0095 0\n'
  printf '1\n8 0 1 2 3 4 5 6 7\n5\n0 0.0 0.0\n1 0.0 20.0\n2 0.0 20.0\n7 20.0 0.0\n6 20.0 0.0\n'
}

for variant in "Q4 0" "Q4 1" "Q8 1"; do
  set -- $variant
  dir="$work/$1-$2"
  cp -r "$here/examples/drained/FEM" "$dir"
  sed -i "s/^1\.0 0 1 [01]\$/1.0 0 1 $2/" "$dir/triax.INP"
  if [ "$1" = Q8 ]; then
    q8_mesh >"$dir/triax.MSH.INP"
    printf '3\n2 20.0 -7.6E-005\n3 20.0 -7.6E-005\n4 20.0 -7.6E-005\n' >"$dir/triax.DISP.INP"
    sed -i '/^Count Nodes/{n;s/^1 2$/1 4/}' "$dir/triax.INP"
  fi
  (cd "$dir" && "$kestrin" "$dir/triax" K0 --lean >console.txt)
  iterations=$(awk '/^Total iterations/ { n = $3 } END { print n }' "$dir/console.txt")
  cpu=$(cd "$dir" && perf stat -x, -e task-clock -r "$runs" "$kestrin" "$dir/triax" K0 --lean 2>&1 >/dev/null |
    awk -F, '/task-clock/ { print $1 }')
  start=$(date +%s%N)
  for _ in $(seq 1 "$runs"); do (cd "$dir" && "$kestrin" "$dir/triax" K0 --lean >/dev/null); done
  end=$(date +%s%N)
  awk -v v="one $1, VpStepOpt $2" -v t=$(((end - start) / runs)) -v c="$cpu" -v it="$iterations" \
    'BEGIN { printf "%-20s %6.1f ms CPU, %6.1f ms wall per run, %5d iterations in the loading stage\n", v, c, t / 1e6, it }'
done
