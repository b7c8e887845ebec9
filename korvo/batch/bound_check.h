// After an identification: the free values that ended at a bound of their
// search range, with the command that widens it, and a peak friction angle
// found below the residual one.
//
// A value within 1 % of its range's width from a bound counts as at the
// bound: the engine found no better value inside, so the range, not the
// data, set it. A bound that is the model's own limit (a cohesion of 0, an
// angle of 60 deg) is not named.
#pragma once

#include <string>

namespace korvo {

// The remarks for the 18 values of the best candidate and the ranges of the
// GA file at ga_path ("" when there is nothing to say or the GA file cannot
// be read).
std::string bound_remarks(const std::string& ga_path, const double* values);

// Prints bound_remarks to standard output.
void report_values_at_bounds(const std::string& ga_path, const double* values);

} // namespace korvo
