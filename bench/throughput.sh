#!/bin/sh
# Throughput of a whole identification on the drained example: candidates per
# second of `korvo --batch` with one job and with two, against the limit set
# by the programs themselves (the same engine and solver runs back to back,
# with nothing in between). The coordinator starts every candidate's solver
# run lean (kestrin --lean); the back-to-back runs are made lean too, and once
# more with full output (plain `kestrin NAME K0`, as the runs were before the
# lean option), the reference of the lean loop's gain.
#
# 1. A recording run (not timed): korvo --jobs 1 --no-serve with stand-ins for GA/dorn
#    and FEM/kestrin that keep a copy of every engine state and trial input
#    and then run the real programs. The identification is deterministic for
#    a fixed seed, so the timed runs make exactly these runs.
# 2. Back to back: every recorded engine run and solver run, in order, each
#    in a folder prepared beforehand; lean solver runs, then full ones.
# 3. korvo --batch --jobs 1 and --jobs 2 on fresh copies of the example.
# 4. Served: the recorded identification replayed by bench/serve_replay with
#    solver servers (kestrin BASE K0 --serve, one per job, started once):
#    the engine runs in their recorded order, and between two of them that
#    generation's candidates sent to 1 or 2 servers side by side, each
#    answer read into a state by korvo's own readers: the servers' own
#    limit, with no loop to pay for, as the back-to-back runs have none.
# 5. korvo --batch --jobs 1 and 2 as it runs by default, its candidates sent
#    to solver servers; the lean runs of 3. are made with --no-serve. The
#    lines "served jobs 1 rate / lean jobs 1 rate" and "served jobs 2 rate /
#    served jobs 1 rate" compare these whole identifications.
# Each timing is the best of REPEAT runs (wall clock, /usr/bin/time).
#
# usage: bench/throughput.sh [build-dir] [generations] [repeat] [seed]
#        (defaults: build, 3, 1, 1)
# FULL_KESTRIN=<program> makes the full-output runs with another solver (one
# built from an earlier commit, say); the build's own by default.
# The machine may be shared: the load average is printed with the figures.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
generations=${2:-3}
repeat=${3:-1}
seed=${4:-1}
bin=$build/bin
full_kestrin=${FULL_KESTRIN:-$bin/kestrin}
for program in korvo dorn kestrin serve_replay; do
    [ -x "$bin/$program" ] || { echo "no $program program in $bin" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package time)" >&2; exit 1; }

example=$root/examples/drained
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A working folder: the example with the chosen number of generations and a
# measured test (the example's own, or one made from the solver's answer for
# the example's material line).
make_folder() {
    cp -r "$example" "$1"
    sed -i "s/^GenMax .*/GenMax    $generations/" "$1/GA/triax.GA"
    if ! ls "$1"/*.exp.txt > /dev/null 2>&1; then
        (cd "$1/FEM" && "$bin/kestrin" "$1/FEM/triax" K0 > /dev/null)
        "$bin/korvo" --make-exp "$1/FEM/triax.triax.txt" 76 19 "$1/measured.exp.txt" --noise 0.01 --seed 7 \
            > /dev/null
        (cd "$1/FEM" && rm -f triax.[0-9]* triax.*.TXT triax.triax.txt triax.CTR triax.matlab.txt \
            triax.post.res BMPctrl.txt)
    fi
}
seconds() { # label command...: wall seconds of the command; all times kept in times.txt
    label=$1
    shift
    /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$@" || { echo "failed: $*" >&2; exit 1; }
    echo "$label $(cat "$work/time.txt")" >> "$work/times.txt"
    cut -d' ' -f1 "$work/time.txt"
}
least() { # a b: the smaller, or a when b is empty
    echo "$1 ${2:-$1}" | awk '{ print ($1 < $2) ? $1 : $2 }'
}
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# An identification in a folder with a number of jobs; its output goes beside it.
cat > "$work/identify.sh" <<EOF
#!/bin/sh
"$bin/korvo" --batch --exp "\$(ls "\$1"/*.exp.txt | head -n 1)" --fem "\$1/FEM/triax.INP" \\
    --ga "\$1/GA/triax.GA" --seed $seed --jobs "\$2" \$3 > "\$1.out" 2> "\$1.err" || { cat "\$1.err" >&2; exit 1; }
EOF

# 1. Recording run.
rec=$work/record
mkdir -p "$rec/engine" "$rec/solver"
make_folder "$work/recording"
cat > "$work/recording/GA/dorn" <<EOF
#!/bin/sh
n=\$(ls "$rec/engine" | wc -l)
d="$rec/engine/\$((n + 1))"
echo "E \$((n + 1))" >> "$work/sequence.txt"
mkdir "\$d"
cp "\$1".GA "\$d/"
[ ! -f "\$1".DORN ] || cp "\$1".DORN "\$d/"
[ ! -f "\$1".DAT ] || cp "\$1".DAT "\$d/"
echo "\$2" > "\$d/mode"
exec "$bin/dorn" "\$@"
EOF
cat > "$work/recording/FEM/kestrin" <<EOF
#!/bin/sh
n=\$(ls "$rec/solver" | wc -l)
d="$rec/solver/\$((n + 1))"
echo "S \$((n + 1))" >> "$work/sequence.txt"
mkdir "\$d"
cp "\$1".INP "\$d/triax.INP"
exec "$bin/kestrin" "\$@"
EOF
chmod +x "$work/recording/GA/dorn" "$work/recording/FEM/kestrin"
sh "$work/identify.sh" "$work/recording" 1 --no-serve
engine_runs=$(ls "$rec/engine" | wc -l)
candidates=$(ls "$rec/solver" | wc -l)
for d in "$rec"/solver/*; do
    for suffix in MSH.INP BMP LOAD.INP DISP.INP; do ln "$work/recording/FEM/triax.$suffix" "$d/"; done
done


# 2. The same runs back to back, each repeat on a fresh copy of the records
#    (the engine rewrites its state, the solver appends to its monitor files).
cat > "$work/replay.sh" <<EOF
#!/bin/sh
set -e
for n in \$(seq 1 $engine_runs); do
    d="$work/replay/engine/\$n"
    cd "\$d" && "$bin/dorn" "\$d/triax" \$(cat "\$d/mode") --seed $seed > /dev/null
done
for n in \$(seq 1 $candidates); do
    d="$work/replay/solver/\$n"
    cd "\$d" && "\$KESTRIN" "\$d/triax" K0 \$LEAN > /dev/null
done
EOF

# 2b. The same runs with the solver runs split between two streams side by
#     side (odd and even runs): what this machine gives for two solvers at
#     once, with no coordinator at all - the ceiling of --jobs 2 here.
cat > "$work/replay2.sh" <<EOF
#!/bin/sh
set -e
for n in \$(seq 1 $engine_runs); do
    d="$work/replay/engine/\$n"
    cd "\$d" && "$bin/dorn" "\$d/triax" \$(cat "\$d/mode") --seed $seed > /dev/null
done
stream() {
    for n in \$(seq \$1 2 $candidates); do
        d="$work/replay/solver/\$n"
        cd "\$d" && "$bin/kestrin" "\$d/triax" K0 --lean > /dev/null
    done
}
stream 1 &
stream 2
wait
EOF

# 4. The served replay's plan: the engine runs and the candidates' trial
#    inputs in the recorded order; the servers read the example's template.
mkdir -p "$work/served_fem"
cp "$example"/FEM/triax.* "$work/served_fem/"
while read -r kind n; do
    if [ "$kind" = E ]; then
        d="$work/replay/engine/$n"
        echo "E cd '$d' && '$bin/dorn' '$d/triax' $(cat "$rec/engine/$n/mode") --seed $seed > /dev/null"
    else
        echo "S $work/replay/solver/$n/triax.INP"
    fi
done < "$work/sequence.txt" > "$work/plan.txt"
cat > "$work/served.sh" <<EOF
#!/bin/sh
"$bin/serve_replay" "$bin/kestrin" "$work/served_fem/triax" "\$1" "$work/plan.txt" > "$work/served\$1.out"
EOF

# 3. The coordinator with one job and with two, each repeat on a fresh copy.
#    The three measurements take turns, so a change of the machine's load
#    falls on all of them alike.
fresh_folder() { # suffix of the run's folder
    rm -rf "$work/run$1" "$work/run$1.out" "$work/run$1.err"
    make_folder "$work/run$1"
}
back_to_back= full_back_to_back= two_streams= jobs1= jobs2= served1= served2= korvo1= korvo2=
i=0
while [ "$i" -lt "$repeat" ]; do
    rm -rf "$work/replay" && cp -r "$rec" "$work/replay"
    export KESTRIN="$bin/kestrin" LEAN=--lean
    back_to_back=$(least "$(seconds replay sh "$work/replay.sh")" "$back_to_back")
    rm -rf "$work/replay" && cp -r "$rec" "$work/replay"
    export KESTRIN="$full_kestrin" LEAN=
    full_back_to_back=$(least "$(seconds replay_full sh "$work/replay.sh")" "$full_back_to_back")
    rm -rf "$work/replay" && cp -r "$rec" "$work/replay"
    two_streams=$(least "$(seconds replay2 sh "$work/replay2.sh")" "$two_streams")
    fresh_folder 1
    jobs1=$(least "$(seconds jobs1 sh "$work/identify.sh" "$work/run1" 1 --no-serve)" "$jobs1")
    fresh_folder 2
    jobs2=$(least "$(seconds jobs2 sh "$work/identify.sh" "$work/run2" 2 --no-serve)" "$jobs2")
    fresh_folder s1
    korvo1=$(least "$(seconds korvo1 sh "$work/identify.sh" "$work/runs1" 1)" "$korvo1")
    fresh_folder s2
    korvo2=$(least "$(seconds korvo2 sh "$work/identify.sh" "$work/runs2" 2)" "$korvo2")
    rm -rf "$work/replay" && cp -r "$rec" "$work/replay"
    served1=$(least "$(seconds served1 sh "$work/served.sh" 1)" "$served1")
    rm -rf "$work/replay" && cp -r "$rec" "$work/replay"
    served2=$(least "$(seconds served2 sh "$work/served.sh" 2)" "$served2")
    i=$((i + 1))
done
for f in DAT statistics.txt best.txt; do
    for other in run2 runs1 runs2; do
        cmp -s "$work/run1/GA/triax.$f" "$work/$other/GA/triax.$f" ||
            echo "warning: triax.$f differs between the lean --jobs 1 run and $other" >&2
    done
done

for j in 1 2; do
    grep -q "^$candidates candidates, 0 failed" "$work/served$j.out" ||
        echo "warning: served replay with $j server(s): $(cat "$work/served$j.out")" >&2
done

echo "drained example, $generations generations, seed $seed: $engine_runs engine runs, $candidates solver runs"
echo "cores: $(nproc); load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v n="$candidates" -v b="$back_to_back" -v b2="$two_streams" -v j1="$jobs1" -v j2="$jobs2" \
    -v bf="$full_back_to_back" -v s1="$served1" -v s2="$served2" -v k1="$korvo1" -v k2="$korvo2" 'BEGIN {
    printf "%-32s %8.2f s  %7.2f candidates/s\n", "back to back, full output", bf, n / bf
    printf "%-32s %8.2f s  %7.2f candidates/s\n", "engine and solver back to back", b, n / b
    printf "%-32s %8.2f s  %7.2f candidates/s\n", "the same, solver in two streams", b2, n / b2
    printf "%-32s %8.2f s  %7.2f candidates/s\n", "korvo --batch --jobs 1 --no-serve", j1, n / j1
    printf "%-32s %8.2f s  %7.2f candidates/s\n", "korvo --batch --jobs 2 --no-serve", j2, n / j2
    printf "%-32s %8.2f s  %7.2f candidates/s\n", "korvo --batch --jobs 1 (served)", k1, n / k1
    printf "%-32s %8.2f s  %7.2f candidates/s\n", "korvo --batch --jobs 2 (served)", k2, n / k2
    printf "jobs 1 time / back-to-back time  %8.3f  (target at most 1.10)\n", j1 / b
    printf "jobs 2 rate / jobs 1 rate        %8.3f  (target at least 1.8 on two idle cores)\n", j1 / j2
    printf "lean jobs 1 rate / full back-to-back rate  %8.3f  (target at least 3)\n", bf / j1
    printf "two streams rate / back to back  %8.3f  (what the machine gives two solvers at once)\n", b / b2
    printf "jobs 2 rate / two streams rate   %8.3f\n", b2 / j2
    printf "%-32s %8.2f s  %7.2f candidates/s\n", "served replay, 1 server", s1, n / s1
    printf "%-32s %8.2f s  %7.2f candidates/s\n", "served replay, 2 servers", s2, n / s2
    printf "served jobs 1 rate / lean jobs 1 rate %.3f\n", j1 / k1
    printf "served jobs 2 rate / served jobs 1 rate %.3f\n", k1 / k2
    printf "served replay: 1 server rate / lean jobs 1 rate %.3f, 2 servers / 1 server %.3f\n", j1 / s1, s1 / s2
}'
# Processor time (user + system, children included) is far less sensitive to
# the load of a shared machine than the wall clock.
awk -v n="$candidates" '
    { cpu = $3 + $4; if (!($1 in best) || cpu < best[$1]) best[$1] = cpu }
    END {
        printf "processor time (least of the repeats): full back to back %.2f s, back to back %.2f s, two streams %.2f s, jobs 1 %.2f s, jobs 2 %.2f s, served 1 %.2f s, served 2 %.2f s\n",
            best["replay_full"], best["replay"], best["replay2"], best["jobs1"], best["jobs2"], best["served1"], best["served2"]
        printf "jobs 1 processor time / back to back  %8.3f\n", best["jobs1"] / best["replay"]
        printf "jobs 2 processor time / two streams   %8.3f\n", best["jobs2"] / best["replay2"]
        # What the served rates cannot show on a loaded machine: whether a
        # candidate costs more processor time when two servers run at once.
        printf "served 2 servers processor time / 1 server  %8.3f\n", best["served2"] / best["served1"]
    }' "$work/times.txt"
