#!/usr/bin/env bash
# docs/options.md is what scripts/make_option_reference.sh makes of the
# built korvo's help: an option added, renamed or explained anew without
# the reference regenerated fails here, with the difference shown.
#   option_reference_test.sh KORVO
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
made=$(mktemp)
trap 'rm -f "$made"' EXIT
"$here/scripts/make_option_reference.sh" "$1" "$made" >/dev/null
if ! diff -u "$here/docs/options.md" "$made"; then
  echo "FAIL: docs/options.md is stale: run scripts/make_option_reference.sh"
  exit 1
fi
echo "docs/options.md matches korvo's help"
