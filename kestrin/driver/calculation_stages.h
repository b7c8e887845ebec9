// The calculation after all input is read: the geostatic self-weight stage,
// and in a two-stage run the loading stage with the loads and prescribed
// displacements of the second-stage files.
#pragma once

namespace kestrin {

// Runs the stage(s) and returns an exit code: exit_ok, exit_stage_files
// when a second-stage file turned out unusable between the stages, or
// exit_non_finite when a stage ended on a non-finite solution, or
// exit_out_of_balance when a Newton-Raphson stage committed a step beyond
// CollapseErr (both after every output the run writes, with a closing
// console line).
int run_calculation();

// Why the last run_calculation failed, as its console line says it (without
// the line end); empty after a run that returned exit_ok.
const char* calculation_outcome();

} // namespace kestrin
