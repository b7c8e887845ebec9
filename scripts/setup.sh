#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing need, only those
# that are missing. Idempotent; runs `apt-get update` at most once, and only
# when something must be installed. Needs root (or sudo) only then.
set -euo pipefail

packages=(
  build-essential   # g++, make
  cmake
  libgtest-dev      # GoogleTest
  googletest
  libbenchmark-dev  # Google Benchmark
  qt6-base-dev      # Qt 6 Widgets for korvo's window
  qt6-svg-dev       # Qt Svg: the SVG pictures and the report's inline figures
  libgl1-mesa-dev   # OpenGL headers that Qt 6's CMake files ask for
  libceres-dev      # Ceres Solver: korvo's bounded least-squares polish and covariance
  libeigen3-dev     # Eigen: the linear algebra around it
  libcli11-dev      # CLI11: korvo's option tables and their help (header-only)
)
# Optional helpers: clang (fuzz targets, sanitizer builds), hyperfine, valgrind (callgrind's
# instruction counts), linux-perf and bc (benchmarks) and xvfb (xvfb-run: the workbench's
# screenshots in docs/ on a virtual display).
optional=(clang libclang-rt-14-dev hyperfine valgrind linux-perf bc xvfb)

missing=()
for p in "${packages[@]}" "${optional[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# Required packages must install; optional ones may be unavailable.
req_missing=()
for p in "${missing[@]}"; do
  for q in "${packages[@]}"; do
    [ "$p" = "$q" ] && req_missing+=("$p")
  done
done
if [ ${#req_missing[@]} -gt 0 ]; then
  $SUDO apt-get install -y -qq --no-install-recommends "${req_missing[@]}"
fi
for p in "${optional[@]}"; do
  for q in "${missing[@]}"; do
    if [ "$p" = "$q" ]; then
      $SUDO apt-get install -y -qq --no-install-recommends "$p" || echo "setup: optional package $p not installed"
    fi
  done
done
