# shellcheck shell=bash
# Shell functions shared by run.sh and scripts/make_example_data.sh (sourced,
# not run). They work on the bundled example folders:
#   <example>/true_parameters.txt    the 18 material values, "name value" a line
#   <example>/FEM/triax.INP ...      the solver input and its companions
#   <example>/GA/triax.GA            the GA settings

# Names of the material line's 18 values, in the solver's column order.
example_parameter_names=(rho E nu Kw phi0 c0 kf1 kf2 phip kc1 kc2 cp kf3 phir kc3 cr psif psir)

# read_true_parameters FILE: prints the 18 values in column order, one a line
# (LF or CRLF line ends). Fails, naming the file, when a name is missing,
# unknown or not a number.
read_true_parameters() {
  local file=$1
  awk -v file="$file" -v names="${example_parameter_names[*]}" '
    BEGIN { n = split(names, order, " "); for (i = 1; i <= n; ++i) slot[order[i]] = i }
    { sub(/\r$/, "") }
    /^[ \t]*(#|$)/ { next }
    {
      if (!($1 in slot)) { printf "%s:%d: unknown parameter \"%s\"\n", file, FNR, $1 > "/dev/stderr"; bad = 1; next }
      if ($2 !~ /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/) {
        printf "%s:%d: \"%s\" is not a number\n", file, FNR, $2 > "/dev/stderr"; bad = 1; next
      }
      value[slot[$1]] = $2
    }
    END {
      for (i = 1; i <= n; ++i)
        if (!(i in value)) { printf "%s: no value for %s\n", file, order[i] > "/dev/stderr"; bad = 1 }
      if (bad) exit 1
      for (i = 1; i <= n; ++i) print value[i]
    }' "$file"
}

# set_material_line INP V1 .. V18: rewrites material set 1 of a solver input
# (the line after the column heads "Set rho E ...") with the given values.
set_material_line() {
  local inp=$1
  shift
  local line
  line=$(printf '%3d' 1; printf ' %11s' "$@")
  awk -v line="$line" '
    heads && !done { print line; done = 1; heads = 0; next }
    /^Set[ \t]+rho[ \t]/ { heads = 1 }
    { print }
    END { if (!done) exit 1 }' "$inp" >"$inp.new" || {
    rm -f "$inp.new"
    echo "$inp: no material line after the column heads \"Set rho E ...\"" >&2
    return 1
  }
  mv "$inp.new" "$inp"
}

# best_fit_rms TABLE MEASURED SIMULATED: reads korvo's best-fit table
# (<experimental file>.best.txt: a header line, then per paired point e1,
# Exp:s1-s3, FEM:s1-s3, Exp:s1/s3, FEM:s1/s3, Exp:u, FEM:u, Exp:s1e/s3e,
# FEM:s1e/s3e) and prints "RMS PEAK PERCENT" for the given pair of columns
# (2 3: deviator, 6 7: pore pressure): the RMS difference, the largest
# measured magnitude and the RMS as a percentage of that magnitude.
best_fit_rms() {
  awk -v measured="$2" -v simulated="$3" -v file="$1" '
    function abs(x) { return x < 0 ? -x : x }
    NR == 1 { next }
    NF < 9 { next }
    { d = $simulated - $measured; sum += d * d; ++k; if (abs($measured) > peak) peak = abs($measured) }
    END {
      if (k == 0 || peak <= 0) { printf "%s: no rows, or a column of zeros\n", file > "/dev/stderr"; exit 1 }
      rms = sqrt(sum / k)
      printf "%.3f %.3f %.3f\n", rms, peak, 100 * rms / peak
    }' "$1"
}
