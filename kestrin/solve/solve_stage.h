// One calculation stage: the load factor raised from 0 in steps of dLoad up
// to LoadEnd with the procedure that the settings choose (viscoplastic,
// Newton-Raphson with constant or tangent stiffness).
#pragma once

namespace kestrin {

// Returned by a stage (and by its procedure) that ended on a non-finite
// solution, after its end-of-stage outputs; the run then exits with it.
constexpr int stage_non_finite = 3;

// Returns 0 when the stage ran to its end (also after a failure criterion
// ended it early), stage_non_finite when a non-finite solution ended it, or
// the exit code 1 of the linear solver when a solve failed.
int solve_stage();

} // namespace kestrin
