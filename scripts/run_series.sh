# shellcheck shell=bash
# The series example of run.sh (sourced by it, after the build): three drained
# tests of one material at confining stresses of 50, 100 and 200 kPa,
# identified jointly; then the best candidate is run once more for every test
# (best-fit tables, pictures, identifiability table), and the test at 100 kPa
# alone is analysed around the same candidate to show what one test cannot
# tell apart. Needs $bin (the built programs) and the functions of
# scripts/example_lib.sh.

series_source=examples/series
mkdir -p work
work=work/series-$(date +%Y%m%d-%H%M%S)
suffix=1
while [ -e "$work" ]; do
  suffix=$((suffix + 1))
  work=work/series-$(date +%Y%m%d-%H%M%S)-$suffix
done
mkdir "$work"
cp -r "$series_source/." "$work/"
work=$(cd "$work" && pwd)

tests=(s50 s100 s200)
pairs=()
for test in "${tests[@]}"; do
  pairs+=(--exp "$work/${test}_synthetic.exp.txt" --fem "$work/FEM/$test.INP")
done

echo
echo "Joint identification of three drained tests (synthetic, confining stress 50, 100, 200 kPa) in $work"
echo

started=$(date +%s)
set +e
"$bin/korvo" --batch "${pairs[@]}" --ga "$work/GA/series.GA" --seed 1 --no-identifiability 2>&1 |
  tee "$work/korvo.log" |
  awk '
    /^generation [0-9]+\/[0-9]+ candidate / {
      split($2, g, "/"); split($4, c, "/")
      if (c[1] == c[2])
        printf "  generation %3d of %d: %2d candidates x 3 tests, best objective so far %s  (%s s)\n",
               g[1], g[2], c[2], $8, $10
      fflush() # shown as it comes, also when the output goes to a file
      next
    }
    /^generation / { next }
    /^QStandardPaths:/ { next }
    /^Best objective:/ { quiet = 1 }
    !quiet { print; fflush() }'
status=${PIPESTATUS[0]}
set -e
elapsed=$(($(date +%s) - started))
if [ "$status" -ne 0 ]; then
  echo "korvo ended with exit code $status; its whole output is in $work/korvo.log" >&2
  exit "$status"
fi

if ! "$bin/korvo" --batch "${pairs[@]}" --ga "$work/GA/series.GA" --best --plot "$work/fit.png" \
  --report "$work/report.html" >"$work/korvo-best.log" 2>&1; then
  echo "korvo could not run the best candidate; its output is in $work/korvo-best.log" >&2
  exit 1
fi
mapfile -t identified < <(awk '/^Best objective:/ { found = 1; next } found && n < 18 { print $NF; ++n }' "$work/korvo-best.log")
truth_text=$(read_true_parameters "$series_source/true_parameters.txt")
mapfile -t truth <<<"$truth_text"
objective=$(awk '/^Best objective:/ { print $3 }' "$work/korvo-best.log")

echo
echo "Identified in ${elapsed} s, best objective $objective (larger is better)."
echo
printf '  %-9s %11s %11s %12s   %s\n' parameter identified true deviation "search range (GA/series.GA)"
for i in "${!example_parameter_names[@]}"; do
  name=${example_parameter_names[$i]}
  range=$(awk -v name="$name" '
    { sub(/\r$/, "") }
    $1 == name "_min" { low = $2 } $1 == name "_max" { high = $2 }
    END { if (low == high) print "fixed"; else print low " .. " high }' "$work/GA/series.GA")
  [ "$range" != fixed ] || continue
  deviation=$(awk -v found="${identified[$i]}" -v truth="${truth[$i]}" -v name="$name" 'BEGIN {
    if (name ~ /^(phi|psi)/) printf "%+.2f deg\n", found - truth
    else if (truth == 0) printf "%+.3f\n", found - truth
    else printf "%+.1f %%\n", 100 * (found - truth) / truth }')
  printf '  %-9s %11s %11s %12s   %s\n' "$name" "${identified[$i]}" "${truth[$i]}" "$deviation" "$range"
done
echo
echo "Fit of each test (the deviator at every measured strain):"
for test in "${tests[@]}"; do
  table=$work/${test}_synthetic.exp.txt.best.txt
  if deviator=$(best_fit_rms "$table" 2 3); then
    read -r rms peak percent <<<"$deviator"
    printf '  %-5s RMS difference %7s kPa = %6s %% of the measured peak %s kPa\n' "$test" "$rms" "$percent" "$peak"
  fi
done
echo
echo "How well the three tests together determine each parameter:"
awk '/^How well the data/ { found = 1 } found && /^Identifiability table:/ { exit } found { print }' "$work/korvo-best.log"

# The test at 100 kPa alone, around the same candidate: one test is one point
# of the failure envelope, so cohesion and friction trade off.
single=$work/single-s100
mkdir -p "$single/FEM" "$single/GA"
cp "$work/s100_synthetic.exp.txt" "$single/"
cp "$series_source/FEM/s100."* "$single/FEM/"
cp "$work/GA/series.GA" "$work/GA/series.best.txt" "$single/GA/"
if ! "$bin/korvo" --batch --exp "$single/s100_synthetic.exp.txt" --fem "$single/FEM/s100.INP" \
  --ga "$single/GA/series.GA" --best >"$work/korvo-single.log" 2>&1; then
  echo "korvo could not analyse the single test; its output is in $work/korvo-single.log" >&2
  exit 1
fi
echo
echo "The test at 100 kPa alone, around the same candidate:"
awk '/^How well the data/ { found = 1; next } found && /^Identifiability table:/ { exit } found { print }' "$work/korvo-single.log"
echo
echo "Best-fit tables: $work/<test>_synthetic.exp.txt.best.txt; pictures: $work/fit.<test>.png"
echo "Identifiability tables: $work/s50_synthetic.exp.txt.identifiability.txt (joint),"
echo "  $single/s100_synthetic.exp.txt.identifiability.txt (the test at 100 kPa alone)"
echo "Report (tests, figures, envelope, identified values with their uncertainty): $work/report.html"
echo "All files of the run: $work"
