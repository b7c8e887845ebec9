// The calculation after all input is read: the geostatic self-weight stage,
// and in a two-stage run the loading stage with the loads and prescribed
// displacements of the second-stage files.
#pragma once

namespace kestrin {

// Runs the stage(s) and returns an exit code: exit_ok, or exit_stage_files
// when a second-stage file turned out unusable between the stages.
int run_calculation();

} // namespace kestrin
