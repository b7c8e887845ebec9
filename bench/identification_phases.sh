#!/usr/bin/env bash
# Where the wall time of a whole identification goes: a real test of the
# sand database taken through the command `korvo --new-test` prints (six
# starts), on a set of cores, recorded with perf (processor samples of every
# program, and the start and end of every process), then split into
#   the set-up before the starts, the six starts (each a search and its own
#   polish, two side by side on two cores), and what follows them (the polish
#   of the best start and the identifiability runs),
# with, for each, the wall time, the processor time of the solver (kestrin),
# the coordinator (korvo) and the engine (dorn), and the idle share of the
# cores (time the cores spent neither on these programs nor, unseen here,
# on other work of the machine). Also the engine runs: their count and mean
# wall time.
#
#   bench/identification_phases.sh [--bin DIR] [--cores LIST] [--test NAME] [--seed N]
#                                  [--scaling "0 0-1 0-3 0-7"] [DATABASE]
# --bin DIR holds korvo, kestrin and dorn (default build/bin); --cores is
# taskset's list (default 0-1); --scaling times the same command on each core
# list instead (wall time only, no perf). The wall times depend on the
# machine's load; say it beside them (the script prints the load average).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="$here/build/bin"
cores="0-1"
test_name="TMD12"
seed=1
scaling=""
database="$here/../shared/data/sand-database"
if [ ! -d "$database" ]; then
  common="$(git -C "$here" rev-parse --path-format=absolute --git-common-dir 2>/dev/null)"
  [ -n "$common" ] && database="$(dirname "$common")/../shared/data/sand-database"
fi
while [ $# -gt 0 ]; do
  case "$1" in
  --bin) bin=$2; shift 2 ;;
  --cores) cores=$2; shift 2 ;;
  --test) test_name=$2; shift 2 ;;
  --seed) seed=$2; shift 2 ;;
  --scaling) scaling=$2; shift 2 ;;
  -h | --help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { print }' "$0"; exit 0 ;;
  -*) echo "identification_phases.sh: unknown option $1" >&2; exit 2 ;;
  *) database=$1; shift ;;
  esac
done
bin="$(cd "$bin" && pwd)"
for p in korvo kestrin dorn; do
  [ -x "$bin/$p" ] || { echo "identification_phases.sh: $bin/$p: no such program" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

flags_import=()
flags_new=()
case "$test_name" in TMU*) flags_import=(--back-pressure first); flags_new=(--undrained) ;; esac
"$bin/korvo" --import "$database/$test_name.dat" "$work/$test_name.exp.txt" --height 100 --radius 50 \
  "${flags_import[@]}" >"$work/import.log" 2>&1 || { cat "$work/import.log" >&2; exit 1; }
"$bin/korvo" --new-test "$work/template" "$work/$test_name.exp.txt" "${flags_new[@]}" >"$work/new-test.log" 2>&1 ||
  { cat "$work/new-test.log" >&2; exit 1; }
read -r -a printed < <(awk '/^Identify with:/ { getline; print; exit }' "$work/new-test.log")
[ "${#printed[@]}" -gt 0 ] || { echo "identification_phases.sh: --new-test printed no command" >&2; exit 1; }

# command DIR: the printed command on the copy DIR of the template.
command_in() {
  local dir=$1 out=() word
  for word in "${printed[@]}"; do
    [ "$word" = korvo ] && word="$bin/korvo"
    out+=("${word//$work\/template/$dir}")
  done
  out+=(--seed "$seed")
  printf '%s\n' "${out[@]}"
}

echo "test $test_name, command: ${printed[*]} --seed $seed"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "$scaling" ]; then
  for c in $scaling; do
    rm -rf "$work/run" && cp -r "$work/template" "$work/run"
    mapfile -t cmd < <(command_in "$work/run")
    start=$(date +%s%N)
    taskset -c "$c" "${cmd[@]}" >"$work/run.log" 2>&1
    end=$(date +%s%N)
    printf 'cores %-6s wall %6.2f s   %s\n' "$c" "$(echo "($end - $start) / 1000000000" | bc -l)" \
      "$(grep 'Best objective' "$work/run.log" | tail -1)"
  done
  exit 0
fi

command -v perf >/dev/null || { echo "identification_phases.sh: perf is needed" >&2; exit 1; }
cp -r "$work/template" "$work/run"
mapfile -t cmd < <(command_in "$work/run")
hz=2999
perf record -q -F "$hz" -e cpu-clock -e sched:sched_process_exec -e sched:sched_process_exit \
  -o "$work/perf.data" -- taskset -c "$cores" "${cmd[@]}" >"$work/run.log" 2>&1
grep 'Best objective' "$work/run.log" | tail -1
perf script -i "$work/perf.data" 2>/dev/null | awk -v hz="$hz" '
  # Lines: COMM PID [CPU] TIME: [PERIOD] EVENT ...
  {
    comm = $1; pid = $2; i = 3
    if ($i ~ /^\[/) i++
    t = $i; sub(/:$/, "", t); t += 0; i++
    if ($i ~ /^[0-9]+$/) i++
    ev = $i
    if (ev ~ /sched_process_exec/) {
      f = $0; sub(/.*filename=/, "", f); sub(/ .*/, "", f); n = split(f, parts, "/")
      # taskset becomes the coordinator in the same process: one entry.
      if (!(pid in prog)) { exec_t[pid] = t; order[++execs] = pid }
      prog[pid] = parts[n]
    } else if (ev ~ /sched_process_exit/) {
      exit_t[pid] = t
    } else {
      ++samples; st[samples] = t; sc[samples] = comm
    }
  }
  function phase(name, a, b,    k, c, total, line) {
    delete c; total = 0
    for (k = 1; k <= samples; ++k) if (st[k] >= a && st[k] < b) { c[sc[k]] += 1 / hz; total += 1 / hz }
    line = ""
    if (c["kestrin"] > 0) line = line sprintf("kestrin %.2f ", c["kestrin"])
    if (c["korvo"] > 0) line = line sprintf("korvo %.2f ", c["korvo"])
    if (c["dorn"] > 0) line = line sprintf("dorn %.2f ", c["dorn"])
    printf "%-38s wall %6.3f s  processor %5.2f s (%s) idle %5.2f core-s\n", name, b - a, total, line, cores * (b - a) - total
  }
  END {
    t0 = exec_t[order[1]]; tend = t0
    for (p in exit_t) if (exit_t[p] > tend) tend = exit_t[p]
    first_korvo = 0; s_begin = 0; s_end = 0
    for (k = 1; k <= execs; ++k) {
      p = order[k]
      if (prog[p] != "korvo") continue
      if (!first_korvo) { first_korvo = p; continue }
      if (!s_begin || exec_t[p] < s_begin) s_begin = exec_t[p]
      if (exit_t[p] > s_end) s_end = exit_t[p]
    }
    for (p in prog) if (prog[p] == "dorn" && (p in exit_t)) { ++engines; engine_wall += exit_t[p] - exec_t[p] }
    if (engines) printf "engine runs: %d, mean wall %.2f ms, %.3f s in all\n", engines, 1000 * engine_wall / engines, engine_wall
    phase("whole identification", t0, tend)
    if (s_begin) {
      phase("set-up before the starts", t0, s_begin)
      phase("the starts (search and own polish)", s_begin, s_end)
      phase("after the starts (polish, identifiab.)", s_end, tend)
    }
  }' cores="$(taskset -c "$cores" nproc)"
grep -E '^Polish: objective|solver runs \(2 per' "$work/run.log" | sed 's/^/  /'
