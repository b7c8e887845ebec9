#!/usr/bin/env bash
# Sets everything up, builds, and runs an identification on the bundled example.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"

echo
echo "The coordinator's batch mode and the bundled examples are not built yet;"
echo "build/bin/ holds the programs built so far."
exit 0
