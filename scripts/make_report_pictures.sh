#!/usr/bin/env bash
# The pictures of the report in docs/: the drained and the undrained example
# identified (seed 1), their reports written with --best --report as HTML
# and as PDF, the HTML rendered by headless Chromium, the PDF's pages by
# pdftoppm (Debian packages chromium and poppler-utils).
#   scripts/make_report_pictures.sh [BUILD_DIR]
# writes docs/report_<example>_browser.png (the HTML as Chromium shows it,
# cut to the first figures) and docs/report_<example>_pdf_<page>.png.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-$here/build}
korvo=$build/bin/korvo
for program in chromium pdftoppm; do
  command -v "$program" >/dev/null || {
    echo "make_report_pictures: $program is not installed (Debian: apt-get install chromium poppler-utils)" >&2
    exit 1
  }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox) # Chromium's sandbox refuses root
for example in drained undrained; do
  cp -r "$here/examples/$example" "$work/$example"
  files=(--exp "$work/$example/triax_synthetic.exp.txt" --fem "$work/$example/FEM/triax.INP"
    --ga "$work/$example/GA/triax.GA")
  analysis=()
  [ "$example" = drained ] || analysis=(--effective)
  "$korvo" --batch "${files[@]}" "${analysis[@]}" --seed 1 >"$work/$example.log" 2>&1
  for kind in html pdf; do
    "$korvo" --batch "${files[@]}" "${analysis[@]}" --best --report "$work/$example/report.$kind" \
      >>"$work/$example.log" 2>&1
  done
  chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --hide-scrollbars "${sandbox[@]}" \
    --user-data-dir="$work/chromium-$example" --window-size=1000,1760 \
    --screenshot="$here/docs/report_${example}_browser.png" "file://$work/$example/report.html" \
    >>"$work/$example.log" 2>&1 || true
  [ -s "$here/docs/report_${example}_browser.png" ] || {
    echo "make_report_pictures: Chromium wrote no screenshot of the $example report" >&2
    exit 1
  }
  rm -f "$here/docs/report_${example}_pdf_"*.png
  pdftoppm -r 60 -png "$work/$example/report.pdf" "$work/page"
  for page in "$work"/page-*.png; do
    number=${page##*-}
    mv "$page" "$here/docs/report_${example}_pdf_${number}"
  done
  echo "make_report_pictures: $example: docs/report_${example}_browser.png," \
    "$(ls "$here/docs/report_${example}_pdf_"*.png | wc -l) PDF pages"
done
