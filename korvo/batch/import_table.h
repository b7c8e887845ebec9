// Measured-test files from laboratory tables:
//
//   korvo --import TABLE OUT.exp.txt --height MM --radius MM
//                  [--back-pressure KPA|first] [--map QUANTITY=HEADING]...
//                  [--every N | --rows N] [--strain-unit fraction|percent]
//                  [--stress-unit kPa|MPa] [--compression-negative]
//
// TABLE is delimited text (see table_text.h): the first line names the
// columns, split as the data rows are split (tabs, semicolons, commas), or
// at tabs and runs of two or more blanks so that a heading may hold a blank
// ("Void ratio"), or at every blank when the rows use blanks and that gives
// one heading per cell. A heading count that differs from the first row's
// cell count is refused. A line without numbers between the headings and
// the first row is a units line (shown, not used); other lines without any
// number are skipped.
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
// Before writing, the table must look like a triaxial compression test in
// % and kPa (import_rows.h): the flags above say otherwise. Backward steps of
// axial strain within a logger's jitter are dropped; a record longer than a
// measured file holds (5000 rows) is thinned evenly in axial strain,
// keeping the first row, the peak deviator and the last row.
//
// OUT gets the 15 columns of a measured file: 3 u, 4 volumetric strain (0
// without an epsv column), 5 axial strain, 10 (s1+s3)/2, 11 (s1-s3)/2,
// 12 (s1+s3)/2-u, 13 s1/s3, 14 s1'/s3', 15 s1-s3; the others are 0. An
// existing OUT is never replaced.
#pragma once

#include "import_rows.h"

#include <cstdio>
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
    // The void ratio at the start of shearing from the laboratory's record of
    // the specimen, for a triaxial table without a void-ratio column (0: none).
    double void_ratio = 0.0;
    std::vector<std::pair<std::string, std::string>> maps; // quantity, heading
    // Units and signs the user vouches for; `unchecked` lets the plausibility
    // checks refuse a table that looks like fractions or MPa.
    enum class StrainUnit { unchecked, percent, fraction } strain_unit = StrainUnit::unchecked;
    enum class StressUnit { unchecked, kpa, mpa } stress_unit = StressUnit::unchecked;
    bool compression_negative = false;
    Thinning thinning;
    // Where the column mapping is printed before the file is written (none: nullptr).
    std::FILE* mapping_out = nullptr;
};

// Returns "" on success, else the error text (naming the file, line and
// column). On success `report` says what was read and computed.
std::string import_table(const ImportRequest& request, std::string& report);

// argv after "--import"; prints usage or errors to stderr. Its option table
// and the command: cli/tool_options.cpp, cli/tool_commands.cpp.
int run_import(int argc, char** argv);

} // namespace korvo
