// One calculation stage: the load factor raised from 0 in steps of dLoad up
// to LoadEnd with the procedure that the settings choose (viscoplastic,
// Newton-Raphson with constant or tangent stiffness).
#pragma once

namespace kestrin {

// Returns 0 when the stage ran to its end (also after a failure criterion
// ended it early), or the exit code 1 of the linear solver when a solve failed.
int solve_stage();

} // namespace kestrin
