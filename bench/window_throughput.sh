#!/bin/sh
# Time of an identification in the workbench window against `korvo --batch`
# for the same run: the drained example, the same seed, the same number of
# candidates side by side (default: the cores), to the end: both run the
# same identification, the search, the polish and the identifiability
# analysis after it (their candidates per second count the search's
# candidates over the whole time).
#
# Every run starts the solver through a stand-in FEM/kestrin that notes each
# start and then runs the real program, so all pay the same small extra. The
# batch run and the workbench send their candidates to solver servers (one
# start per server); the candidates are counted from the batch run's progress
# lines, and with the same seed both reach the same best objective. The window
# runs offscreen and ends itself when the identification ends
# (--quit-when-done).
#
# The classic form (one candidate at a time, polling) is timed too, from its
# start until it has scored as many candidates as the batch run, as before.
#
# usage: bench/window_throughput.sh [build-dir] [generations] [jobs]   (defaults: build, 10, nproc)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
generations=${2:-10}
jobs=${3:-$(nproc)}
bin=$build/bin
for program in korvo dorn kestrin; do
    [ -x "$bin/$program" ] || { echo "no $program program in $bin" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_folder() { # folder generations
    cp -r "$root/examples/drained" "$1"
    sed -i "s/^GenMax .*/GenMax    $2/" "$1/GA/triax.GA"
    cat > "$1/FEM/kestrin" <<STANDIN
#!/bin/sh
echo started >> "$1/solver_starts.txt"
exec "$bin/kestrin" "\$@"
STANDIN
    chmod +x "$1/FEM/kestrin"
    : > "$1/solver_starts.txt"
}
starts() { wc -l < "$1/solver_starts.txt"; }
now() { date +%s.%N; }
open_args() { echo "$1/triax_synthetic.exp.txt $1/FEM/triax.INP $1/GA/triax.GA"; }

make_folder "$work/batch" "$generations"
t0=$(now)
"$bin/korvo" --batch --exp "$work/batch/triax_synthetic.exp.txt" --fem "$work/batch/FEM/triax.INP" \
    --ga "$work/batch/GA/triax.GA" --seed 1 --jobs "$jobs" \
    > "$work/batch.out" 2> "$work/batch.err" || { cat "$work/batch.err" >&2; exit 1; }
batch_seconds=$(echo "$t0 $(now)" | awk '{ print $2 - $1 }')
candidates=$(grep -c '^generation [0-9]*/[0-9]* candidate ' "$work/batch.out")
batch_best=$(sed -n 's/^Best objective: //p' "$work/batch.out")

make_folder "$work/workbench" "$generations"
t0=$(now)
# shellcheck disable=SC2046
QT_QPA_PLATFORM=offscreen "$bin/korvo" --open $(open_args "$work/workbench") --start --seed 1 --jobs "$jobs" \
    --quit-when-done > "$work/workbench.out" 2>&1 ||
    { cat "$work/workbench.out" >&2; exit 1; }
workbench_seconds=$(echo "$t0 $(now)" | awk '{ print $2 - $1 }')
workbench_best=$(tail -n 1 "$work/workbench/GA/triax.best.txt" 2> /dev/null | awk '{ print $2 }')

# The classic form: one candidate at a time, ended once it has scored as many
# candidates as the batch run (it then starts one run more).
make_folder "$work/classic" $((generations + 1))
t0=$(now)
# shellcheck disable=SC2046
QT_QPA_PLATFORM=offscreen "$bin/korvo" --classic --open $(open_args "$work/classic") --start \
    --screenshot "$work/classic.png" "$(echo "$batch_seconds" | awk '{ print 20 * $1 + 20 }')" \
    > "$work/classic.out" 2>&1 &
classic=$!
while [ "$(starts "$work/classic")" -le "$candidates" ] && kill -0 "$classic" 2> /dev/null; do sleep 0.01; done
classic_seconds=$(echo "$t0 $(now)" | awk '{ print $2 - $1 }')
kill "$classic" 2> /dev/null || true
wait "$classic" 2> /dev/null || true

echo "drained example, $generations generations, seed 1, $jobs side by side: $candidates candidates"
echo "cores: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "best objective: batch $batch_best, workbench (engine's best file) $workbench_best"
awk -v n="$candidates" -v b="$batch_seconds" -v w="$workbench_seconds" -v c="$classic_seconds" -v j="$jobs" 'BEGIN {
    printf "%-32s %8.2f s  %7.2f candidates/s\n", "korvo --batch --jobs " j, b, n / b
    printf "%-32s %8.2f s  %7.2f candidates/s\n", "workbench --jobs " j, w, n / w
    printf "%-32s %8.2f s  %7.2f candidates/s\n", "classic form (one at a time)", c, n / c
    printf "workbench time / batch time    %8.3f  (target at most 1.2)\n", w / b
}'
