#!/usr/bin/env bash
# Runs the cluster scripts on a private one-node Slurm: starts munged,
# slurmctld and slurmd from a scratch folder (127.0.0.1, ports of its own),
# runs three short identifications of the drained example as a job array of
# two tasks at a time (plus an entry that fails at once), and checks that
# korvo --collect lists them as done with the best objectives of the same
# identifications run directly, the failed entry as failed and an unrun
# folder as "not run"; then a task given a time limit shorter than its run:
# it stops at Slurm's warning signal, is recorded as interrupted, and its
# resubmission ends with the engine files of an uninterrupted run. The
# daemons are stopped by their pids whatever happens.
#
#   slurm_array_test.sh KORVO_PROGRAM
#
# Installs nothing: without the Slurm and munge programs, or without root
# (slurmd must be root), it says so and exits 77, which CTest counts as skipped.
set -euo pipefail
export LC_ALL=C
export PATH="$PATH:/usr/sbin:/sbin" # slurmctld, slurmd and munged live there

korvo=${1:?usage: slurm_array_test.sh KORVO_PROGRAM}
here=$(cd "$(dirname "$0")" && pwd)
cluster=$(cd "$here/.." && pwd)
repo=$(cd "$cluster/../.." && pwd)

missing=()
for program in munged mungekey slurmctld slurmd sbatch squeue scontrol sinfo scancel; do
  command -v "$program" >/dev/null || missing+=("$program")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Slurm test skipped: not installed: ${missing[*]} (Debian: slurmctld slurmd slurm-client munge)"
  exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Slurm test skipped: slurmd must run as root"
  exit 77
fi

top=$(mktemp -d /tmp/korvo-slurm.XXXXXX)
chmod 755 "$top" # munge's socket needs every folder above it world-executable
pids=()
job=
stop_everything() {
  local status=$?
  if [ -n "$job" ]; then
    timeout 10 scancel "$job" 2>/dev/null || true
    for _ in $(seq 50); do
      [ -z "$(timeout 5 squeue -h -j "$job" 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -f "$top/munge/munged.pid" ]; then
    kill "$(cat "$top/munge/munged.pid")" 2>/dev/null || true
  fi
  if [ $status -ne 0 ]; then
    for log in "$top"/log/*.log; do
      echo "---- $log (last lines)"
      tail -n 20 "$log"
    done
  fi
  # KORVO_SLURM_TEST_LOGS=DIR keeps the daemons' and the tasks' logs.
  [ -z "${KORVO_SLURM_TEST_LOGS:-}" ] || cp -r "$top/log/." "$KORVO_SLURM_TEST_LOGS/" || true
  rm -rf "$top"
  exit $status
}
trap stop_everything EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

mkdir -p "$top/munge" "$top/munge-key" "$top/log" "$top/state" "$top/spool" "$top/work"
chmod 700 "$top/munge-key"
mungekey --create --keyfile="$top/munge-key/munge.key" >/dev/null
munged --socket="$top/munge/munge.socket" --key-file="$top/munge-key/munge.key" \
  --pid-file="$top/munge/munged.pid" --log-file="$top/log/munged.log" \
  --seed-file="$top/munge/munged.seed" --force

# Ports of their own, away from Slurm's defaults 6817 and 6818.
port=$((30000 + $$ % 10000 * 2))
cat >"$top/slurm.conf" <<CONF
ClusterName=korvotest
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$top/munge/munge.socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
# First in, first out, scheduled at every submission and completion; CPUs,
# not whole nodes, are allocated, so two one-CPU tasks share the node.
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerParameters=batch_sched_delay=0
StateSaveLocation=$top/state
SlurmdSpoolDir=$top/spool
SlurmctldPidFile=$top/slurmctld.pid
SlurmdPidFile=$top/slurmd.pid
SlurmctldLogFile=$top/log/slurmctld.log
SlurmdLogFile=$top/log/slurmd.log
NodeName=korvonode NodeAddr=127.0.0.1 NodeHostname=$(hostname) CPUs=2 State=UNKNOWN
PartitionName=korvo Nodes=korvonode Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$top/slurm.conf

slurmctld -D -f "$SLURM_CONF" >"$top/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" -N korvonode >"$top/log/slurmd.out" 2>&1 &
pids+=($!)
for _ in $(seq 150); do
  state=$(timeout 5 sinfo -h -n korvonode -o %T 2>/dev/null || true)
  [ "$state" = idle ] && break
  sleep 0.2
done
[ "$state" = idle ] || fail "the private node did not become idle (state \"$state\")"
echo "private Slurm up: node idle"

# Three short identifications of the drained example (10 candidates, 5
# generations), the same folders once more for the direct runs, one entry
# whose solver input is broken (korvo stops with a file error) and one folder
# that is never run.
work=$top/work
# KORVO_SLURM_TEST_POPSIZE and _GENERATIONS make them larger (bench/cluster_array.sh).
popsize=${KORVO_SLURM_TEST_POPSIZE:-10}
generations=${KORVO_SLURM_TEST_GENERATIONS:-5}
make_folder() {
  cp -r "$repo/examples/drained" "$1"
  sed -i "s/^\(PopSize *\)[0-9]*/\1$popsize/; s/^\(GenMax *\)[0-9]*/\1$generations/" "$1/GA/triax.GA"
}
mkdir -p "$work/array" "$work/direct" "$top/scratch"
for n in 1 2 3; do
  make_folder "$work/array/f$n"
  make_folder "$work/direct/f$n"
done
make_folder "$work/array/broken"
echo "not a solver input" >"$work/array/broken/FEM/triax.INP"
make_folder "$work/unrun"
cat >"$work/folders.txt" <<LIST
# three identifications and one that fails
$work/array/f1
$work/array/f2

$work/array/f3
$work/array/broken
LIST

# The direct runs go two at a time, one solver each, as on a two-core workstation.
direct_run() {
  local f=$work/direct/f$1
  "$korvo" --batch --exp "$f/triax_synthetic.exp.txt" --fem "$f/FEM/triax.INP" --ga "$f/GA/triax.GA" \
    --seed "$1" --jobs 1 >"$top/log/direct-$1.log" 2>&1 || { echo "direct run $1 ended with $?" >&2; return 1; }
}
export -f direct_run
export korvo work top
started=$(date +%s.%N)
printf '%s\n' 1 2 3 | xargs -P 2 -I{} bash -c 'direct_run {}' || fail "a direct run failed"
direct_seconds=$(echo "$(date +%s.%N) - $started" | bc)

started=$(date +%s.%N)
submitted_at=$(date +%T.%N)
job=$(KORVO=$korvo KORVO_SCRATCH=$top/scratch "$cluster/submit.sh" --throttle 2 --cpus 1 "$work/folders.txt" \
  --output="$top/log/task-%a.log")
[[ $job =~ ^[0-9]+$ ]] || fail "submit.sh printed \"$job\", not a job id"
for _ in $(seq 1500); do
  [ -z "$(timeout 5 squeue -h -j "$job" 2>/dev/null)" ] && break
  sleep 0.2
done
[ -z "$(timeout 5 squeue -h -j "$job" 2>/dev/null)" ] || fail "job $job still queued or running after 300 s"
emptied_at=$(date +%T.%N)
array_seconds=$(echo "$(date +%s.%N) - $started" | bc)
for log in "$top"/log/task-*.log; do sed "s/^/  task ${log##*task-}: /" "$log"; done
job=
# The array's own delays, from the tasks' start and end times: submission to
# the first two starts, a slot freed to the next start, last end to an empty queue.
cat "$top"/log/task-*.log | awk -v submitted="$submitted_at" -v emptied="$emptied_at" \
  -v direct="$direct_seconds" -v array="$array_seconds" -v popsize="$popsize" -v generations="$generations" '
  function seconds(t) { split(t, p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
  function sort(a, n,   i, j, x) { for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { x = a[j]; a[j] = a[j - 1]; a[j - 1] = x } }
  / started / { for (i = 1; i <= NF; ++i) if ($i == "started") start[++s] = seconds($(i + 1)) }
  /\(ended / { t = $NF; sub(/\)$/, "", t); finish[++f] = seconds(t) }
  END {
    sort(start, s); sort(finish, f)
    printf "three identifications (%d candidates, %d generations), two at a time with one CPU each: direct (xargs -P 2) %.1f s, job array (plus a failing entry) %.1f s from sbatch to an empty queue\n", popsize, generations, direct, array
    printf "array delays: submission to start %.2f and %.2f s; slot freed to the next start", start[1] - seconds(submitted), start[2] - seconds(submitted)
    for (k = 3; k <= s; ++k) printf " %.2f", start[k] - finish[k - 2]
    printf " s; last end to an empty queue %.2f s\n", seconds(emptied) - finish[f]
  }'

table=$top/table.csv
"$korvo" --collect "$work"/array/f1 "$work"/array/f2 "$work"/array/f3 "$work"/array/broken "$work"/unrun \
  >"$table" || fail "korvo --collect ended with $?"
cat "$table"
column_of() { head -1 "$table" | tr ',' '\n' | grep -nx "$1" | cut -d: -f1; }
cell() { awk -F, -v row="$1" -v col="$(column_of "$2")" 'NR == row + 1 { print $col }' "$table"; }

[ "$(wc -l <"$table")" -eq 6 ] || fail "expected a header and 5 rows"
# shellcheck source=scripts/example_lib.sh
source "$repo/scripts/example_lib.sh"
for n in 1 2 3; do
  [ "$(cell "$n" folder)" = "$work/array/f$n" ] || fail "row $n is not folder f$n"
  [ "$(cell "$n" tests)" = triax_synthetic ] || fail "row $n: tests \"$(cell "$n" tests)\""
  [ "$(cell "$n" status)" = "done" ] || fail "row $n: status \"$(cell "$n" status)\""
  [ "$(cell "$n" exit_code)" = 0 ] || fail "row $n: exit code \"$(cell "$n" exit_code)\""
  # The best objective of the direct run, from the last record of its best file.
  direct=$(awk 'NF == 20 && $1 ~ /^[0-9]+$/ { best = $2 } END { print best }' "$work/direct/f$n/GA/triax.best.txt")
  collected=$(cell "$n" best_objective)
  awk -v a="$direct" -v b="$collected" 'BEGIN { exit !(a != "" && a + 0 > 0 && a - b < 1e-9 && b - a < 1e-9) }' ||
    fail "row $n: best objective $collected, the direct run found $direct"
  for file in triax.best.txt triax.statistics.txt triax.PHT; do
    cmp -s "$work/array/f$n/GA/$file" "$work/direct/f$n/GA/$file" || fail "f$n: GA/$file differs from the direct run's"
  done
  # The fit error: the deviator columns of the best-fit table, read by the examples' own reader.
  expected=$(best_fit_rms "$work/array/f$n/triax_synthetic.exp.txt.best.txt" 2 3 | awk '{ print $3 }')
  awk -v a="$expected" -v b="$(cell "$n" deviator_rms_percent)" 'BEGIN { d = a - b; exit !(d < 0.0015 && d > -0.0015) }' ||
    fail "row $n: fit error $(cell "$n" deviator_rms_percent) %, the best-fit table gives $expected %"
done
[ "$(cell 4 status),$(cell 4 failed_step),$(cell 4 exit_code)" = "failed,batch,1" ] ||
  fail "the broken folder: \"$(cell 4 status),$(cell 4 failed_step),$(cell 4 exit_code)\""
[ "$(cell 5 status)" = "not run" ] || fail "the unrun folder: status \"$(cell 5 status)\""
[ "$("$cluster/pending_tasks.sh" "$work/folders.txt")" = 4 ] || fail "pending_tasks.sh does not name entry 4 alone"
[ -z "$(ls -A "$top/scratch")" ] || fail "scratch folders left behind: $(ls "$top/scratch")"
echo "slurm job array: 3 identifications collected as done, with the direct runs' best objectives"

# A task that reaches its time limit: Slurm's warning signal (--signal=B:USR1,
# sent at the controller's next time-limit check once less than 58 s are
# left of the 1-minute limit: 2 to about 32 s after the start) stops it
# cleanly; it is recorded as interrupted, named by pending_tasks.sh, and its
# resubmission continues and ends with the engine files of an uninterrupted
# run. A solver wrapper that waits 0.25 s before each run makes the
# identification last about a minute whatever the machine's speed, while
# using little CPU.
make_slow_folder() {
  make_folder "$1"
  sed -i "s/^\(GenMax *\)[0-9]*/\115/" "$1/GA/triax.GA"
  # Slow per candidate: the stand-in does not serve (korvo then starts a
  # solver process per candidate) and waits before each run.
  printf '#!/bin/sh\nfor a in "$@"; do [ "$a" != --serve ] || exit 2; done\nsleep 0.25\nexec "%s" "$@"\n' \
    "$(dirname "$korvo")/kestrin" >"$1/FEM/kestrin"
  chmod 755 "$1/FEM/kestrin"
}
make_slow_folder "$work/array/long"
make_slow_folder "$work/direct/long"
echo "$work/array/long" >"$work/long.txt"
"$korvo" --batch --exp "$work/direct/long/triax_synthetic.exp.txt" --fem "$work/direct/long/FEM/triax.INP" \
  --ga "$work/direct/long/GA/triax.GA" --seed 1 --jobs 1 >"$top/log/direct-long.log" 2>&1 &
direct_long=$!
pids+=("$direct_long")
wait_for_queue() {
  for _ in $(seq 1500); do
    [ -z "$(timeout 5 squeue -h -j "$job" 2>/dev/null)" ] && break
    sleep 0.2
  done
  [ -z "$(timeout 5 squeue -h -j "$job" 2>/dev/null)" ] || fail "job $job still queued or running after 300 s"
  job=
}
job=$(KORVO=$korvo KORVO_SCRATCH=$top/scratch "$cluster/submit.sh" --cpus 1 "$work/long.txt" \
  --time=1 --signal=B:USR1@58 --output="$top/log/long-1.log")
[[ $job =~ ^[0-9]+$ ]] || fail "submit.sh printed \"$job\", not a job id"
wait_for_queue
sed "s/^/  long task: /" "$top/log/long-1.log"
record=$work/array/long/GA/triax.exit.txt
[ "$(cat "$record" 2>/dev/null)" = "batch interrupted" ] ||
  fail "the task at its time limit recorded \"$(cat "$record" 2>/dev/null)\", not \"batch interrupted\""
grep -q "interrupted (SIGTERM)" "$work/array/long/GA/triax.korvo.log" || fail "korvo did not say it was interrupted"
[ ! -e "$work/array/long/FEM/.jobs" ] || fail "the interrupted run left FEM/.jobs"
"$korvo" --collect "$work/array/long" >"$top/long.csv" || true
[ "$(awk -F, 'NR == 2 { print $4 }' "$top/long.csv")" = interrupted ] || fail "collect: $(cat "$top/long.csv")"
pending=$("$cluster/pending_tasks.sh" "$work/long.txt")
[ "$pending" = 1 ] || fail "pending_tasks.sh names \"$pending\" for the interrupted entry"
job=$(KORVO=$korvo KORVO_SCRATCH=$top/scratch "$cluster/submit.sh" --tasks "$pending" --cpus 1 "$work/long.txt" \
  --output="$top/log/long-2.log")
wait_for_queue
sed "s/^/  resubmitted: /" "$top/log/long-2.log"
wait "$direct_long" || fail "the direct run of the long identification ended with $?"
[ "$(cat "$record")" = "$(printf 'batch 0\nbest 0')" ] || fail "the resubmission recorded \"$(cat "$record")\""
for file in triax.best.txt triax.statistics.txt triax.PHT; do
  cmp -s "$work/array/long/GA/$file" "$work/direct/long/GA/$file" ||
    fail "long: GA/$file of the interrupted and continued run differs from the uninterrupted run's"
done
[ -z "$("$cluster/pending_tasks.sh" "$work/long.txt")" ] || fail "the continued entry is still pending"
[ -z "$(ls -A "$top/scratch")" ] || fail "scratch folders left behind: $(ls "$top/scratch")"
echo "slurm time limit: the task was interrupted, recorded, resubmitted and ended as an uninterrupted run"
