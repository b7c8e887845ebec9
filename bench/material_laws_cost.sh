#!/bin/sh
# Cost of the optional material laws per solver run: instructions (callgrind,
# not wall time: the machine is shared).
#
# 1. A candidate's run (--lean) of the eight-node specimen, drained sand at
#    100 kPa, 100 steps to 10 % axial strain, with the material line of 18
#    values, with an explicit m = 0, with the stiffness law (m 0.5) and with
#    the stiffness and state laws, for the viscoplastic and the
#    Newton-Raphson procedure. The laws change the physics, so each law row
#    has its reference of the same physics without the law: m 0.5 against
#    the 18 values, the state law against the 18 values with the peak
#    friction and dilatancy the state law gives at 100 kPa. Iterations are
#    printed beside the instructions.
# 2. The run as the identification makes it: a served run (kestrin BASE K0
#    --serve, the viscoplastic procedure with its measured pseudo-time steps)
#    on templates that `korvo --import` and `korvo --new-test` make from the
#    sand database (TMD12 drained, TMU4 undrained), the template's own
#    material line with 18 values, with m 0.5 and with m 0.5 and the state
#    law at the test's own void ratio. Instructions per run: a server
#    answering two requests less one answering none, over two. Left out when
#    the database or korvo is missing.
#
# usage: bench/material_laws_cost.sh [build-dir] [database]
#   build-dir: default build; database: default ../shared/data/sand-database
#   beside the main checkout.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/bin/kestrin
[ -x "$bin" ] || { echo "no kestrin program in $build/bin" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$root/kestrin/tests/data/triaxial
cp "$data/sample.MSH.INP" "$data/sample.BMP" "$work/"
echo 0 > "$work/sample.LOAD.INP"
printf '3\n2 20.0 -7.6E-005\n3 20.0 -7.6E-005\n4 20.0 -7.6E-005\n' > "$work/sample.DISP.INP"

base="1 0.0 40.0 0.3 0.0 25.0 5.0 0.5 1.5 36.0 0.5 1.5 10.0 6.0 30.0 6.0 2.0 0.3 3.0"
state="0.75 1.054 0.677 10 1 3 3.75" # e0 e_max e_min Q R a_phi a_psi
# The 18 values with phip and psif of the state law at p0' = 100 kPa:
# I_R = I_D (Q - ln p0') - R, phi_p = phi_r + a_phi I_R, psif = a_psi I_R / phi_p.
state_peak=$(echo "$base $state" | awk '{
    ID = ($21 - $20) / ($21 - $22); IR = ID * ($23 - log(100)) - $24; if (IR > 4) IR = 4
    phip = $15 + $25 * (IR > 0 ? IR : 0); $10 = sprintf("%.6f", phip); $18 = sprintf("%.6f", $26 * IR / phip)
    NF = 19; print }')
write_input() { # material-line procedure-line
    cat > "$work/sample.INP" <<INP
FT09
MATERIAL SETS
Sets MatIdent
1 1
Set rho E nu Kw phi0 c0 kf1 kf2 phip kc1 kc2 cp kf3 phir kc3 cr psif psir
$1
LOAD STEPPING
dLoad LoadEnd AutoStep RedFactor
0.01 1.0 0 1.0
ITERATION CONTROL
ViolCrit CritLimit SStol SSmax ErrTol ITmax OverRelax
0.0 1.0E-002 1.0E-004 10 1.0E-003 300 1.0
CollapseErr DEPuse ViscoFlag VpStepOpt
$2
MONITORED NODES
Count Nodes
1 4
INITIAL STATE
ConsStress PoreP0 TriaxOut
-100.0 0.0 1
INP
}

run_lean() { # material-line procedure-line: prints "instructions iterations"
    write_input "$1" "$2"
    rm -f "$work"/sample.*.TXT "$work/cg.out"
    (cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$bin" "$work/sample" K0 \
        --lean > "$work/console.txt" 2> "$work/cg.log")
    ir=$(grep -m1 "Collected" "$work/cg.log" | awk '{ print $NF }')
    iterations=$(awk '/Total iterations/ { n = $NF } END { print n }' "$work/console.txt")
    echo "$ir $iterations"
}

printf '%-16s %-36s %14s %10s %12s %8s\n' procedure material instructions iterations "Ir/iteration" ratio
for procedure in "viscoplastic:1.0 0 1 0" "newton-raphson:1.0 1 0 0"; do
    name=${procedure%%:*}
    line=${procedure#*:}
    for case in "18 values|$base|" "m 0, p_ref 100|$base 0 100|18 values" "m 0.5|$base 0.5 100|18 values" \
        "18 values, the state law's peak|$state_peak|" \
        "m 0.5 and state law|$base 0.5 100 $state|18 values, the state law's peak"; do
        label=${case%%|*}
        rest=${case#*|}
        material=${rest%%|*}
        against=${rest#*|}
        set -- $(run_lean "$material" "$line")
        ir=$1 it=$2
        key=$(echo "$label" | tr -c 'a-zA-Z0-9\n' '_')
        eval "ir_$key=$ir"
        ref=$ir
        if [ -n "$against" ]; then
            key=$(echo "$against" | tr -c 'a-zA-Z0-9\n' '_')
            eval "ref=\$ir_$key"
        fi
        awk -v p="$name" -v l="$label" -v ir="$ir" -v it="$it" -v ref="$ref" \
            'BEGIN { printf "%-16s %-36s %14d %10d %12.0f %8.3f\n", p, l, ir, it, ir / it, ir / ref }'
    done
done

# --- served runs on the database's templates --------------------------------
database=${2:-$root/../shared/data/sand-database}
if [ ! -d "$database" ]; then
    common=$(git -C "$root" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
    [ -n "$common" ] && database=$(dirname "$common")/../shared/data/sand-database
fi
korvo=$build/bin/korvo
if [ ! -d "$database" ] || [ ! -x "$korvo" ]; then
    echo "served runs left out: no database at $database or no korvo in $build/bin" >&2
    exit 0
fi

served() { # folder name extra-values: instructions of one served run
    dir=$1 test=$2 extra=$3
    own=$(awk 'FNR == 6 { for (i = 2; i <= NF; i++) printf " %s", $i }' "$dir/$test.INP")
    printf 'run a%s%s\nrun b%s%s\n' "$own" "$extra" "$own" "$extra" > "$work/requests"
    : > "$work/none"
    (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" "$test" K0 --serve \
        < "$work/none" > /dev/null 2> "$work/idle.log")
    (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" "$test" K0 --serve \
        < "$work/requests" > "$work/answers" 2> "$work/busy.log")
    grep -q '^answer a 0 ' "$work/answers" || echo "warning: $test$extra: run a did not end with status 0" >&2
    idle=$(awk '/Collected :/ { print $NF }' "$work/idle.log")
    busy=$(awk '/Collected :/ { print $NF }' "$work/busy.log")
    echo $(((busy - idle) / 2))
}

echo
printf '%-10s %-36s %14s %8s\n' template material "Ir/served run" ratio
for test in TMD12 TMU4; do
    flags="" new_flags=""
    case $test in TMU*) flags="--back-pressure first" new_flags="--undrained" ;; esac
    # shellcheck disable=SC2086 # the flags are words
    "$korvo" --import "$database/$test.dat" "$work/$test.exp.txt" --height 100 --radius 50 $flags \
        > "$work/import.log" 2>&1 || { echo "$test: korvo --import failed" >&2; continue; }
    # shellcheck disable=SC2086
    "$korvo" --new-test "$work/$test" "$work/$test.exp.txt" $new_flags > "$work/new-test.log" 2>&1 ||
        { echo "$test: korvo --new-test failed" >&2; continue; }
    # The void ratio at the start of shearing, as --import records it (e0=).
    e0=$(grep -o 'e0=[0-9.]*' "$work/$test.exp.txt" | head -1 | cut -d= -f2)
    [ -n "$e0" ] || e0=0.8
    fem=$work/$test/FEM
    reference=""
    for case in "18 values|" "m 0.5| 0.5 100" "m 0.5 and state law (e0 $e0)| 0.5 100 $e0 1.054 0.677 10 1 3 3.75"; do
        label=${case%%|*}
        extra=${case#*|}
        ir=$(served "$fem" "$test" "$extra")
        [ -n "$reference" ] || reference=$ir
        awk -v t="$test" -v l="$label" -v ir="$ir" -v ref="$reference" \
            'BEGIN { printf "%-10s %-36s %14d %8.3f\n", t, l, ir, ir / ref }'
    done
done
