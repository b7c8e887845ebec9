// One calculation stage: the load factor raised from 0 in steps of dLoad up
// to LoadEnd with the procedure that the settings choose (viscoplastic,
// Newton-Raphson with constant or tangent stiffness).
#pragma once

namespace kestrin {

// Returned by a stage (and by its procedure) that ended on a non-finite
// solution, after its end-of-stage outputs; the run then exits with it.
constexpr int stage_non_finite = 3;
// Returned by a Newton-Raphson stage that committed a step out of
// equilibrium (its residual beyond CollapseErr), after its outputs.
constexpr int stage_out_of_balance = 4;

// Returns 0 when the stage ran to its end (also after a failure criterion
// ended it early), stage_non_finite when a non-finite solution ended it,
// stage_out_of_balance when a Newton-Raphson step stayed out of equilibrium, or
// the exit code 1 of the linear solver when a solve failed.
int solve_stage();

} // namespace kestrin
