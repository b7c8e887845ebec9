#!/usr/bin/env bash
# Regenerates the synthetic measured curves of a bundled example:
#   scripts/make_example_data.sh drained|undrained [--force]
# Runs the solver on the example's specimen with the material of
# examples/<name>/true_parameters.txt and turns its triaxial table into
# examples/<name>/triax_synthetic.exp.txt with `korvo --make-exp`, adding 1 %
# seeded noise to the stresses and the pore pressure, and the volumetric strain
# of the first monitored node (the outer top corner) into column 4 with its own
# seeded noise. An existing measured file
# is kept unless --force is given. Uses the programs in build/bin/ (or the
# folder named by TRIAX_BIN).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/example_lib.sh

noise=0.01
seed=7
height_mm=76
radius_mm=19

usage() {
  echo "usage: $0 drained|undrained [--force]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
example=examples/$1
force=${2:-}
[ -d "$example" ] || usage
[ -z "$force" ] || [ "$force" = --force ] || usage

bin=${TRIAX_BIN:-build/bin}
for program in kestrin korvo; do
  [ -x "$bin/$program" ] || { echo "$bin/$program: not built (run ./run.sh or ./test.sh first)" >&2; exit 1; }
done
bin=$(cd "$bin" && pwd)

out=$example/triax_synthetic.exp.txt
if [ -e "$out" ] && [ "$force" != --force ]; then
  echo "$out: exists already; give --force to replace it" >&2
  exit 1
fi

values_text=$(read_true_parameters "$example/true_parameters.txt")
mapfile -t values <<<"$values_text"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$example/FEM" "$scratch/FEM"
# The first monitored node: the line after "Count Nodes" holds the count, then the nodes.
monitor_node=$(awk 'found { print $2; exit } /^Count[[:space:]]+Nodes/ { found = 1 }' "$example/FEM/triax.INP")
set_material_line "$scratch/FEM/triax.INP" "${values[@]}"
(cd "$scratch/FEM" && "$bin/kestrin" "$scratch/FEM/triax" K0 >kestrin.log 2>&1) || {
  echo "kestrin failed on $example with its true parameters; its output:" >&2
  tail -20 "$scratch/FEM/kestrin.log" >&2
  exit 1
}
"$bin/korvo" --make-exp "$scratch/FEM/triax.triax.txt" "$height_mm" "$radius_mm" "$scratch/measured.exp.txt" \
  --noise "$noise" --seed "$seed" --monitor "$scratch/FEM/triax.$monitor_node.TXT"
mv "$scratch/measured.exp.txt" "$out"
echo "$out: $(($(wc -l <"$out") - 2)) rows (noise $noise, seed $seed)"
