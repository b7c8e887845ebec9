#!/usr/bin/env bash
# How an identification scales with the cores: a real test of the sand
# database taken through the command `korvo --new-test` prints (six starts),
# run on growing sets of cores, and one search of the same test (--starts 1:
# the GA file's 60 generations, its polish and the identifiability runs) with
# growing --jobs on as many cores.
#
# For each run: the wall time (the least of --repeat runs), the processor
# time of the whole run (user + system, children included: /usr/bin/time),
# the speed-up against the first set of cores and the speed-up per core. With
# perf on the machine, one more run of each is recorded (processor samples of
# every program, the start and end of every process) and split into the
# processor time of the coordinator (korvo), the engine (dorn) and the solver
# (kestrin), the wall time inside the engine's runs (the serial part of a
# search: no candidate runs while the engine makes the next generation) and
# the idle share of the cores. The processor-time split depends little on the
# machine's load, the wall times do: the script prints the load average.
#
#   bench/scaling.sh [--bin DIR] [--test NAME] [--seed N] [--repeat R]
#                    [--starts-cores "10 10-11 10-14"] [--search-cores "10 10-11 10-13 10-14"]
#                    [DATABASE]
# --bin DIR holds korvo, kestrin and dorn (default build/bin); the core lists
# are taskset's; each search runs with --jobs equal to its number of cores.
# An empty list ("") leaves that part out.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="$here/build/bin"
test_name="TMD12"
seed=1
repeat=3
starts_cores="10 10-11 10-14"
search_cores="10 10-11 10-13 10-14"
database="$here/../shared/data/sand-database"
if [ ! -d "$database" ]; then
  common="$(git -C "$here" rev-parse --path-format=absolute --git-common-dir 2>/dev/null)"
  [ -n "$common" ] && database="$(dirname "$common")/../shared/data/sand-database"
fi
while [ $# -gt 0 ]; do
  case "$1" in
  --bin) bin=$2; shift 2 ;;
  --test) test_name=$2; shift 2 ;;
  --seed) seed=$2; shift 2 ;;
  --repeat) repeat=$2; shift 2 ;;
  --starts-cores) starts_cores=$2; shift 2 ;;
  --search-cores) search_cores=$2; shift 2 ;;
  -h | --help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { print }' "$0"; exit 0 ;;
  -*) echo "scaling.sh: unknown option $1" >&2; exit 2 ;;
  *) database=$1; shift ;;
  esac
done
bin="$(cd "$bin" && pwd)"
for p in korvo kestrin dorn; do
  [ -x "$bin/$p" ] || { echo "scaling.sh: $bin/$p: no such program" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "scaling.sh: /usr/bin/time is needed (Debian package time)" >&2; exit 1; }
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
[ "${#printed[@]}" -gt 0 ] || { echo "scaling.sh: --new-test printed no command" >&2; exit 1; }

# command DIR EXTRA...: the printed command on the copy DIR of the template,
# with the seed and the extra words (a later --starts overrides the printed one).
command_in() {
  local dir=$1 out=() word
  shift
  for word in "${printed[@]}"; do
    [ "$word" = korvo ] && word="$bin/korvo"
    out+=("${word//$work\/template/$dir}")
  done
  out+=(--seed "$seed" "$@")
  printf '%s\n' "${out[@]}"
}
cores_in() { taskset -c "$1" nproc; }

have_perf=0
if command -v perf >/dev/null && perf record -q -e cpu-clock -o "$work/probe.data" -- true >/dev/null 2>&1; then
  have_perf=1
fi

# split CORES LABEL EXTRA...: one recorded run, its processor time by program.
split() {
  local c=$1 label=$2
  shift 2
  rm -rf "$work/run" && cp -r "$work/template" "$work/run"
  mapfile -t cmd < <(command_in "$work/run" "$@")
  perf record -q -F 2999 -e cpu-clock -e sched:sched_process_exec -e sched:sched_process_exit \
    -o "$work/perf.data" -- taskset -c "$c" "${cmd[@]}" >"$work/run.log" 2>&1
  perf script -i "$work/perf.data" -F comm,pid,time,event,trace 2>/dev/null | awk -v hz=2999 -v label="$label" \
    -v cores="$(cores_in "$c")" '
    { t = $3; sub(/:$/, "", t); t += 0; ev = $4 }
    ev ~ /sched_process_exec/ {
      f = $0; sub(/.*filename=/, "", f); sub(/ .*/, "", f); n = split(f, parts, "/")
      prog[$2] = parts[n]; begun[$2] = t; if (!t0) t0 = t
    }
    ev ~ /sched_process_exit/ { ended[$2] = t; if (t > tend) tend = t }
    ev ~ /cpu-clock/ { cpu[$1] += 1 / hz; total += 1 / hz }
    END {
      for (p in prog) if (prog[p] == "dorn" && (p in ended)) { runs++; inside += ended[p] - begun[p] }
      wall = tend - t0
      printf "  %-28s processor: korvo %.2f s, dorn %.2f s, kestrin %.2f s; engine runs %d, %.3f s wall inside them (%.0f %% of the wall %.2f s); idle %.0f %% of %d cores\n",
        label, cpu["korvo"], cpu["dorn"], cpu["kestrin"], runs, inside, 100 * inside / wall, wall,
        100 * (cores * wall - total) / (cores * wall), cores
    }'
}

# timed CORES LABEL EXTRA...: the least wall time of the repeats, with its
# processor time and the best objective.
declare -A wall_of
timed() {
  local c=$1 label=$2 r best_wall= best_cpu= objective=
  shift 2
  for r in $(seq "$repeat"); do
    rm -rf "$work/run" && cp -r "$work/template" "$work/run"
    mapfile -t cmd < <(command_in "$work/run" "$@")
    /usr/bin/time -o "$work/time.txt" -f "%e %U %S" taskset -c "$c" "${cmd[@]}" >"$work/run.log" 2>&1 ||
      { echo "scaling.sh: failed: ${cmd[*]} (see its output below)" >&2; tail -5 "$work/run.log" >&2; exit 1; }
    read -r w u s <"$work/time.txt"
    if [ -z "$best_wall" ] || awk -v a="$w" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then best_wall=$w; fi
    cpu=$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')
    if [ -z "$best_cpu" ] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then best_cpu=$cpu; fi
    objective=$(awk '/^Best objective/ { v = $3 } END { print v }' "$work/run.log")
  done
  printf '%s %s %s %s\n' "$best_wall" "$best_cpu" "$objective" "$(cores_in "$c")"
}

report() { # LABEL CORES REFERENCE-LABEL REFERENCE-CORES: one line with speed-ups
  local label=$1 c=$2 ref=$3 line
  line=$(timed "$c" "$label" "${@:5}")
  read -r w cpu objective n <<<"$line"
  wall_of[$label]=$w
  local ref_wall=${wall_of[$ref]:-$w} ref_cores=$4
  awk -v l="$label" -v c="$c" -v n="$n" -v w="$w" -v cpu="$cpu" -v o="$objective" -v rw="$ref_wall" -v rn="$ref_cores" \
    'BEGIN { s = rw / w; printf "  %-28s cores %-7s wall %6.2f s  processor %6.2f s  speed-up %5.2f  per core %4.2f  best objective %s\n", l, c, w, cpu, s, s / (n / rn), o }'
}

echo "test $test_name, command: ${printed[*]} --seed $seed; least wall of $repeat runs"
echo "cores: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
first_starts=
for c in $starts_cores; do
  [ -n "$first_starts" ] || first_starts=$c
  report "six starts, $(cores_in "$c") cores" "$c" "six starts, $(cores_in "$first_starts") cores" "$(cores_in "$first_starts")"
done
first_search=
for c in $search_cores; do
  [ -n "$first_search" ] || first_search=$c
  n=$(cores_in "$c")
  report "one search, $n jobs" "$c" "one search, $(cores_in "$first_search") jobs" "$(cores_in "$first_search")" \
    --starts 1 --jobs "$n"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$have_perf" = 1 ]; then
  echo "processor time by program (one recorded run each; perf adds a little to every figure):"
  for c in $starts_cores; do split "$c" "six starts, $(cores_in "$c") cores"; done
  for c in $search_cores; do split "$c" "one search, $(cores_in "$c") jobs" --starts 1 --jobs "$(cores_in "$c")"; done
else
  echo "(no usable perf: the processor time by program is left out)"
fi
