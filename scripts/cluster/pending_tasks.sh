#!/usr/bin/env bash
# Prints the entries of a folder list whose identifications are not all done
# (comma-separated, as submit.sh --tasks takes them): folders never run,
# folders where korvo ended with a non-zero code (GA/NAME.exit.txt), and
# those interrupted at their time limit ("batch interrupted", "best
# interrupted"), which a resubmission continues.
#
#   pending_tasks.sh LIST
set -euo pipefail
list=${1:?usage: pending_tasks.sh LIST}
pending=()
n=0
while IFS= read -r line || [ -n "$line" ]; do
  line=${line%$'\r'}
  read -r -a words <<<"$line"
  [ ${#words[@]} -gt 0 ] || continue
  case "${words[0]}" in \#*) continue ;; esac
  n=$((n + 1))
  done=yes
  found=no
  for ga in "${words[0]}"/GA/*.GA; do
    [ -f "$ga" ] || continue
    found=yes
    record=${ga%.GA}.exit.txt
    if [ ! -f "$record" ] || ! grep -q '^batch 0' "$record" || grep -Eq '^best ([1-9]|interrupted)' "$record"; then
      done=no
    fi
  done
  [ $found = yes ] && [ $done = yes ] || pending+=("$n")
done <"$list"
(IFS=,; echo "${pending[*]}")
