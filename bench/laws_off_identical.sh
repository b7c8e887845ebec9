#!/bin/sh
# With the stiffness exponent 0, no state law and no compression cap the
# solver must give the numbers it gave before those laws existed. This runs every example working
# folder's solver inputs (and each once more with the Newton-Raphson
# procedure, and the drained one through the server with 18 values and with
# an explicit m = 0, p_ref = 100) with two builds and compares every result
# file byte by byte.
#
# usage: bench/laws_off_identical.sh BASE_BUILD NEW_BUILD
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
base=$(cd "$1" && pwd)/bin/kestrin
new=$(cd "$2" && pwd)/bin/kestrin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

run_case() { # folder name procedure(vp|nr)
    for which in base new; do
        d=$work/$which/$3/$(basename "$1")-$2
        mkdir -p "$d"
        cp "$1"/"$2".* "$d/"
        if [ "$3" = nr ]; then
            # CollapseErr DEPuse ViscoFlag VpStepOpt: Newton-Raphson with the elasto-plastic tangent
            awk 'prev ~ /^CollapseErr/ { $2 = 1; $3 = 0 } { print; prev = $0 }' "$d/$2.INP" > "$d/x" &&
                mv "$d/x" "$d/$2.INP"
        fi
        bin=$base; [ $which = new ] && bin=$new
        (cd "$d" && "$bin" "$2" K0 > console.txt 2>&1) || true
    done
    if diff -r "$work/base/$3/$(basename "$1")-$2" "$work/new/$3/$(basename "$1")-$2" > /dev/null; then
        echo "same: $1 $2 $3"
    else
        echo "DIFFERENT: $1 $2 $3"
        status=1
    fi
}

for folder in "$root"/examples/*/FEM; do
    for inp in "$folder"/*.INP; do
        case $inp in *.MSH.INP | *.LOAD.INP | *.DISP.INP) continue ;; esac
        name=$(basename "$inp" .INP)
        run_case "$folder" "$name" vp
        run_case "$folder" "$name" nr
    done
done

# Two served answers alike in what the coordinator reads: the table and the
# control text whole, of each monitor line its increment and u(act) pair (a
# server of an older build wrote the line's other pairs too).
same_answers() {
    cut_pairs='s/  u(inc)\.x: .*$//'
    [ "$(sed "$cut_pairs" "$1")" = "$(sed "$cut_pairs" "$2")" ]
}

# The server: the example's own material line as a request, with 18 values
# and with the optional m = 0 and p_ref = 100 after them.
folder=$root/examples/drained/FEM
line=$(awk 'prev ~ /^Set / { $1 = ""; print; exit } { prev = $0 }' "$folder/triax.INP")
for which in base new; do
    d=$work/serve-$which
    mkdir -p "$d"
    cp "$folder"/triax.* "$d/"
    bin=$base; [ $which = new ] && bin=$new
    (cd "$d" && printf 'run a %s\nquit\n' "$line" | "$bin" triax K0 --serve > answer18.txt 2> log.txt) || true
done
if same_answers "$work/serve-base/answer18.txt" "$work/serve-new/answer18.txt" &&
    grep -q '^answer a 0' "$work/serve-new/answer18.txt"; then
    echo "same: served request of 18 values"
else
    echo "DIFFERENT: served request of 18 values"
    status=1
fi
(cd "$work/serve-new" && printf 'run a %s 0 100\nquit\n' "$line" | "$new" triax K0 --serve > answer20.txt 2> log.txt) || true
if same_answers "$work/serve-base/answer18.txt" "$work/serve-new/answer20.txt"; then
    echo "same: served request of 20 values with m = 0 against 18 values before"
else
    echo "DIFFERENT: served request of 20 values with m = 0"
    status=1
fi
# All 30 values with the state law and the compression cap off (E_oed 0).
(cd "$work/serve-new" && printf 'run a %s 0 100 0 0 0 0 0 0 0 0 0 0\nquit\n' "$line" | "$new" triax K0 --serve > answer30.txt 2> log.txt) || true
if same_answers "$work/serve-base/answer18.txt" "$work/serve-new/answer30.txt"; then
    echo "same: served request of 30 values with the laws and the cap off against 18 values before"
else
    echo "DIFFERENT: served request of 30 values with the cap off"
    status=1
fi
exit $status
