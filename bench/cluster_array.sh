#!/usr/bin/env bash
# Time of a Slurm job array against the same identifications run directly:
# the cluster test (scripts/cluster/tests/slurm_array_test.sh) with the
# drained example's own size, 20 candidates and 30 generations, three
# identifications two at a time with one CPU each. Needs root and the Slurm
# and munge programs (see scripts/cluster/README.md); prints the figures.
#
#   bench/cluster_array.sh [KORVO_PROGRAM]
set -euo pipefail
cd "$(dirname "$0")/.."
korvo=${1:-build/bin/korvo}
KORVO_SLURM_TEST_POPSIZE=20 KORVO_SLURM_TEST_GENERATIONS=30 \
  scripts/cluster/tests/slurm_array_test.sh "$(cd "$(dirname "$korvo")" && pwd)/$(basename "$korvo")" |
  grep -E '^(three identifications|array delays|slurm job array)'
