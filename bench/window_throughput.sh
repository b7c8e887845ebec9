#!/bin/sh
# Candidates per second of the window's loop (one candidate at a time, the
# default polling intervals) against `korvo --batch --jobs 1`, on the drained
# example with a fixed seed for the batch run.
#
# Both runs start the solver through a stand-in FEM/kestrin that notes each
# start and then runs the real program, so both pay the same small extra.
# The batch run goes to the end; the window (offscreen) is timed from its
# start until it has started as many solver runs plus one, i.e. until it has
# scored as many candidates, and is then ended. The window's engine draws its
# own seed; the number of candidates per generation is the same.
#
# usage: bench/window_throughput.sh [build-dir] [generations]   (defaults: build, 3)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
generations=${2:-3}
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

make_folder "$work/batch" "$generations"
t0=$(now)
"$bin/korvo" --batch --exp "$work/batch/triax_synthetic.exp.txt" --fem "$work/batch/FEM/triax.INP" \
    --ga "$work/batch/GA/triax.GA" --seed 1 --jobs 1 > "$work/batch.out" 2> "$work/batch.err" ||
    { cat "$work/batch.err" >&2; exit 1; }
batch_seconds=$(echo "$t0 $(now)" | awk '{ print $2 - $1 }')
candidates=$(starts "$work/batch")

# The window stops by itself after a generous time; it is ended as soon as
# it has scored as many candidates as the batch run did, which is when it
# starts the first run of one generation more (so it pays one engine run
# more than the batch run).
make_folder "$work/window" $((generations + 1))
t0=$(now)
QT_QPA_PLATFORM=offscreen "$bin/korvo" --open "$work/window/triax_synthetic.exp.txt" \
    "$work/window/FEM/triax.INP" "$work/window/GA/triax.GA" --start \
    --screenshot "$work/window.png" "$(echo "$batch_seconds" | awk '{ print 10 * $1 + 10 }')" \
    > "$work/window.out" 2>&1 &
window=$!
while [ "$(starts "$work/window")" -le "$candidates" ] && kill -0 "$window" 2> /dev/null; do sleep 0.01; done
window_seconds=$(echo "$t0 $(now)" | awk '{ print $2 - $1 }')
window_candidates=$(starts "$work/window")
kill "$window" 2> /dev/null || true
wait "$window" 2> /dev/null || true
[ "$window_candidates" -gt "$candidates" ] ||
    { echo "the window ended after $window_candidates solver starts" >&2; cat "$work/window.out" >&2; exit 1; }

echo "drained example, $generations generations: $candidates solver runs"
echo "cores: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v n="$candidates" -v b="$batch_seconds" -v w="$window_seconds" 'BEGIN {
    printf "%-28s %8.2f s  %7.2f candidates/s\n", "korvo --batch --jobs 1", b, n / b
    printf "%-28s %8.2f s  %7.2f candidates/s\n", "window (one at a time)", w, n / w
    printf "window rate / jobs 1 rate  %8.3f  (target at least 0.5)\n", b / w
}'
