#!/usr/bin/env bash
# `cmake --install BUILD --prefix P` on a fresh prefix: the three programs
# in P/bin, the examples and docs in P/share/korvo, and the installed korvo
# identifying a copy of the installed drained example with the engine and
# the solver found beside it (no build folder on the PATH).
#   install_prefix_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
for program in korvo dorn kestrin; do
  [ -x "$prefix/bin/$program" ] || { echo "FAIL: $prefix/bin/$program was not installed"; exit 1; }
done
for file in share/korvo/examples/drained/triax_synthetic.exp.txt share/korvo/examples/drained/GA/triax.GA \
  share/korvo/doc/README.md share/korvo/doc/user-guide.md share/korvo/doc/options.md; do
  [ -f "$prefix/$file" ] || { echo "FAIL: $prefix/$file was not installed"; exit 1; }
done
[ ! -e "$prefix/share/korvo/examples/tests" ] || { echo "FAIL: the examples' test sources were installed"; exit 1; }
cp -r "$prefix/share/korvo/examples/drained" "$work/drained"
cd "$work/drained"
# The engine and the solver can only come from P/bin: nothing else is on the PATH.
if ! env -i PATH=/usr/bin:/bin HOME="$work" "$prefix/bin/korvo" --batch --exp triax_synthetic.exp.txt \
  --fem FEM/triax.INP --ga GA/triax.GA --seed 1 --jobs 2 --no-identifiability >korvo.log 2>&1; then
  echo "FAIL: the installed korvo could not identify the installed example:"
  cat korvo.log
  exit 1
fi
grep -q "^Best objective:" korvo.log || { echo "FAIL: no result printed"; cat korvo.log; exit 1; }
[ -s GA/triax.best.txt ] || { echo "FAIL: no best file"; exit 1; }
echo "installed korvo identified the example: $(grep '^Best objective:' korvo.log)"
