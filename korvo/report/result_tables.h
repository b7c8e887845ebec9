// The results as tables a spreadsheet opens: comma-separated, UTF-8, one
// heading line naming each column with its unit, numbers as plain decimals
// (a point, no exponent), LF line ends. Empty cells stand for values that do
// not exist (a standard error the data do not determine).
//
//   NAME.exp.txt.best.csv    beside the best-fit table NAME.exp.txt.best.txt:
//                            the same pairs, measured beside simulated
//   NAME.exp.txt.values.csv  the identified values: unit, search range and,
//                            when the identifiability analysis ran, the
//                            standard error, the starts' spread and verdict
#pragma once

#include "identifiability.h"
#include "korvo_state.h"
#include "simulated_results.h"

#include <string>
#include <utility>
#include <vector>

namespace korvo {

// The unit of each value of the material line (the 18, then the optional laws'), in its order.
extern const char* const parameter_units[max_parameters];

// A number as a plain decimal without exponent: 7 significant digits (every
// integer digit of a larger number), at most 20 decimals, trailing zeros
// dropped: 0.000012345, 328.5, 40, 123456789; "" when not finite.
std::string plain_decimal(double value);

// The CSV twin of the best-fit table (same pairs, same order).
std::string best_fit_csv(const KorvoState& state, const ObjectiveResult& result);
// "X.best.txt" -> "X.best.csv"; any other name gets ".csv" appended.
std::string best_fit_csv_path(const std::string& best_fit_table_path);

// The identified values: one row per material value. ranges: the search
// range of each (from the GA file); identifiability: the analysis' findings
// by parameter name, or nullptr.
std::string identified_values_csv(const double* values, const std::vector<std::pair<double, double>>& ranges,
                                  const IdentifiabilityReport* identifiability);

// Writes text to path (replacing it); raises KorvoError naming the file.
void write_table_file(const std::string& path, const std::string& text);

} // namespace korvo
