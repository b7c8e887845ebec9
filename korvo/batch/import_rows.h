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

// Refuses (KorvoError with file, line and column) a table that is not a
// triaxial compression test as this program takes it: an axial strain that
// never moves, a single row whose deviator is more than three times every
// other row's (a spike of the measuring chain), axial strain that ends
// below its first value (an extension test), a deviator negative at its
// peak, a last axial strain below 0.5 % unless `strain_unit_given` (a
// fraction read as %).
void check_compression_test(const RowsSource& source, const std::vector<TableRow>& rows,
                            bool strain_unit_given);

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
// peak deviator and the last row; `limit` is the measured file's row limit.
// Returns a sentence for the report ("" when nothing was thinned). Refuses a
// choice that still leaves more than `limit` rows.
std::string thin_rows(const RowsSource& source, std::vector<TableRow>& rows, const Thinning& how, int limit);

} // namespace korvo
