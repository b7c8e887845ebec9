// Flow liquefaction read off a measured undrained test: a loose sand whose
// contraction hands the cell pressure to the pore fluid, so that the
// deviator falls from its peak to a small fraction of it while the mean
// effective stress p' = (s1' + 2 s3') / 3 falls towards zero.
//
// Found when the largest deviator comes before the last tenth of the rows,
// the deviator of the last row is at most a quarter of it, and p' of the
// last row is at most a quarter of p' of the first (the excess pore pressure
// has taken three quarters of the effective cell pressure or more).
#pragma once

#include "first_estimates.h"

#include <string>
#include <vector>

namespace korvo {

struct FlowLiquefaction {
    bool found = false;
    double q_peak = 0.0, strain_q_peak = 0.0; // [kPa], [%]
    double q_end = 0.0;                       // [kPa]
    double p_start = 0.0, p_end = 0.0;        // [kPa]
};

FlowLiquefaction flow_liquefaction(const std::vector<CurvePoint>& curve);

// The ranges of a single test's GA file: the 18 of its estimates and, where
// it liquefies, the stiffness exponent m free 0..1 (p_ref 100 kPa): p' falls
// by a factor of four or more within the test, and with E constant the
// contracting path slides down the failure line to the apex at a constant
// rate, where the measured fall slows as the skeleton softens. Returns the
// number of variables (18 or 20) and says why in `summary`.
int liquefaction_law_ranges(bool liquefies, const ParameterRange (&ranges)[material_values], ParameterRange (&all)[max_parameters],
                            std::string& summary);

// The summary's remark on a test `name` that liquefies, "" for one that
// does not.
std::string flow_liquefaction_remark(const FlowLiquefaction& found, const std::string& name);

// The remarks on every measured file of `measured_paths` that liquefies,
// under a heading, or "" (a file that cannot be read is left to the checks
// that name it).
std::string flow_liquefaction_remarks(const std::vector<std::string>& measured_paths);

} // namespace korvo
