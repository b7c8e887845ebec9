#!/usr/bin/env bash
# Regenerates the synthetic measured curves of the series example:
#   scripts/make_series_data.sh [--force]
# Runs the solver on each of the three specimens of examples/series/FEM/
# (s50, s100, s200: confining stress 50, 100 and 200 kPa) with the material of
# examples/series/true_parameters.txt and turns each triaxial table into
# examples/series/<test>_synthetic.exp.txt with `korvo --make-exp`, adding 1 %
# seeded noise (a seed of its own per test). Existing measured files are kept
# unless --force is given. Uses the programs in build/bin/ (or TRIAX_BIN).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/example_lib.sh

noise=0.01
height_mm=76
radius_mm=19
force=${1:-}
[ -z "$force" ] || [ "$force" = --force ] || {
  echo "usage: $0 [--force]" >&2
  exit 2
}
bin=${TRIAX_BIN:-build/bin}
for program in kestrin korvo; do
  [ -x "$bin/$program" ] || { echo "$bin/$program: not built (run ./run.sh or ./test.sh first)" >&2; exit 1; }
done
bin=$(cd "$bin" && pwd)
example=examples/series
values_text=$(read_true_parameters "$example/true_parameters.txt")
mapfile -t values <<<"$values_text"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$example/FEM" "$scratch/FEM"
seed=7
for test in s50 s100 s200; do
  out=$example/${test}_synthetic.exp.txt
  seed=$((seed + 1))
  if [ -e "$out" ] && [ "$force" != --force ]; then
    echo "$out: exists already; give --force to replace it" >&2
    exit 1
  fi
  set_material_line "$scratch/FEM/$test.INP" "${values[@]}"
  (cd "$scratch/FEM" && "$bin/kestrin" "$scratch/FEM/$test" K0 >"$test.log" 2>&1) || {
    echo "kestrin failed on $test with the true parameters; its output:" >&2
    tail -20 "$scratch/FEM/$test.log" >&2
    exit 1
  }
  rm -f "$scratch/measured.exp.txt"
  "$bin/korvo" --make-exp "$scratch/FEM/$test.triax.txt" "$height_mm" "$radius_mm" "$scratch/measured.exp.txt" \
    --noise "$noise" --seed "$seed"
  mv "$scratch/measured.exp.txt" "$out"
  echo "$out: $(($(wc -l <"$out") - 2)) rows (noise $noise, seed $seed)"
done
