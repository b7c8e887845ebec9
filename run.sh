#!/usr/bin/env bash
# Sets everything up, builds, and runs an identification on a bundled example.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'EOF'
usage: ./run.sh [drained | undrained | series]
       ./run.sh --help

Installs what the build needs (scripts/setup.sh), builds korvo, dorn and kestrin
into build/, and identifies the soil parameters of a bundled example from its
synthetic triaxial test:

  drained     (default) examples/drained: drained compression of a dense sand,
              total-stress analysis (deviator and stress ratio are fitted)
  undrained   examples/undrained: the same specimen with pore-fluid stiffness,
              effective-stress analysis (deviator, pore pressure and effective
              stress ratio are fitted)
  series      examples/series: three drained tests of one material at 50,
              100 and 200 kPa confining stress, identified jointly, with the
              table of how well each parameter is determined (a few minutes)

The example is copied to a fresh folder work/<example>-<date>-<time>/ (the
repository's example is never changed). There korvo runs the identification
(korvo --batch ... --seed 1, so every run finds the same result), and when it
is done runs the engine's best candidate once more (korvo --batch ... --best):
this script prints its parameters beside the true ones the synthetic curves
were made from, how closely it reproduces the measured deviator (and, for
the undrained test, pore pressure) and how well the data determine each
parameter, and names the best-fit table, the chart picture fit.png and the
report report.html. korvo's output is kept in the work folder (korvo.log,
korvo-best.log).
EOF
}

example=drained
case "${1:-}" in
  "" | drained) ;;
  undrained) example=undrained ;;
  series) example=series ;;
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
if [ "$example" = series ]; then
  source scripts/run_series.sh
  exit 0
fi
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
# everything else up to its parameter list (the engine's best candidate is
# run again below, and its parameters are printed beside the true ones; its
# identifiability table is shown at the end).
started=$(date +%s)
set +e
"$bin/korvo" --batch --exp "$work/triax_synthetic.exp.txt" --fem "$work/FEM/triax.INP" \
  --ga "$work/GA/triax.GA" "${analysis[@]}" --seed 1 2>&1 |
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

# The engine's best candidate, run once more: its parameters, the best-fit
# table (measured and simulated values at every paired strain), the chart and
# the report with the identifiability analysis around that candidate.
if ! "$bin/korvo" --batch --exp "$work/triax_synthetic.exp.txt" --fem "$work/FEM/triax.INP" \
  --ga "$work/GA/triax.GA" "${analysis[@]}" --best --plot "$work/fit.png" --report "$work/report.html" \
  >"$work/korvo-best.log" 2>&1; then
  echo "korvo could not run the best candidate; its output is in $work/korvo-best.log" >&2
  exit 1
fi
mapfile -t identified < <(awk '/^Best objective:/ { found = 1; next } found && n < 18 { print $NF; ++n }' "$work/korvo-best.log")
if [ ${#identified[@]} -ne 18 ]; then
  echo "korvo printed no parameter list for the best candidate; see $work/korvo-best.log" >&2
  exit 1
fi
truth_text=$(read_true_parameters "$source_dir/true_parameters.txt")
mapfile -t truth <<<"$truth_text"
objective=$(awk '/^Best objective:/ { print $3 }' "$work/korvo-best.log")

echo
echo "Identified in ${elapsed} s, best objective $objective (larger is better)."
echo
printf '  %-9s %11s %11s %10s   %s\n' parameter identified true deviation "search range (GA/triax.GA)"
for i in "${!example_parameter_names[@]}"; do
  name=${example_parameter_names[$i]}
  range=$(awk -v name="$name" '
    { sub(/\r$/, "") }
    $1 == name "_min" { low = $2 } $1 == name "_max" { high = $2 }
    END { if (low == high) print "fixed"; else print low " .. " high }' "$work/GA/triax.GA")
  deviation=$(awk -v found="${identified[$i]}" -v truth="${truth[$i]}" -v range="$range" 'BEGIN {
    if (range == "fixed") print ""
    else if (truth == 0) printf "%+.3f\n", found - truth
    else printf "%+.1f %%\n", 100 * (found - truth) / truth }')
  printf '  %-9s %11s %11s %10s   %s\n' "$name" "${identified[$i]}" "${truth[$i]}" "$deviation" "$range"
done

table=$work/triax_synthetic.exp.txt.best.txt
if deviator=$(best_fit_rms "$table" 2 3) &&
  { [ "$example" != undrained ] || pore_pressure=$(best_fit_rms "$table" 6 7); }; then
  read -r rms peak percent <<<"$deviator"
  echo
  echo "The best candidate against the measured curves, at every measured strain:"
  echo "  deviator:      RMS difference $rms kPa = $percent % of the measured peak $peak kPa"
  if [ "$example" = undrained ]; then
    read -r rms peak percent <<<"$pore_pressure"
    echo "  pore pressure: RMS difference $rms kPa = $percent % of the largest measured |u|, $peak kPa"
  fi
fi
echo
echo "How well the data determine each free parameter (korvo's identifiability analysis):"
awk '/^How well the data/ { found = 1; next } found && /^Identifiability table:/ { exit } found { print }' \
  "$work/korvo.log"
echo
echo "Best-fit table: $table (and as CSV: ${table%.txt}.csv)"
echo "Chart of the measured curves and those of the best candidate: $work/fit.png"
echo "Report (tests, figures, identified values with their uncertainty): $work/report.html"
echo "All files of the run: $work"
