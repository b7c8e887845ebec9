#!/usr/bin/env bash
# Runs the identification(s) of one working folder in node-local scratch and
# copies the results back: the unit of work of the cluster job array, and of
# a workstation running a folder list with xargs -P or GNU parallel.
#
#   run_folder.sh [--seed N] [--jobs N] FOLDER [KORVO OPTIONS...]
#
# FOLDER holds NAME.exp.txt, FEM/NAME.INP (and its companions) and
# GA/NAME.GA, as korvo --new-test makes it; the bundled examples, whose
# measured file is named apart from the GA and FEM files, work as well.
# Each GA/NAME.GA is one identification. When the folder holds one, every
# measured file *.exp.txt is one of its tests (several are identified
# jointly); when it holds several, identification NAME takes NAME.exp.txt.
# The solver input of test T is FEM/T.INP, else FEM/NAME.INP, else the only
# main input in FEM/.
#
# Per identification: korvo --batch (with --jobs and --seed and the KORVO
# OPTIONS, e.g. --effective), then, when that ended with 0, korvo --batch
# --best for the best-fit table. Their exit codes are written to
# GA/NAME.exit.txt ("batch CODE", then "best CODE"), korvo's output to
# GA/NAME.korvo.log. The whole folder is copied to a scratch folder under
# $KORVO_SCRATCH (else $TMPDIR, else /tmp) first, because an identification
# opens and deletes solver files some 250,000 times, which a shared network
# file system should not see from hundreds of tasks; the folder is copied
# back whatever korvo's exit code.
#
# A run that was begun goes on where it stopped: an identification recorded
# as "batch interrupted", or whose engine files exist without an exit record
# (a task killed at its time limit), is continued (korvo --continue); one
# recorded as "batch 0" only has its best candidate run again when that is
# not recorded as done.
#
# SIGUSR1 or SIGTERM (the scheduler's warning before the time limit, sbatch
# --signal=B:USR1@SECONDS as korvo_array.sbatch asks for; or scancel) stops
# korvo cleanly: it ends its solver runs and keeps the engine's files. The
# step is then recorded as "batch interrupted" (or "best interrupted"), no
# further identification is started, and the folder is copied back as always,
# so that a resubmission continues from there.
#
# korvo is $KORVO, else korvo on the PATH, else build/bin/korvo of this
# repository. --jobs defaults to $SLURM_CPUS_PER_TASK, else the processors
# this process may use. Exit code: the first non-zero code of korvo (128 +
# the signal for an interrupted run), 0 when every identification ended with
# 0, 1 on a problem of the folder or the copy.
set -uo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
seed=
jobs=
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) seed=${2:?--seed needs a value}; shift 2 ;;
    --jobs) jobs=${2:?--jobs needs a value}; shift 2 ;;
    -h | --help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
  esac
done
if [ $# -lt 1 ]; then
  echo "usage: run_folder.sh [--seed N] [--jobs N] FOLDER [KORVO OPTIONS...]" >&2
  exit 2
fi
folder=$1
shift
echo "$folder: started $(date +%T.%N) on $(hostname -s)"
if [ ! -d "$folder/GA" ]; then
  echo "run_folder.sh: $folder: not a working folder (no GA/ sub-folder)" >&2
  exit 1
fi

korvo=${KORVO:-}
if [ -z "$korvo" ]; then
  korvo=$(command -v korvo || true)
  [ -n "$korvo" ] || korvo=$here/../../build/bin/korvo
fi
if [ ! -x "$korvo" ]; then
  echo "run_folder.sh: no korvo program at \"$korvo\" (set KORVO)" >&2
  exit 1
fi
[ -n "$jobs" ] || jobs=${SLURM_CPUS_PER_TASK:-$(nproc)}

scratch_base=${KORVO_SCRATCH:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$scratch_base/korvo-task.XXXXXX") || {
  echo "run_folder.sh: cannot make a scratch folder under $scratch_base" >&2
  exit 1
}
trap 'rm -rf "$work"' EXIT
# A stop request is handed to the running korvo, which stops cleanly; this
# script then only records and copies back.
stop=
korvo_pid=
trap 'stop=yes; [ -z "$korvo_pid" ] || kill -TERM "$korvo_pid" 2>/dev/null' USR1 TERM INT
# Runs korvo in the background, so that a trap is handled while it runs, and
# waits for its end; its exit code is left in $code.
run_korvo() {
  "$korvo" "$@" &
  korvo_pid=$!
  while :; do
    wait "$korvo_pid"
    code=$?
    kill -0 "$korvo_pid" 2>/dev/null || break
  done
  korvo_pid=
}
if ! cp -a "$folder/." "$work/"; then
  echo "run_folder.sh: cannot copy $folder to $work" >&2
  exit 1
fi

shopt -s nullglob
identifications=()
for ga in "$work"/GA/*.GA; do
  name=${ga##*/}
  identifications+=("${name%.GA}")
done
measured=()
for exp in "$work"/*.exp.txt; do
  name=${exp##*/}
  measured+=("${name%.exp.txt}")
done
main_inputs=()
for inp in "$work"/FEM/*.INP; do
  case "$inp" in *.MSH.INP | *.LOAD.INP | *.DISP.INP) continue ;; esac
  main_inputs+=("$inp")
done

status=0
if [ ${#identifications[@]} -eq 0 ]; then
  echo "run_folder.sh: $folder: no GA settings file GA/NAME.GA" >&2
  status=1
fi
for name in "${identifications[@]}"; do
  tests=()
  if [ ${#identifications[@]} -eq 1 ]; then
    tests=("${measured[@]}")
  elif [ -f "$work/$name.exp.txt" ]; then
    tests=("$name")
  fi
  exit_record=$work/GA/$name.exit.txt
  log=$work/GA/$name.korvo.log
  files=()
  for test in "${tests[@]}"; do
    if [ -f "$work/FEM/$test.INP" ]; then
      fem=$work/FEM/$test.INP
    elif [ -f "$work/FEM/$name.INP" ]; then
      fem=$work/FEM/$name.INP
    elif [ ${#main_inputs[@]} -eq 1 ]; then
      fem=${main_inputs[0]}
    else
      fem=
    fi
    if [ -z "$fem" ]; then
      echo "run_folder.sh: $folder: no solver input for test $test (FEM/$test.INP)" >&2
      files=()
      break
    fi
    files+=(--exp "$work/$test.exp.txt" --fem "$fem")
  done
  if [ ${#files[@]} -eq 0 ]; then
    echo "run_folder.sh: $folder: identification $name has no measured file with a solver input" >&2
    [ $status -ne 0 ] || status=1
    continue
  fi
  if [ -n "$stop" ]; then
    echo "$folder $name: not started, the task was asked to stop"
    [ -f "$exit_record" ] || [ ! -f "$work/GA/$name.DORN" ] || echo "batch interrupted" >"$exit_record"
    continue
  fi
  # What an earlier task did: "batch 0" (then perhaps "best CODE"), "batch
  # interrupted", another code, or nothing.
  batch_done=no
  resume=()
  if [ -f "$exit_record" ] && grep -q '^batch 0' "$exit_record"; then
    batch_done=yes
  elif grep -q '^batch interrupted' "$exit_record" 2>/dev/null ||
    { [ ! -f "$exit_record" ] && [ -f "$work/GA/$name.DORN" ]; }; then
    resume=(--continue)
  fi
  if [ $batch_done = yes ] && grep -q '^best 0' "$exit_record"; then
    echo "$folder $name: done already"
    continue
  fi
  seeded=()
  [ -z "$seed" ] || seeded=(--seed "$seed")
  # --fresh (in the list's options) starts the first attempt afresh, not a continuation.
  options=()
  for option in "$@"; do
    [ "$option" = --fresh ] && { [ ${#resume[@]} -gt 0 ] || [ $batch_done = yes ]; } && continue
    options+=("$option")
  done
  started=$SECONDS
  code=0
  if [ $batch_done = no ]; then
    run_korvo --batch "${files[@]}" --ga "$work/GA/$name.GA" --jobs "$jobs" "${seeded[@]}" "${resume[@]}" "${options[@]}" \
      >>"$log" 2>&1
    if [ -n "$stop" ] && [ $code -ne 0 ]; then
      echo "batch interrupted" >"$exit_record"
    else
      echo "batch $code" >"$exit_record"
    fi
  else
    grep '^batch' "$exit_record" >"$exit_record.new" && mv "$exit_record.new" "$exit_record"
  fi
  if [ $code -eq 0 ] && [ -n "$stop" ]; then
    echo "best interrupted" >>"$exit_record"
  elif [ $code -eq 0 ]; then
    best_options=()
    for option in "${options[@]}"; do [ "$option" = --fresh ] || best_options+=("$option"); done
    run_korvo --batch "${files[@]}" --ga "$work/GA/$name.GA" --best "${best_options[@]}" >>"$log" 2>&1
    if [ -n "$stop" ] && [ $code -ne 0 ]; then
      echo "best interrupted" >>"$exit_record"
    else
      echo "best $code" >>"$exit_record"
    fi
  fi
  [ -z "$stop" ] || echo "$folder $name: interrupted, to be continued"
  echo "$folder $name: exit $code after $((SECONDS - started)) s (ended $(date +%T.%N))"
  [ $code -eq 0 ] || [ $status -ne 0 ] || status=$code
  [ -z "$stop" ] || [ $status -ne 0 ] || status=143
done

if ! cp -a "$work/." "$folder/"; then
  echo "run_folder.sh: cannot copy the results back from $work to $folder" >&2
  exit 1
fi
exit $status
