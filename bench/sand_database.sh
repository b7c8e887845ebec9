#!/usr/bin/env bash
# Takes every raw file of the monotonic triaxial sand database (Karlsruhe fine
# sand; T. Wichtmann and T. Triantafyllidis, Acta Geotechnica 2016) from the
# file as published to the identified parameters, exactly as a user would and
# with no file edited:
#   korvo --import RAW NAME.exp.txt --height 100 --radius 50 [--back-pressure first]
#   korvo --new-test DIR NAME.exp.txt [--undrained]
#   the "Identify with" command it prints, with --seed S --jobs J
#   the same command with --best
# and prints one row per test: kind, effective confining stress of the first
# row, deviator RMS in % of the measured peak, pore-pressure RMS in % of the
# largest |u| (undrained), volumetric-strain RMS in % of the largest |eps_v|
# (drained, where the command scores it), the measured friction angle at the peak and at the
# end (from the first estimates), the fitted phip and phir, the best objective
# (larger is better; seeds that found the same fit give the same), the wall
# time of the identification and the values korvo names at a bound.
#
# --joint puts each series of one density into its own series folder with
# --new-test (TMD12-TMD15 at 100-400 kPa, TMD16/17/19/20 at 50-400 kPa,
# TMD21-TMD23 at 50-200 kPa), runs the joint command that folder prints, and
# identifies each test alone too (its own folder, its own printed command);
# it reports each test's RMS jointly beside alone, the joint fit's sum over
# the tests of (RMS q)^2 + (RMS eps_v)^2 per series and in all, the envelope
# (phip, cp, phir, cr) and the joint constants. --no-alone leaves the single
# fits out. A series of undrained tests (--joint --tests "TMU4 TMU6") shows
# the RMS of the pore pressure u where a drained one shows eps_v. A --tests
# group may hold oedometer tests (OE*, best last: the joint command is read
# from the last test's --new-test): they join the drained series, and their
# rows give the axial strain's RMS in the q columns ("oed e1").
#
# Assumption: the database's specimens are 100 mm across and 100 mm high; the
# files do not say so, so --height 100 --radius 50 is given for every triaxial
# test, and --height 20 --radius 35 for the oedometer tests OE* (the strains of
# the one homogeneous element do not depend on its size). Files named TMU* are
# undrained tests (back pressure in u, taken off with --back-pressure first),
# the others drained; the import tells an extension test (TMU10, TMU12) by its
# falling strain and deviator, and an oedometer test by its sigma1 without
# sigma3. An extension test is scored as a compression test; an oedometer test
# on its axial strain against sigma1, whose RMS in % of its largest axial
# strain, its fitted E (the unloading-reloading modulus at p' = 100 kPa),
# E_oed, m, nu, phi0, psif and the objective stand in a
# table of their own after the triaxial tests' (no cell pressure, friction
# angle or deviator); the triaxial table gives the measured deviator of the
# largest magnitude with its sign, negative in extension.
#
#   bench/sand_database.sh [DATABASE] [--work DIR] [--seed N] [--jobs N]
#                          [--tests "TMD12 TMU4 ..."] [--joint] [--no-alone] [--starts K]
#                          [--hold "NAME ..."] [--void-ratio E]
# --hold holds each named variable of a series' GA file at its minimum (m at
# 0: the joint fit without the stiffness law), to compare a joint fit with
# and without a law. --void-ratio E imports every table that has no
# void-ratio column (the undrained records) with --void-ratio E: the state
# law then comes on for their series, with E an assumption of the user's.
# --tests chooses the tests (with --joint: the tests of one series); --starts K
# identifies with K independent searches instead of the printed command's.
# DATABASE defaults to ../shared/data/sand-database beside the repository (or
# beside the main checkout when this is a git worktree); the
# work folder defaults to work/sand-database-seedN-<date>-<time>/ in the
# repository. Nothing is written into the database folder.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/example_lib.sh
source "$here/scripts/example_lib.sh"
korvo="$here/build/bin/korvo"

database="$here/../shared/data/sand-database"
if [ ! -d "$database" ]; then
  # In a git worktree: beside the main checkout.
  common="$(git -C "$here" rev-parse --path-format=absolute --git-common-dir 2>/dev/null)"
  [ -n "$common" ] && database="$(dirname "$common")/../shared/data/sand-database"
fi
work=""
seed=1
jobs=1
tests=""
tests_given=0
joint=0
alone=1
starts=
hold=""
void_ratio=""
while [ $# -gt 0 ]; do
  case "$1" in
  --work) work=$2; shift 2 ;;
  --seed) seed=$2; shift 2 ;;
  --jobs) jobs=$2; shift 2 ;;
  --tests) tests=$2; tests_given=1; shift 2 ;;
  --joint) joint=1; shift ;;
  --no-alone) alone=0; shift ;;
  --starts) starts=$2; shift 2 ;;
  --hold) hold=$2; shift 2 ;;
  --void-ratio) void_ratio=$2; shift 2 ;;
  -h | --help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { print }' "$0"; exit 0 ;;
  -*) echo "sand_database.sh: unknown option $1" >&2; exit 2 ;;
  *) database=$1; shift ;;
  esac
done
[ -d "$database" ] || { echo "sand_database.sh: $database: no such folder" >&2; exit 1; }
database="$(cd "$database" && pwd)"
[ -x "$korvo" ] || { echo "sand_database.sh: $korvo: build korvo, dorn and kestrin first" >&2; exit 1; }
[ -n "$work" ] || work="$here/work/sand-database-seed$seed-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$work" && work="$(cd "$work" && pwd)"
case "$work/" in "$database"/*)
  echo "sand_database.sh: the work folder $work lies in the database folder" >&2; exit 1 ;;
esac
if [ -z "$tests" ]; then
  tests=$(find "$database" -maxdepth 1 \( -name 'TM*.dat' -o -name 'OE*.dat' \) -printf '%f\n' | sed 's/\.dat$//' |
    sort -V | tr '\n' ' ')
fi

# parameters LOG: the last "Best objective" block of a korvo log as "name value"
# lines with the short names (phip, cp, phir, cr ..., and m ... a_psi where
# the GA file searches the optional laws).
parameters() {
  awk -v names="${example_parameter_names[*]} m p_ref e0 e_max e_min Q R a_phi a_psi E_oed K0nc p_p0" '
    BEGIN { n = split(names, short, " ") }
    /^Best objective:/ { k = 0; block = 1; next }
    block && !/^  / { block = 0 }
    block && k < n { v = $NF; for (i = NF; i > 1; --i) if ($i ~ /^-?[0-9.]+$/) { v = $i; break }
                     value[++k] = v; if (k == n) block = 0 }
    END { for (i = 1; i <= n; ++i) print short[i], value[i] }' "$1"
}
value_of() { awk -v n="$2" '$1 == n { print $2 }' <<<"$1"; }

# at_bound LOG: the values korvo names at a bound, "kf2 up, phi0 low", or "-".
at_bound() {
  awk '
    /^Remarks on the identified values:/ { on = 1; next }
    on && /^  [a-z0-9]+ = .* is at the (lower|upper) bound/ { s = s (s ? ", " : "") $1 ($7 == "lower" ? " low" : " up"); next }
    on && /^  phip = .* lies below phir/ { s = s (s ? ", " : "") "phip<phir"; next }
    on && /^  [a-z0-9]+ = .* and [a-z0-9]+ = .* meet at/ { s = s (s ? ", " : "") $1 "=" $5; next }
    on && !/^  / { on = 0 }
    END { print (s ? s : "-") }' "$1"
}

# first_sigma3 EXP: sigma3' of the first row of a measured file (columns
# (s1+s3)/2-u and (s1-s3)/2).
first_sigma3() { awk 'NR == 3 { printf "%.1f", $12 - $11; exit }' "$1"; }

# signed_peak EXP: the measured deviator of the largest magnitude with its
# sign (negative in extension) [kPa].
signed_peak() {
  awk 'NR > 2 && NF >= 15 { q = $15; if ((q < 0 ? -q : q) > (p < 0 ? -p : p)) p = q } END { printf "%.1f", p }' "$1"
}

# sigma1_range EXP: an oedometer test's measured sigma1 [kPa] from the first
# row to the largest, as "0.0-407.1" (columns (s1+s3)/2 and (s1-s3)/2, s3 0).
sigma1_range() {
  awk 'NR > 2 && NF >= 15 { s = $10 + $11; if (!n++) f = s; if (s > h) h = s } END { printf "%.1f-%.1f", f, h }' "$1"
}

# measured_angles ESTIMATES: "peak/end" of the mobilised friction angle from
# the first estimates --new-test wrote beside the measured file.
measured_angles() {
  awk '/phi. at the largest/ { p = $(NF - 1) } /phi. at the end/ { e = $(NF - 1) }
    END { if (p == "") print "?"; else printf "%.1f/%.1f", p, e }' "$1" 2>/dev/null || echo "?"
}

# e1_rms TABLE [DECIMALS]: an oedometer test's best-fit table (s1, Exp:e1,
# FEM:e1): the RMS of the axial strain in % of its largest measured value.
e1_rms() {
  awk -v decimals="${2:-1}" 'NR > 1 && NF >= 3 { d = $3 - $2; s += d * d; ++k; if ($2 > p) p = $2 }
    END { if (k == 0 || p <= 0) print "?"; else printf "%." decimals "f", 100 * sqrt(s / k) / p }' "$1" 2>/dev/null ||
    echo "?"
}

rms_percent() { # TABLE COLUMN COLUMN
  local r
  r=$(best_fit_rms "$1" "$2" "$3") || { echo "?"; return; }
  awk -v r="$r" 'BEGIN { split(r, f, " "); printf "%.1f", f[3] }'
}

# ev_rms TABLE: with --volumetric the best-fit table's last two columns are the
# measured and simulated eps_v: their RMS in % of the largest measured |eps_v|
# with " %", else "-".
ev_rms() {
  if [ "$(awk 'NR == 1 { print $NF; exit }' "$1")" = "FEM:ev" ]; then echo "$(rms_percent "$1" 10 11) %"; else echo "-"; fi
}

# import_test NAME DIR: the raw file NAME.dat to DIR/../import/NAME.exp.txt and
# into the working folder DIR; prints the "Identify with" command.
import_test() {
  local name=$1 dir=$2 raw="$database/$1.dat" exp="$work/import/$1.exp.txt" flags=()
  mkdir -p "$work/import"
  case "$name" in
  TMU*) flags=(--back-pressure first --height 100 --radius 50 ${void_ratio:+--void-ratio "$void_ratio"}) ;;
  OE*) flags=(--height 20 --radius 35) ;;
  *) flags=(--height 100 --radius 50) ;;
  esac
  if [ ! -e "$exp" ]; then
    "$korvo" --import "$raw" "$exp" "${flags[@]}" >"$work/import/$name.import.log" 2>&1 || {
      echo "FAILED: korvo --import $raw $exp ${flags[*]}" >&2
      sed 's/^/    /' "$work/import/$name.import.log" >&2
      return 1
    }
  fi
  flags=()
  case "$name" in TMU*) flags=(--undrained) ;; esac
  "$korvo" --new-test "$dir" "$exp" "${flags[@]}" >"$dir.new-test.$name.log" 2>&1 || {
    echo "FAILED: korvo --new-test $dir $exp ${flags[*]}" >&2
    sed 's/^/    /' "$dir.new-test.$name.log" >&2
    return 1
  }
}

# identify LOGBASE COMMAND...: runs the identification and the best candidate;
# prints the wall seconds of the identification.
identify() {
  local log=$1
  shift
  local start end
  start=$(date +%s)
  "$@" --seed "$seed" --jobs "$jobs" ${starts:+--starts "$starts"} >"$log.batch.log" 2>&1 || {
    echo "FAILED (exit $?): $* --seed $seed --jobs $jobs" >&2
    tail -5 "$log.batch.log" | sed 's/^/    /' >&2
    return 1
  }
  end=$(date +%s)
  "$@" --best >"$log.best.log" 2>&1 || {
    echo "FAILED (exit $?): $* --best" >&2
    tail -5 "$log.best.log" | sed 's/^/    /' >&2
    return 1
  }
  echo $((end - start))
}

echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), korvo $(git -C "$here" rev-parse --short HEAD), seed $seed, jobs $jobs"
echo "# database $database, work $work"

if [ "$joint" = 0 ]; then
  # Triaxial tests in one table; the oedometer tests, which have no cell
  # pressure, friction angle or deviator, in their own after it.
  printf '%-7s %-10s %7s %9s %9s %8s %8s %8s %6s %6s %9s %7s  %s\n' test kind "s3' kPa" "q peak" "phi' meas" \
    "dev RMS" "u RMS" "ev RMS" phip phir objective "wall s" "at a bound"
  oedometer_rows=""
  for name in $tests; do
    [ -f "$database/$name.dat" ] || { echo "$name: no file $database/$name.dat" >&2; continue; }
    dir="$work/$name"
    kind=drained
    case "$name" in TMU*) kind=undrained ;; OE*) kind=oedometer ;; esac
    import_test "$name" "$dir" || continue
    grep -q "triaxial extension" "$work/import/$name.import.log" && kind=extension
    read -r -a command < <(awk '/^Identify with:/ { getline; print; exit }' "$dir.new-test.$name.log")
    [ "${#command[@]}" -gt 0 ] || { echo "$name: --new-test printed no command" >&2; continue; }
    command[0]=$korvo
    wall=$(identify "$dir" "${command[@]}") || continue
    table="$dir/$name.exp.txt.best.txt"
    p=$(parameters "$dir.batch.log")
    objective=$(awk '/^Best objective:/ { o = $3 } END { print (o == "" ? "?" : o) }' "$dir.batch.log")
    if [ "$kind" = oedometer ]; then
      oedometer_rows+=$(printf '%-7s %-10s %13s %8s %7.1f %7.1f %6.3f %6.3f %6.1f %6.3f %9s %7s  %s' "$name" \
        "$kind" "$(sigma1_range "$dir/$name.exp.txt")" "$(e1_rms "$table") %" "$(value_of "$p" E)" \
        "$(value_of "$p" E_oed)" "$(value_of "$p" m)" "$(value_of "$p" nu)" "$(value_of "$p" phi0)" \
        "$(value_of "$p" psif)" "$objective" "$wall" "$(at_bound "$dir.batch.log")")$'\n'
      continue
    fi
    urms="-"
    devrms="$(rms_percent "$table" 2 3) %"
    [ "$kind" = drained ] || urms="$(rms_percent "$table" 6 7) %"
    evrms=$(ev_rms "$table")
    printf '%-7s %-10s %7s %9s %9s %8s %8s %8s %6.1f %6.1f %9s %7s  %s\n' "$name" "$kind" \
      "$(first_sigma3 "$dir/$name.exp.txt")" "$(signed_peak "$dir/$name.exp.txt")" \
      "$(measured_angles "$dir/$name.estimates.txt")" "$devrms" "$urms" "$evrms" "$(value_of "$p" phip)" \
      "$(value_of "$p" phir)" "$objective" "$wall" "$(at_bound "$dir.batch.log")"
  done
  if [ -n "$oedometer_rows" ]; then
    echo
    printf '%-7s %-10s %13s %8s %7s %7s %6s %6s %6s %6s %9s %7s  %s\n' test kind "s1 kPa" "e1 RMS" "E MPa" \
      "Eoed" m nu phi0 psif objective "wall s" "at a bound"
    printf '%s' "$oedometer_rows"
  fi
else
  groups=("TMD12 TMD13 TMD14 TMD15" "TMD16 TMD17 TMD19 TMD20" "TMD21 TMD22 TMD23")
  [ "$tests_given" = 1 ] && groups=("$tests")
  # rms2 TABLE COLUMN COLUMN: the RMS in % with two decimals, or "?".
  rms2() {
    local r
    r=$(best_fit_rms "$1" "$2" "$3" 2>/dev/null) || { echo "?"; return; }
    awk -v r="$r" 'BEGIN { split(r, f, " "); printf "%.2f", f[3] }'
  }
  ev2() { if [ "$(awk 'NR == 1 { print $NF; exit }' "$1" 2>/dev/null)" = "FEM:ev" ]; then rms2 "$1" 10 11; else echo "?"; fi; }
  # An undrained series (TMU*) scores the pore pressure where a drained one
  # scores eps_v: its column shows the RMS of u instead.
  second2() { case "$2" in TMU*) rms2 "$1" 6 7 ;; *) ev2 "$1" ;; esac; }
  all_sum=0
  for series in "${groups[@]}"; do
    first=${series%% *}
    dir="$work/series-$first"
    for name in $series; do import_test "$name" "$dir" || exit 1; done
    last=${series##* }
    for name in $hold; do
      for ga in "$dir"/GA/series*.GA; do
        awk -v n="$name" '$1 == n "_min" { low = $2 } $1 == n "_max" && low != "" { $0 = n "_max " low } { print }' \
          "$ga" >"$ga.held" && mv "$ga.held" "$ga"
      done
    done
    read -r -a command < <(grep -E '^  korvo --batch( --exp [^ ]+ --fem [^ ]+){2,}' "$dir.new-test.$last.log" | tail -1)
    [ "${#command[@]}" -gt 0 ] || { echo "series $series: --new-test printed no joint command" >&2; exit 1; }
    command[0]=$korvo
    echo "# ${command[*]} --seed $seed --jobs $jobs"
    wall=$(identify "$dir" "${command[@]}") || exit 1
    p=$(parameters "$dir.batch.log")
    second=ev
    case "$first" in TMU*) second=u ;; esac
    printf '%-6s %7s %9s %9s %9s %9s\n' test "s3' kPa" "q joint" "$second joint" "q alone" "$second alone"
    sum=0
    for name in $series; do
      table="$dir/$name.exp.txt.best.txt"
      # An oedometer test: its axial strain's RMS in the q columns, no eps_v.
      oedometer=0
      case "$name" in OE*) oedometer=1 ;; esac
      if [ "$oedometer" = 1 ]; then
        q=$(e1_rms "$table" 2) ev="?"
      else
        q=$(rms2 "$table" 2 3) ev=$(second2 "$table" "$name")
      fi
      qa="-" eva="-"
      if [ "$alone" = 1 ]; then
        single="$work/$name"
        if [ ! -e "$single/$name.exp.txt.best.txt" ]; then
          import_test "$name" "$single" || continue
          read -r -a one < <(awk '/^Identify with:/ { getline; print; exit }' "$single.new-test.$name.log")
          one[0]=$korvo
          identify "$single" "${one[@]}" >/dev/null || continue
        fi
        if [ "$oedometer" = 1 ]; then
          qa=$(e1_rms "$single/$name.exp.txt.best.txt" 2) eva="?"
        else
          qa=$(rms2 "$single/$name.exp.txt.best.txt" 2 3)
          eva=$(second2 "$single/$name.exp.txt.best.txt" "$name")
        fi
      fi
      sum=$(awk -v s="$sum" -v q="$q" -v e="$ev" 'BEGIN { printf "%.2f", s + q * q + e * e }')
      s3=$(first_sigma3 "$dir/$name.exp.txt")
      [ "$oedometer" = 1 ] && s3="oed e1" # the q columns hold the axial strain's RMS
      printf '%-6s %7s %7s %% %7s %% %7s %% %7s %%\n' "$name" "$s3" "$q" "$ev" "$qa" "$eva"
    done
    all_sum=$(awk -v a="$all_sum" -v s="$sum" 'BEGIN { printf "%.2f", a + s }')
    printf 'sum of (RMS q)^2 + (RMS %s)^2: %s\n' "$second" "$sum"
    printf 'envelope: phip %.1f deg, cp %.1f kPa; phir %.1f deg, cr %.1f kPa; kf3 %.1f %%; wall %s s; at a bound: %s\n' \
      "$(value_of "$p" phip)" "$(value_of "$p" cp)" "$(value_of "$p" phir)" "$(value_of "$p" cr)" \
      "$(value_of "$p" kf3)" "$wall" "$(at_bound "$dir.batch.log")"
    echo "constants:"
    awk '/^Best objective:/ { block = 1; print; next } block && /^  / { print; next } block { block = 0 }' "$dir.batch.log" |
      awk '/^Best objective:/ { n = 0; text = "" } { text = text $0 "\n" } END { printf "%s", text }'
  done
  printf 'all series: sum of (RMS q)^2 + (RMS ev)^2: %s\n' "$all_sum"
fi
