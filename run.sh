#!/usr/bin/env bash
# Sets everything up, builds, and runs an identification on a bundled example.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'EOF'
usage: ./run.sh [drained | undrained]
       ./run.sh --help

Installs what the build needs (scripts/setup.sh), builds korvo, dorn and kestrin
into build/, and identifies the soil parameters of a bundled example from its
synthetic triaxial test:

  drained     (default) examples/drained: drained compression of a dense sand,
              total-stress analysis (deviator and stress ratio are fitted)
  undrained   examples/undrained: the same specimen with pore-fluid stiffness,
              effective-stress analysis (deviator, pore pressure and effective
              stress ratio are fitted)

The example is copied to a fresh folder work/<example>-<date>-<time>/ (the
repository's example is never changed). There korvo runs the identification
(korvo --batch ... --seed 1, so every run finds the same result), and when it
is done this script prints the identified parameters beside the true ones the
synthetic curves were made from, measures how well the identified parameters
reproduce the measured deviator curve, and names the chart picture fit.png.
The full korvo output is kept in the work folder as korvo.log.
EOF
}

example=drained
case "${1:-}" in
  "" | drained) ;;
  undrained) example=undrained ;;
  -h | --help)
    usage
    exit 0
    ;;
  *)
    usage >&2
    exit 2
    ;;
esac
[ $# -le 1 ] || {
  usage >&2
  exit 2
}

./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target korvo dorn kestrin

source scripts/example_lib.sh
bin=$PWD/build/bin
source_dir=examples/$example
analysis=()
analysis_name="total-stress analysis"
if [ "$example" = undrained ]; then
  analysis=(--effective)
  analysis_name="effective-stress analysis"
fi

# A fresh work folder; a second run within the same second gets a suffix.
mkdir -p work
work=work/$example-$(date +%Y%m%d-%H%M%S)
suffix=1
while [ -e "$work" ]; do
  suffix=$((suffix + 1))
  work=work/$example-$(date +%Y%m%d-%H%M%S)-$suffix
done
mkdir "$work"
cp -r "$source_dir/." "$work/"
work=$(cd "$work" && pwd)

echo
echo "Identification on the $example example ($analysis_name) in $work"
echo "  measured test: triax_synthetic.exp.txt (synthetic, see README.md there)"
echo

# korvo reports every candidate; show one line per generation, pass on
# everything else up to its parameter list (printed below beside the truth).
started=$(date +%s)
set +e
"$bin/korvo" --batch --exp "$work/triax_synthetic.exp.txt" --fem "$work/FEM/triax.INP" \
  --ga "$work/GA/triax.GA" "${analysis[@]}" --seed 1 --plot "$work/fit.png" 2>&1 |
  tee "$work/korvo.log" |
  awk '
    function report() { if (line != "") { print line; fflush() } line = "" }
    /^generation [0-9]+\/[0-9]+ candidate / {
      split($2, g, "/"); split($4, c, "/")
      line = sprintf("  generation %3d of %d: %2d candidates, best objective so far %s  (%s s)",
                     g[1], g[2], c[2], $8, $10)
      if (c[1] == c[2]) report()
      next
    }
    /^QStandardPaths:/ { next }
    /^Best objective:/ { report(); quiet = 1 }
    !quiet { report(); print; fflush() }
    END { report() }'
status=${PIPESTATUS[0]}
set -e
elapsed=$(($(date +%s) - started))
if [ "$status" -ne 0 ]; then
  echo "korvo ended with exit code $status; its whole output is in $work/korvo.log" >&2
  exit "$status"
fi

mapfile -t identified < <(awk '/^Best objective:/ { found = 1; next } found && NF { print $NF }' "$work/korvo.log")
if [ ${#identified[@]} -ne 18 ]; then
  echo "korvo printed no parameter list; its whole output is in $work/korvo.log" >&2
  exit 1
fi
mapfile -t truth < <(read_true_parameters "$source_dir/true_parameters.txt")
objective=$(awk '/^Best objective:/ { print $3 }' "$work/korvo.log")

echo
echo "Identified in ${elapsed} s, best objective $objective (larger is better)."
echo
printf '  %-9s %11s %11s %10s   %s\n' parameter identified true deviation "search range (GA/triax.GA)"
for i in "${!example_parameter_names[@]}"; do
  name=${example_parameter_names[$i]}
  range=$(awk -v name="$name" '
    $1 == name "_min" { low = $2 } $1 == name "_max" { high = $2 }
    END { if (low == high) print "fixed"; else print low " .. " high }' "$work/GA/triax.GA")
  deviation=$(awk -v found="${identified[$i]}" -v truth="${truth[$i]}" -v range="$range" 'BEGIN {
    if (range == "fixed") print ""
    else if (truth == 0) printf "%+.3f\n", found - truth
    else printf "%+.1f %%\n", 100 * (found - truth) / truth }')
  printf '  %-9s %11s %11s %10s   %s\n' "$name" "${identified[$i]}" "${truth[$i]}" "$deviation" "$range"
done

# How well the identified material reproduces the measured curves: one more
# solver run with exactly the printed values, compared point by point the way
# the objective pairs them (by axial strain).
check=$work/identified
mkdir -p "$check"
cp -r "$source_dir/FEM" "$check/FEM"
set_material_line "$check/FEM/triax.INP" "${identified[@]}"
fit() { # fit COLUMN: "RMS PEAK PERCENT" of the identified material against the measurement
  curve_fit "$work/triax_synthetic.exp.txt" "$check/identified.exp.txt" "$1"
}
if (cd "$check/FEM" && "$bin/kestrin" "$check/FEM/triax" K0 >kestrin.log 2>&1) &&
  "$bin/korvo" --make-exp "$check/FEM/triax.triax.txt" 76 19 "$check/identified.exp.txt" &&
  deviator=$(fit 15) && { [ "$example" != undrained ] || pore_pressure=$(fit 3); }; then
  read -r rms peak percent <<<"$deviator"
  echo
  echo "The identified material, run once more and compared at every measured strain:"
  echo "  deviator:      RMS difference $rms kPa = $percent % of the measured peak $peak kPa"
  if [ "$example" = undrained ]; then
    read -r rms peak percent <<<"$pore_pressure"
    echo "  pore pressure: RMS difference $rms kPa = $percent % of the largest measured |u|, $peak kPa"
  fi
else
  echo "The check run of the identified material failed; see $check/FEM/kestrin.log" >&2
fi
echo
echo "Chart of the measured and the last simulated curves: $work/fit.png"
echo "All files of the run: $work"
