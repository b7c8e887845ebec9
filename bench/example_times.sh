#!/usr/bin/env bash
# Wall time of an identification of each bundled example, as ./run.sh runs it
# (korvo --batch ... --seed 1: the genetic search, the polish and the
# identifiability analysis), with a given number of jobs, several times, on
# fresh copies; and the best objective, which the seed makes the same in
# every repetition. The figures the README and the user guide quote.
#   bench/example_times.sh [BUILD_DIR] [JOBS] [REPEATS]    (defaults: build, 2, 3)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-$here/build}
jobs=${2:-2}
repeats=${3:-3}
korvo=$build/bin/korvo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), korvo $(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo '?')," \
  "--jobs $jobs, $(nproc) cores visible, load $(cut -d' ' -f1 /proc/loadavg)"
printf '%-10s %8s %s\n' example objective "wall s (each repetition)"
for example in drained undrained series; do
  times=()
  objective=
  for ((r = 1; r <= repeats; ++r)); do
    folder=$work/$example-$r
    cp -r "$here/examples/$example" "$folder"
    args=()
    case $example in
    drained) args=(--exp "$folder/triax_synthetic.exp.txt" --fem "$folder/FEM/triax.INP" --ga "$folder/GA/triax.GA") ;;
    undrained) args=(--exp "$folder/triax_synthetic.exp.txt" --fem "$folder/FEM/triax.INP" --ga "$folder/GA/triax.GA"
      --effective) ;;
    series)
      for t in s50 s100 s200; do args+=(--exp "$folder/${t}_synthetic.exp.txt" --fem "$folder/FEM/$t.INP"); done
      args+=(--ga "$folder/GA/series.GA") ;;
    esac
    started=$(date +%s.%N)
    "$korvo" --batch "${args[@]}" --seed 1 --jobs "$jobs" >"$folder.log" 2>&1
    ended=$(date +%s.%N)
    times+=("$(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.2f", b - a }')")
    objective=$(awk '/^Best objective:/ { print $3 }' "$folder.log" | tail -1)
  done
  printf '%-10s %8s %s\n' "$example" "$objective" "${times[*]}"
done
