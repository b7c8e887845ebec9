// Viscoplastic (initial-strain) load stepping of one stage.
//
// The elastic stiffness is inverted once. In every load step pseudo-time
// steps solve the whole displacement increment of the step anew; points
// outside the yield surface accumulate viscoplastic strain at a rate equal to
// their yield value (fluidity 1), and the stress this strain removes returns
// as a nodal relaxation load. A step ends when no point lies beyond the
// yield tolerance or the increment stops changing.
#pragma once

namespace kestrin {

// Returns 0 (also when a criterion ended the stage early), stage_non_finite
// when a non-finite solution ended it, or the exit code 1 of a singular
// elastic matrix.
int run_viscoplastic();

} // namespace kestrin
