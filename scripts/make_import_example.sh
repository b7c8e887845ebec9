#!/usr/bin/env bash
# Regenerates the synthetic laboratory table of examples/import:
#   scripts/make_import_example.sh [--force]
# A drained triaxial test on a specimen 100 mm high and 25 mm in radius at an
# effective cell pressure of 150 kPa with a back pressure of 300 kPa, sheared
# to 12 % axial strain. The specimen is set up by korvo --new-test, the solver
# runs it with the material of examples/import/true_parameters.txt, korvo
# --make-exp turns the run into a measured file with 1 % seeded noise (on the
# stresses and on the volumetric strain), and awk writes that as a laboratory
# would: tab-separated, headings and a units line, total stresses and pore
# pressure including the back pressure. An existing table is kept unless
# --force is given. Uses the programs in build/bin/ (or TRIAX_BIN).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/example_lib.sh

height_mm=100
radius_mm=25
cell_kpa=150
back_kpa=300
final_strain=12
noise=0.01
seed=11
out=examples/import/lab_drained_synthetic.txt

[ $# -eq 0 ] || [ "$1" = --force ] || { echo "usage: $0 [--force]" >&2; exit 2; }
if [ -e "$out" ] && [ "${1:-}" != --force ]; then
  echo "$out: exists already; give --force to replace it" >&2
  exit 1
fi
bin=${TRIAX_BIN:-build/bin}
for program in kestrin korvo; do
  [ -x "$bin/$program" ] || { echo "$bin/$program: not built (run ./run.sh or ./test.sh first)" >&2; exit 1; }
done
bin=$(cd "$bin" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Two rows are enough for --new-test: the confining stress of the first, the
# strain of the last.
{
  echo "h=$height_mm r=$radius_mm"
  echo "c1 c2 u ev e1 c6 c7 c8 c9 (s1+s3)/2 (s1-s3)/2 (s1+s3)/2-u s1/s3 s1'/s3' s1-s3"
  echo "0 0 0 0 0 0 0 0 0 $cell_kpa 0 $cell_kpa 1 1 0"
  echo "0 0 0 0 $final_strain 0 0 0 0 $cell_kpa 0 $cell_kpa 1 1 0"
} >"$scratch/specimen.exp.txt"
"$bin/korvo" --new-test "$scratch/run" "$scratch/specimen.exp.txt" >/dev/null
values_text=$(read_true_parameters examples/import/true_parameters.txt)
mapfile -t values <<<"$values_text"
set_material_line "$scratch/run/FEM/specimen.INP" "${values[@]}"
(cd "$scratch/run/FEM" && "$bin/kestrin" "$scratch/run/FEM/specimen" K0 >kestrin.log 2>&1) || {
  echo "kestrin failed with the true parameters; its output:" >&2
  tail -20 "$scratch/run/FEM/kestrin.log" >&2
  exit 1
}
"$bin/korvo" --make-exp "$scratch/run/FEM/specimen.triax.txt" "$height_mm" "$radius_mm" "$scratch/measured.exp.txt" \
  --noise "$noise" --seed "$seed" --monitor "$scratch/run/FEM/specimen.2.TXT"

# Measured columns: 3 u, 4 ev, 5 e1, 10 (s1+s3)/2, 11 (s1-s3)/2 (the rows are
# drained, u is 0). The laboratory writes the cell pressure and the pore
# pressure with the back pressure, and the axial load on the initial area.
awk -v back="$back_kpa" -v radius="$radius_mm" '
  BEGIN {
    OFS = "\t"
    print "Time", "Axial strain", "Volumetric strain", "Deviator stress", "Cell pressure", "Pore pressure", "Axial load"
    print "[min]", "[%]", "[%]", "[kPa]", "[kPa]", "[kPa]", "[kN]"
    area = 3.14159265358979 * (radius / 1000) ^ 2
  }
  NR > 2 {
    q = 2 * $11; s3 = $10 - $11
    printf "%.1f\t%.4f\t%.4f\t%.2f\t%.2f\t%.2f\t%.5f\n", (NR - 3) * 1.2, $5, $4, q, s3 + back, $3 + back, q * area
  }' "$scratch/measured.exp.txt" >"$out"
echo "$out: $(($(wc -l <"$out") - 2)) rows (noise $noise, seed $seed)"
