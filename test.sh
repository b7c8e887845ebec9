#!/usr/bin/env bash
# Sets everything up, builds, and runs every test through CTest.
#   ./test.sh              Release build in build/
#   ./test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

build_dir=build
cmake_args=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = "--sanitize" ]; then
  build_dir=build-sanitize
  cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRIAX_SANITIZE=ON)
fi

./scripts/setup.sh
cmake -S . -B "$build_dir" "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
# The cluster test (label slurm) starts a private Slurm; it needs the Slurm
# and munge programs, which this script does not install.
slurm_programs=(munged mungekey slurmctld slurmd sbatch squeue scontrol sinfo scancel)
for program in "${slurm_programs[@]}"; do
  if ! PATH="$PATH:/usr/sbin:/sbin" command -v "$program" >/dev/null; then
    echo "test.sh: skipping the Slurm job-array test (slurm.job_array): $program is not installed" \
      "(Debian: apt-get install --no-install-recommends slurmctld slurmd slurm-client munge)"
    break
  fi
done
if [ "$(id -u)" -ne 0 ]; then
  echo "test.sh: skipping the Slurm job-array test (slurm.job_array): it must run as root to start slurmd"
fi
if ! command -v chromium >/dev/null; then
  echo "test.sh: skipping the report's browser test (korvo_report_browser_test): chromium is not installed" \
    "(Debian: apt-get install --no-install-recommends chromium)"
fi
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
