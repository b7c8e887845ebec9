// The rows of an imported laboratory table on their way to a measured file:
// what a triaxial compression test must look like (signs, units, pressures),
// the logger's small backward steps of axial strain, and the thinning of a
// long record to the rows a measured file holds.
#pragma once

#include "experimental_file.h"

#include <string>
#include <vector>

namespace korvo {

// One row of the table (stresses total, in kPa, compression positive,
// strains in %) with its line in the file.
struct TableRow {
    int line = 0;
    MeasuredRow values;
};

// A backward step of axial strain up to the logger's jitter
// (strain_jitter_absolute, strain_jitter_relative) is dropped.

// Text naming the table and the axial-strain column for messages:
// `path` and `column` ("column 1 \"eps1\"").
struct RowsSource {
    std::string path;
    std::string strain_column;
    std::string sigma3_column;
};

// Refuses a table whose first row has a negative sigma3: its stresses count
// compression negative (the way through is --compression-negative), or,
// when `signs_changed` (that option given), they did not.
void check_signs(const RowsSource& source, const std::vector<TableRow>& rows, bool signs_changed);

// The kind of a triaxial table: compression when the axial strain rises and
// the deviator is positive at its largest magnitude, extension when both
// are negative. Refuses (KorvoError with file, line and column) an axial
// strain that never moves, a single row whose deviator is more than three
// times every other row's in magnitude (a spike of the measuring chain),
// mixed signs (an axial strain that falls under a positive deviator, or rises
// under a negative one: a column of the wrong sign), and a last axial
// strain of magnitude below 0.5 % unless `strain_unit_given` (a fraction
// read as %).
LabTest triaxial_kind(const RowsSource& source, const std::vector<TableRow>& rows, bool strain_unit_given);

// Refuses an oedometer table that cannot be one: a sigma1 below 0 (the
// sign convention; the way through is --compression-negative), a largest
// sigma1 outside 1 kPa ... 10 MPa (unless `stress_unit_given`), a largest
// axial strain not above 0, or above 100 %.
void check_oedometer_test(const RowsSource& source, const std::vector<TableRow>& rows, bool signs_changed,
                          bool stress_unit_given);

// An extension test's axial strain falls: the jitter and the thinning,
// written for a rising strain, see it mirrored (e1 -> -e1), and this
// mirrors it back.
void mirror_axial_strain(std::vector<TableRow>& rows);

// Takes the back pressure off u and the total stresses after checking it
// against the cell pressure of the first row; then refuses an effective
// confining stress sigma3 - u <= 0 on any row, a sigma3 of 0, and (unless
// `stress_unit_given`) a first effective confining stress below 1 kPa or
// above 10 MPa (a table in MPa or Pa read as kPa).
void take_off_back_pressure(const RowsSource& source, std::vector<TableRow>& rows, double back_pressure,
                            bool stress_unit_given);

// Drops rows whose axial strain is below the largest strain before them by
// no more than the jitter tolerance; returns how many. A larger step back is
// refused with both lines.
int drop_strain_jitter(const RowsSource& source, std::vector<TableRow>& rows);

// How a long record is thinned: `automatic` only when it holds more rows
// than a measured file allows; `every` keeps every n-th row; `count` at
// most n rows evenly spaced in axial strain.
struct Thinning {
    enum class Mode { automatic, every, count } mode = Mode::automatic;
    int n = 0;
};

// Thins `rows` as `how` says, always keeping the first row, the row of the
// peak deviator (largest in magnitude) and the last row; `limit` is the measured file's row limit.
// Returns a sentence for the report ("" when nothing was thinned). Refuses a
// choice that still leaves more than `limit` rows.
std::string thin_rows(const RowsSource& source, std::vector<TableRow>& rows, const Thinning& how, int limit);

} // namespace korvo
