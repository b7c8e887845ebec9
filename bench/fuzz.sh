#!/usr/bin/env bash
# Builds the libFuzzer targets of the file readers (fuzz/) with clang, ASan
# and UBSan in build-fuzz/, and runs each for a given number of seconds.
#   bench/fuzz.sh [SECONDS [TARGET...]]    default: 300 s, every target
# Environment: FUZZ_JOBS targets at a time (default 2), FUZZ_BUILD build folder.
# Each target starts from fuzz/corpus/<target>/ (copied, the seeds stay as
# they are); inputs it finds go to <build>/corpus/<target>/, crashes, hangs
# and sanitizer reports to <build>/findings/<target>/, its log to
# <build>/logs/<target>.log. A table of executions and findings ends the run;
# the exit code is non-zero when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-300}
shift || true
# Absolute: the targets change their working directory to a scratch folder.
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
jobs=${FUZZ_JOBS:-2}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
  -DTRIAX_FUZZ=ON -DKORVO_WINDOW=OFF >/dev/null
if [ $# -gt 0 ]; then
  targets=("$@")
  cmake --build "$build" -j"$jobs" --target "${targets[@]/#/fuzz_}"
else
  cmake --build "$build" -j"$jobs" --target fuzz_targets
  mapfile -t targets < <(cd "$build/bin" && ls fuzz_* | sed 's/^fuzz_//')
fi

mkdir -p "$build/logs"
run_target() {
  local target=$1
  local corpus="$build/corpus/$target" findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  if [ -d "fuzz/corpus/$target" ]; then cp -n fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true; fi
  # Fork mode: every finding is kept and the run goes on.
  "$build/bin/fuzz_$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -dict="$PWD/fuzz/readers.dict" -print_final_stats=1 -artifact_prefix="$findings/" -fork=1 -ignore_crashes=1 \
    -ignore_timeouts=1 -ignore_ooms=1 >"$build/logs/$target.log" 2>&1 || true
}

running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-24s %12s %9s\n' target executions findings
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  # In fork mode the last progress line "#<executions>: cov: ..." holds the total.
  execs=$(grep -o '^#[0-9]*: cov' "$log" | tail -n 1 | tr -dc '0-9')
  found=$(find "$build/findings/$target" -type f | wc -l)
  printf '%-24s %12s %9s\n' "$target" "$execs" "$found"
  [ "$found" -eq 0 ] || status=1
done
exit $status
