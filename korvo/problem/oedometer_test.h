// The oedometer test as a kind of test (test_kind.h): scored on its axial
// strain alone, every measured row above the simulation's start beside the
// simulated strain interpolated in sigma1 on the same branch of loading,
// unloading or reloading (oedometer_pairs.h). With S the sum of the squared
// differences [%] and n the rows scored, raw = sqrt(S) / n; in a series the
// test weighs by its largest axial strain (peak_deviator, objective.h).
#pragma once

#include "objective.h"

namespace korvo {

TestResiduals oedometer_residuals(const KorvoState& state);

} // namespace korvo
