#!/usr/bin/env bash
#SBATCH --job-name=korvo
#SBATCH --output=korvo-%A_%a.out
#SBATCH --signal=B:USR1@120
# One task of the job array: entry SLURM_ARRAY_TASK_ID of a folder list.
# Submit it with submit.sh, which sets the array from the list's length:
#
#   sbatch --array=1-N[%M] --cpus-per-task=C \
#          --export=ALL,KORVO_CLUSTER_DIR=/path/to/scripts/cluster korvo_array.sbatch LIST
#
# LIST holds one working folder a line, optionally followed by korvo options
# for that folder (e.g. "site/BH3 --effective"); blank lines and lines
# starting with '#' are no entries. Relative folders are taken from the
# folder sbatch was called in. Entry N is identified with --seed N and
# --jobs set to the task's CPUs, in node-local scratch (run_folder.sh).
#
# Some 120 s before the time limit Slurm sends SIGUSR1 to this script
# (--signal=B:USR1@120; give another --signal to sbatch to change it):
# run_folder.sh stops korvo cleanly, records "batch interrupted" and copies
# the folder back, and a resubmission continues the identification.
set -uo pipefail

list=${1:?usage: korvo_array.sbatch LIST}
: "${SLURM_ARRAY_TASK_ID:?not a task of a job array (submit with submit.sh)}"
runner=${KORVO_CLUSTER_DIR:?KORVO_CLUSTER_DIR names the scripts/cluster folder (submit.sh sets it)}/run_folder.sh
cd "${SLURM_SUBMIT_DIR:-.}" || exit 1

entry=$(awk -v n="$SLURM_ARRAY_TASK_ID" '{ sub(/\r$/, "") } NF && $1 !~ /^#/ && ++k == n { print; exit }' "$list")
if [ -z "$entry" ]; then
  echo "korvo_array.sbatch: $list has no entry $SLURM_ARRAY_TASK_ID" >&2
  exit 1
fi
read -r -a words <<<"$entry"
exec "$runner" --seed "$SLURM_ARRAY_TASK_ID" --jobs "${SLURM_CPUS_PER_TASK:-1}" "${words[@]}"
