#!/usr/bin/env bash
# The engine's serial run between generations (`dorn NAME next`), for two
# engine binaries side by side, on the GA file that `korvo --new-test` writes
# for a real test (18 variables, 10 free, population 40) and on the size of
# bench/dorn_next.sh (population 100, 18 x 14 bits).
#
# Both binaries run the same seeded identification: `first`, then GENERATIONS
# `next` runs, each after objectives from a smooth bowl over the candidates
# it was given (as the coordinator writes them). Every file the engine writes
# (environment, candidates, objectives read, statistics, best, status) must
# be the same to the byte after every run; the script stops at the first
# difference. Then, from one saved generation, the instructions of one `next`
# (callgrind: the same on a loaded machine as on an idle one) and its wall
# time (hyperfine; depends on the load).
#
#   bench/dorn_cost.sh [--base BIN | --base-rev REV] [--new BIN] [--generations N]
# --base-rev REV (default: main) builds the reference engine from that
# revision in a temporary folder; --new defaults to build/bin/dorn.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
new_bin="$here/build/bin/dorn"
base_bin=""
base_rev="main"
generations=20
while [ $# -gt 0 ]; do
  case "$1" in
  --base) base_bin=$2; shift 2 ;;
  --base-rev) base_rev=$2; shift 2 ;;
  --new) new_bin=$2; shift 2 ;;
  --generations) generations=$2; shift 2 ;;
  -h | --help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { print }' "$0"; exit 0 ;;
  *) echo "dorn_cost.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$new_bin" ] || { echo "dorn_cost.sh: $new_bin: no such program" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -z "$base_bin" ]; then
  echo "building the reference engine from $base_rev ..." >&2
  mkdir -p "$work/base-src"
  git -C "$here" archive "$base_rev" | tar -x -C "$work/base-src"
  cmake -S "$work/base-src" -B "$work/base-build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$work/base-build" -j4 --target dorn >/dev/null
  base_bin="$work/base-build/bin/dorn"
fi

# A real test's GA file, as --new-test writes it (a synthetic drained test
# made with the coordinator's own --make-exp would do as well; the ranges
# below are those --new-test chose for TMD12 of the sand database).
real_ga() {
  printf 'Triaxial drained identification\nGA-settings\nVariables\n---------\nNVariabs  18\n'
  local spec="rho 2 2 1 0|E 9.6 68.1 10 3|nu 0.1 0.45 10 3|Kw 0 0 1 0|phi0 5 37.3 10 3|c0 1 1 1 0|kf1 0.05 10 10 3|kf2 1 40 10 3|phip 30 45 10 3|kc1 0.5 0.5 1 0|kc2 1.5 1.5 1 0|cp 1 1 1 0|kf3 5 80 10 3|phir 25 40 10 3|kc3 6 6 1 0|cr 1 1 1 0|psif 0 0.58 10 3|psir -5.2 7.8 10 3"
  local IFS='|'
  for v in $spec; do
    IFS=' ' read -r name lo hi bits rbits <<<"$v"
    printf '%s_min %s\n%s_max %s\n%s_bits %s\n%s_rbits %s\n' "$name" "$lo" "$name" "$hi" "$name" "$bits" "$name" "$rbits"
  done
  printf 'Population\n----------\nsettings\nPopSize 40\nCoding 1\nRadiusFactor 0.5\nReserved 0\nGenMax    60\nRemoveFailed 1\n'
  printf 'Operators\n---------\nsettings\nPCross 0.8\nPMutation 0.01\nReserved 0.0\n'
  printf 'Selection\n---------\nsettings\nFMultiple 2.0\nGenGap 0.1\nSelection 4\nNXPoints 2\nStrategy 1\nDIperiod 0\nTelomerLength 10\n'
  printf 'Sharing\n-------\nsettings\nAlphaShare 1.0\nSigmaShare 0.0\n'
}
large_ga() {
  printf 'GA parameter file\nVariables\n---------\n--\nNVariabs   18\n'
  for i in $(seq 1 18); do
    printf 'Min_%d 0.0\nMax_%d 10.0\nBits_%d 14\nRandomBits_%d 4\n' "$i" "$i" "$i" "$i"
  done
  printf 'Population\n----------\n--\nPopSize 100\nCoding 1\nRadiusFactor 0.25\nReserved 0\nGACounter 100\nRemoveFailed 1\n'
  printf 'Operators\n---------\n--\nPCross 0.8\nPMutation 0.01\nReserved 0.0\n'
  printf 'Selection\n---------\n--\nFMultiple 2.0\nGenGap 0.2\nSelection 2\nNXPoints 2\nStrategy 1\nDIperiod 0\nTelomerLength 10\n'
  printf 'Sharing\n-------\n--\nAlphaShare 1.0\nSigmaShare 0.1\n'
}

# objectives DIR: a smooth bowl over the candidates of DIR/b.PHT.
objectives() {
  awk 'NR > 1 { s = 0; for (i = 1; i <= NF; i++) { d = ($i - 5) / 10; s += d * d } printf "%23.14E\n", exp(-s) }' \
    "$1/b.PHT" >"$1/b.DAT"
}

printf '%-22s %14s %14s %7s %12s %12s\n' case "base Ir/next" "new Ir/next" ratio "base wall" "new wall"
for size in real large; do
  for which in base new; do
    mkdir -p "$work/$size-$which"
    "${size}_ga" >"$work/$size-$which/b.GA"
  done
  for which in base new; do
    bin=$base_bin
    [ "$which" = new ] && bin=$new_bin
    "$bin" "$work/$size-$which/b" first --seed 5 >/dev/null
  done
  for g in $(seq 1 "$generations"); do
    for which in base new; do
      bin=$base_bin
      [ "$which" = new ] && bin=$new_bin
      dir="$work/$size-$which"
      objectives "$dir"
      [ "$g" = "$generations" ] && cp "$dir/b.DORN" "$dir/saved.DORN" && cp "$dir/b.DAT" "$dir/saved.DAT"
      "$bin" "$dir/b" next --seed 5 >/dev/null
    done
    for f in b.DORN b.PHT b.DAT b.ERR b.statistics.txt b.best.txt; do
      if ! cmp -s "$work/$size-base/$f" "$work/$size-new/$f"; then
        echo "dorn_cost.sh: $size: $f differs after next run $g" >&2
        exit 1
      fi
    done
  done
  ir=()
  wall=()
  for which in base new; do
    bin=$base_bin
    [ "$which" = new ] && bin=$new_bin
    dir="$work/$size-$which"
    prepare="cp $dir/saved.DORN $dir/b.DORN && cp $dir/saved.DAT $dir/b.DAT"
    sh -c "$prepare"
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" "$dir/b" next --seed 5 >/dev/null 2>"$dir/cg.log"
    ir+=("$(awk '/Collected :/ { print $NF }' "$dir/cg.log")")
    wall+=("$(hyperfine -N --warmup 5 --runs 60 --prepare "sh -c '$prepare'" "$bin $dir/b next --seed 5" --export-json "$dir/h.json" >/dev/null 2>&1 &&
      awk -F: '/"mean"/ { gsub(/[ ,]/, "", $2); printf "%.2f ms", $2 * 1000; exit }' "$dir/h.json")")
  done
  printf '%-22s %14d %14d %6.2fx %12s %12s\n' "$size (files identical)" "${ir[0]}" "${ir[1]}" \
    "$(echo "${ir[0]} / ${ir[1]}" | bc -l)" "${wall[0]}" "${wall[1]}"
done
