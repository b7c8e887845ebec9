#!/bin/sh
# Whole-process benchmark of the solver on the one-element triaxial specimen:
# drained Mohr-Coulomb, viscoplastic procedure, two stages, 100 loading steps
# of 0.1 % axial strain (the run the coordinator makes for every candidate).
#
# Reports the wall time (hyperfine) and the instruction count (callgrind),
# and splits the instructions between computing and writing the result files
# (inclusive cost of the writer routines).
#
# usage: bench/kestrin_solve_process.sh [build-dir]   (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/bin/kestrin
[ -x "$bin" ] || { echo "no kestrin program in $build/bin" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$root/kestrin/tests/data/triaxial
cp "$data/sample.MSH.INP" "$data/sample.BMP" "$work/"
cat > "$work/sample.INP" <<'INP'
FT09
MATERIAL SETS
Sets MatIdent
1 1
Set rho E nu Kw phi0 c0 kf1 kf2 phip kc1 kc2 cp kf3 phir kc3 cr psif psir
1 0.0 40.0 0.3 0.0 30.0 10.0 1.0 2.0 30.0 1.0 2.0 10.0 3.0 30.0 3.0 10.0 0.0 0.0
LOAD STEPPING
dLoad LoadEnd AutoStep RedFactor
0.01 1.0 0 1.0
ITERATION CONTROL
ViolCrit CritLimit SStol SSmax ErrTol ITmax OverRelax
0.0 1.0E-002 1.0E-004 10 1.0E-004 500 1.0
CollapseErr DEPuse ViscoFlag VpStepOpt
1.0 0 1 1
MONITORED NODES
Count Nodes
1 4
INITIAL STATE
ConsStress PoreP0 TriaxOut
-100.0 0.0 1
INP
echo 0 > "$work/sample.LOAD.INP"
printf '3\n2 20.0 -7.6E-005\n3 20.0 -7.6E-005\n4 20.0 -7.6E-005\n' > "$work/sample.DISP.INP"

run="cd '$work' && '$bin' '$work/sample' K0 > /dev/null"
# Monitor files are appended to: start every run from none.
clean="rm -f '$work'/sample.*.TXT"

echo "== wall time (hyperfine)"
hyperfine --warmup 3 --runs 20 --prepare "$clean" "$run"

echo "== instructions (callgrind)"
sh -c "$clean"
(cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$bin" "$work/sample" K0 \
    > /dev/null 2> "$work/cg.log")
grep -m1 "Collected" "$work/cg.log" || true
callgrind_annotate --inclusive=yes --threshold=100 "$work/cg.out" > "$work/cg.txt" 2>/dev/null
awk '
    function num(s) { gsub(",", "", s); return s + 0 }
    /PROGRAM TOTALS/ { total = num($1) }
    /kestrin::write_(increment_report|gid|triax|monitor_files|control|matlab|gp_stresses)\(/ {
        n = num($1); writing += n
        name = $0; sub(/.*kestrin::/, "", name); sub(/\(.*/, "", name)
        printf "  %-24s %14d Ir\n", name, n
    }
    END {
        printf "total                      %14d Ir\n", total
        printf "writing result files       %14d Ir (%.1f %%)\n", writing, 100 * writing / total
        printf "computing and reading      %14d Ir (%.1f %%)\n", total - writing, 100 * (total - writing) / total
    }' "$work/cg.txt"
