#!/usr/bin/env bash
# Submits a folder list as a Slurm job array: one task per entry, each a
# whole identification (run_folder.sh through korvo_array.sbatch).
#
#   submit.sh [--throttle M] [--tasks SPEC] [--cpus C] LIST [SBATCH OPTIONS...]
#
#   --throttle M   at most M tasks run at once (the array's "%M")
#   --tasks SPEC   only these entries, e.g. "3,7,12-15" (resubmitting the
#                  failed ones: --tasks "$(pending_tasks.sh LIST)")
#   --cpus C       CPUs per task (default 2); korvo runs that many solvers at once
#   SBATCH OPTIONS are passed to sbatch as they are (--partition, --time,
#                  --mem, --account, --output ...).
#
# Prints the job id. korvo must be reachable from the nodes: $KORVO, korvo on
# the PATH, or build/bin/korvo of this repository on a shared file system.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
throttle=
tasks=
cpus=2
while [ $# -gt 0 ]; do
  case "$1" in
    --throttle) throttle=${2:?--throttle needs a number}; shift 2 ;;
    --tasks) tasks=${2:?--tasks needs a list of entries}; shift 2 ;;
    --cpus) cpus=${2:?--cpus needs a number}; shift 2 ;;
    -h | --help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
  esac
done
if [ $# -lt 1 ]; then
  echo "usage: submit.sh [--throttle M] [--tasks SPEC] [--cpus C] LIST [SBATCH OPTIONS...]" >&2
  exit 2
fi
list=$1
shift
if [ ! -r "$list" ]; then
  echo "submit.sh: cannot read the folder list $list" >&2
  exit 1
fi
entries=$(awk '{ sub(/\r$/, "") } NF && $1 !~ /^#/ { ++k } END { print k + 0 }' "$list")
if [ "$entries" -eq 0 ]; then
  echo "submit.sh: $list lists no folder" >&2
  exit 1
fi
array_range=${tasks:-1-$entries}
[ -z "$throttle" ] || array_range="$array_range%$throttle"
if [ -z "${KORVO:-}" ] && ! command -v korvo >/dev/null && [ -x "$here/../../build/bin/korvo" ]; then
  KORVO=$(cd "$here/../../build/bin" && pwd)/korvo
  export KORVO
fi
list_path=$(cd "$(dirname "$list")" && pwd)/$(basename "$list")
# The tasks inherit this environment (sbatch's default --export=ALL), which
# names the scripts folder; a list of variables after --export would make
# slurmd build a login environment first, seconds per task.
KORVO_CLUSTER_DIR=$here
export KORVO_CLUSTER_DIR
exec sbatch --parsable --array="$array_range" --cpus-per-task="$cpus" "$@" "$here/korvo_array.sbatch" "$list_path"
