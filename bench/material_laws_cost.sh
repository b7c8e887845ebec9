#!/bin/sh
# Cost of the optional material laws per solver run: instructions (callgrind,
# not wall time: the machine is shared) of a candidate's run (--lean) of the
# eight-node specimen, drained sand at 100 kPa, 100 steps to 10 % axial
# strain, with the material line of 18 values, with an explicit m = 0, with
# the stiffness law (m 0.5) and with the stiffness and state laws, for the
# viscoplastic and the Newton-Raphson procedure. The laws change the physics
# (a stiffer specimen), so the iteration counts are printed beside the
# instructions: the cost per iteration is the laws' own price.
#
# usage: bench/material_laws_cost.sh [build-dir]   (default: build)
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

printf '%-16s %-34s %14s %10s %12s %8s\n' procedure material instructions iterations "Ir/iteration" ratio
for procedure in "viscoplastic:1.0 0 1 0" "newton-raphson:1.0 1 0 0"; do
    name=${procedure%%:*}
    line=${procedure#*:}
    reference=""
    for case in "18 values:" "m 0, p_ref 100: 0 100" "m 0.5: 0.5 100" \
        "m 0.5 and state law: 0.5 100 0.75 1.054 0.677 10 1 3 3.75"; do
        label=${case%%:*}
        extra=${case#*:}
        write_input "$base$extra" "$line"
        rm -f "$work"/sample.*.TXT "$work/cg.out"
        (cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$bin" "$work/sample" K0 \
            --lean > "$work/console.txt" 2> "$work/cg.log")
        ir=$(grep -m1 "Collected" "$work/cg.log" | awk '{ print $NF }')
        iterations=$(awk '/Total iterations/ { n = $NF } END { print n }' "$work/console.txt")
        [ -n "$reference" ] || reference=$ir
        awk -v p="$name" -v l="$label" -v ir="$ir" -v it="$iterations" -v ref="$reference" \
            'BEGIN { printf "%-16s %-34s %14d %10d %12.0f %8.3f\n", p, l, ir, it, ir / it, ir / ref }'
    done
done
