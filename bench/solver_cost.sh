#!/usr/bin/env bash
# Computation of one served solver run (`kestrin BASE K0 --serve`, the run the
# coordinator makes for every candidate) on the templates of the fine-sand
# database's development set, for two solver binaries side by side.
#
# Every raw file TM*.dat of the database goes through the user's two commands
# (`korvo --import ... --height 100 --radius 50 [--back-pressure first]`,
# `korvo --new-test DIR NAME.exp.txt [--undrained]`; extension tests, which
# --import refuses, are left out). Each template is then served a fixed set
# of candidates: its own material line and CANDIDATES - 1 others drawn
# evenly at random (fixed seed) within the ranges of the GA file that
# --new-test wrote, as the engine's first generation draws them.
#
# Instructions come from callgrind, which counts the same on a loaded machine
# as on an idle one: a server answering the candidates less a server that
# reads its inputs and answers none, divided by the candidates. The wall time
# (hyperfine) of the same two servers is a second figure, and depends on the
# load of the machine.
#
#   bench/solver_cost.sh [--base BIN | --base-rev REV] [--new BIN]
#                        [--candidates N] [--tests "TMD12 TMU4 ..."] [--wall]
#                        [DATABASE]
# --base BIN takes the reference binary as built; --base-rev REV (default:
# main) builds it from that revision in a temporary folder. --new defaults to
# build/bin/kestrin; korvo is taken from build/bin. DATABASE defaults to
# ../shared/data/sand-database beside the main checkout.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
korvo="$here/build/bin/korvo"
new_bin="$here/build/bin/kestrin"
base_bin=""
base_rev="main"
candidates=4
tests=""
wall=0
database="$here/../shared/data/sand-database"
if [ ! -d "$database" ]; then
  common="$(git -C "$here" rev-parse --path-format=absolute --git-common-dir 2>/dev/null)"
  [ -n "$common" ] && database="$(dirname "$common")/../shared/data/sand-database"
fi
while [ $# -gt 0 ]; do
  case "$1" in
  --base) base_bin=$2; shift 2 ;;
  --base-rev) base_rev=$2; shift 2 ;;
  --new) new_bin=$2; shift 2 ;;
  --candidates) candidates=$2; shift 2 ;;
  --tests) tests=$2; shift 2 ;;
  --wall) wall=1; shift ;;
  -h | --help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { print }' "$0"; exit 0 ;;
  -*) echo "solver_cost.sh: unknown option $1" >&2; exit 2 ;;
  *) database=$1; shift ;;
  esac
done
[ -d "$database" ] || { echo "solver_cost.sh: $database: no such folder" >&2; exit 1; }
[ -x "$korvo" ] || { echo "solver_cost.sh: $korvo: build korvo first" >&2; exit 1; }
[ -x "$new_bin" ] || { echo "solver_cost.sh: $new_bin: no such program" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "solver_cost.sh: valgrind is needed" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ -z "$base_bin" ]; then
  echo "building the reference solver from $base_rev ..." >&2
  mkdir -p "$work/base-src"
  git -C "$here" archive "$base_rev" | tar -x -C "$work/base-src"
  cmake -S "$work/base-src" -B "$work/base-build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$work/base-build" -j4 --target kestrin >/dev/null
  base_bin="$work/base-build/bin/kestrin"
fi
[ -x "$base_bin" ] || { echo "solver_cost.sh: $base_bin: no such program" >&2; exit 1; }

if [ -z "$tests" ]; then
  tests=$(find "$database" -maxdepth 1 -name 'TM*.dat' -printf '%f\n' | sed 's/\.dat$//' | sort -V | tr '\n' ' ')
fi

# requests GA INP COUNT SEED: the template's own material line and COUNT - 1
# candidates drawn within the GA file's ranges, as "run ID V1 ... V18" lines.
requests() {
  local ga=$1 inp=$2 count=$3 seed=$4
  awk -v count="$count" -v seed="$seed" '
    FNR == 1 { file++ }
    file == 1 && $1 ~ /_min$/ { lo[++n] = $2 }
    file == 1 && $1 ~ /_max$/ { hi[n] = $2 }
    file == 2 && FNR == 6 { for (i = 2; i <= NF; i++) own[i - 1] = $i }
    END {
      srand(seed)
      line = "run c1"
      for (i = 1; i <= 18; i++) line = line " " own[i]
      print line
      for (c = 2; c <= count; c++) {
        line = "run c" c
        for (i = 1; i <= 18; i++) line = line sprintf(" %.3f", lo[i] + rand() * (hi[i] - lo[i]))
        print line
      }
    }' "$ga" "$inp"
}

# instructions BIN DIR NAME REQUESTS: instructions of a server in DIR
# answering REQUESTS (a file), from callgrind's total.
instructions() {
  local bin=$1 dir=$2 name=$3 input=$4
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" "$name" K0 --serve \
    <"$input" >"$dir/answers.txt" 2>"$dir/callgrind.log")
  awk '/Collected :/ { print $NF }' "$dir/callgrind.log"
}

printf '%-9s %-9s %14s %14s %7s %10s %10s\n' test kind "base Ir/run" "new Ir/run" ratio "base rows" "new rows"
sum_base=0
sum_new=0
n_tests=0
for name in $tests; do
  raw="$database/$name.dat"
  [ -f "$raw" ] || { echo "$name: no file $raw" >&2; continue; }
  kind=drained
  import_flags=()
  new_flags=()
  case "$name" in TMU*) kind=undrained; import_flags=(--back-pressure first); new_flags=(--undrained) ;; esac
  mkdir -p "$work/import"
  exp="$work/import/$name.exp.txt"
  if ! "$korvo" --import "$raw" "$exp" --height 100 --radius 50 "${import_flags[@]}" >"$work/import/$name.log" 2>&1; then
    continue # an extension test: the solver shears in compression only
  fi
  "$korvo" --new-test "$work/$name" "$exp" "${new_flags[@]}" >"$work/$name.new-test.log" 2>&1 || {
    echo "$name: korvo --new-test failed" >&2
    continue
  }
  fem="$work/$name/FEM"
  requests "$work/$name/GA/$name.GA" "$fem/$name.INP" "$candidates" 7 >"$work/$name.requests"
  : >"$work/none.requests"
  for which in base new; do
    bin=$base_bin
    [ "$which" = new ] && bin=$new_bin
    dir="$work/$name-$which"
    cp -r "$fem" "$dir"
    idle=$(instructions "$bin" "$dir" "$name" "$work/none.requests")
    busy=$(instructions "$bin" "$dir" "$name" "$work/$name.requests")
    per_run=$(((busy - idle) / candidates))
    rows=$(awk '/^table / { s += $2 - 1 } END { print s }' "$dir/answers.txt")
    eval "${which}_ir=$per_run ${which}_rows=$rows"
    cp "$dir/answers.txt" "$work/$name-$which.answers"
  done
  # shellcheck disable=SC2154 # set through eval above
  printf '%-9s %-9s %14d %14d %6.2fx %10d %10d\n' "$name" "$kind" "$base_ir" "$new_ir" \
    "$(echo "$base_ir / $new_ir" | bc -l)" "$base_rows" "$new_rows"
  sum_base=$((sum_base + base_ir))
  sum_new=$((sum_new + new_ir))
  n_tests=$((n_tests + 1))
  if [ "$wall" = 1 ]; then
    hyperfine -N --warmup 2 --runs 10 \
      -n "$name base" "sh -c 'cd $work/$name-base && $base_bin $name K0 --serve < $work/$name.requests > /dev/null 2>&1'" \
      -n "$name new" "sh -c 'cd $work/$name-new && $new_bin $name K0 --serve < $work/$name.requests > /dev/null 2>&1'" \
      2>/dev/null | grep -E 'Time|±' | sed 's/^/    /'
  fi
done
[ "$n_tests" -gt 0 ] || { echo "solver_cost.sh: no template was made" >&2; exit 1; }
printf '%-19s %14d %14d %6.2fx   (mean over %d templates, %d candidates each)\n' "all" \
  $((sum_base / n_tests)) $((sum_new / n_tests)) "$(echo "$sum_base / $sum_new" | bc -l)" "$n_tests" "$candidates"
