// Newton-Raphson load stepping of one stage under load control.
#pragma once

namespace kestrin {

// constant: the elastic stiffness is inverted once per stage and every
// correction is a product with the inverse. tangent: the stiffness is
// re-formed with the elasto-plastic matrix at plastic points and eliminated
// at every iteration. Returns 0, stage_non_finite when a step ended on a
// non-finite solution (the stage ends after that step's outputs),
// stage_out_of_balance when a step was committed with its residual beyond
// CollapseErr, or the solver's exit code 1 on a singular matrix.
enum class nr_stiffness { constant, tangent };
int run_newton_raphson(nr_stiffness stiffness);

} // namespace kestrin
