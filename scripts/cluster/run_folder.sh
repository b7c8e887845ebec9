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
# korvo is $KORVO, else korvo on the PATH, else build/bin/korvo of this
# repository. --jobs defaults to $SLURM_CPUS_PER_TASK, else the processors
# this process may use. Exit code: the first non-zero code of korvo, 0 when
# every identification ended with 0, 1 on a problem of the folder or the copy.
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
  rm -f "$exit_record"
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
  seeded=()
  [ -z "$seed" ] || seeded=(--seed "$seed")
  started=$SECONDS
  "$korvo" --batch "${files[@]}" --ga "$work/GA/$name.GA" --jobs "$jobs" "${seeded[@]}" "$@" >"$log" 2>&1
  code=$?
  echo "batch $code" >"$exit_record"
  if [ $code -eq 0 ]; then
    "$korvo" --batch "${files[@]}" --ga "$work/GA/$name.GA" --best "$@" >>"$log" 2>&1
    code=$?
    echo "best $code" >>"$exit_record"
  fi
  echo "$folder $name: exit $code after $((SECONDS - started)) s (ended $(date +%T.%N))"
  [ $code -eq 0 ] || [ $status -ne 0 ] || status=$code
done

if ! cp -a "$work/." "$folder/"; then
  echo "run_folder.sh: cannot copy the results back from $work to $folder" >&2
  exit 1
fi
exit $status
