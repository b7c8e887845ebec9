// The frame of one calculation stage: start values, the procedure that the
// settings choose, and the end of the stage.
#pragma once

namespace kestrin {

// Returns 0 when the stage ran to its end (also after a failure criterion
// ended it early), or the exit code 1 of the linear solver.
int run_stage();

} // namespace kestrin
