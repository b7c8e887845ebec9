// Measured-test files from laboratory tables:
//
//   korvo --import TABLE OUT.exp.txt --height MM --radius MM
//                  [--back-pressure KPA|first] [--map QUANTITY=HEADING]...
//
// TABLE is delimited text: the first line names the columns; fields are
// separated by tabs, semicolons or commas when the heading line holds one of
// them (the first of these found; a field may then hold blanks, and with tabs
// or semicolons a decimal comma reads as a point), otherwise by blanks. Lines
// without any number (a units line, an empty line) are skipped.
//
// Quantities, recognised by common headings (case-insensitive, blanks and
// '_' ignored, a trailing unit in brackets dropped) or named with --map:
//   eps1 axial strain [%]; epsv volumetric strain [%, compression positive];
//   q deviator; p mean stress (s1 + 2 s3)/3; p' = p - u; sigma1, sigma3,
//   sigma1', sigma3'; u pore pressure. Stresses in kPa, compression positive.
// Missing stresses are worked out from the others (s3 = p - q/3,
// s1 = s3 + q, s' = s - u, ...); without a pore pressure u = 0. A back
// pressure (a value, or "first": the first row's u) is taken off u and off
// the total stresses, so that u is the excess pore pressure.
//
// OUT gets the 15 columns of a measured file: 3 u, 4 volumetric strain (0
// without an epsv column), 5 axial strain, 10 (s1+s3)/2, 11 (s1-s3)/2,
// 12 (s1+s3)/2-u, 13 s1/s3, 14 s1'/s3', 15 s1-s3; the others are 0. An
// existing OUT is never replaced.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvo {

struct ImportRequest {
    std::string table_path;
    std::string out_path;
    double height_mm = 0.0;
    double radius_mm = 0.0;
    enum class BackPressure { none, value, first } back_pressure = BackPressure::none;
    double back_pressure_kpa = 0.0;
    std::vector<std::pair<std::string, std::string>> maps; // quantity, heading
};

// Returns "" on success, else the error text (naming the file, line and
// column). On success `report` says what was read and computed.
std::string import_table(const ImportRequest& request, std::string& report);

// argv after "--import"; prints usage or errors to stderr.
int run_import(int argc, char** argv);

} // namespace korvo
