#include "solve/solve_stage.h"

#include "io/progress_console.h"
#include "model/model_store.h"
#include "solve/newton_raphson.h"
#include "solve/stage_steps.h"
#include "solve/viscoplastic.h"

#include <cmath>
#include <cstdio>

namespace kestrin {

int solve_stage() {
    model.load_factor = 0.0;
    model.step_factor = 1.0; // the loads as read: f_step holds them unscaled
    model.total_iterations = 0;
    model.total_increments = 0;
    model.last_ela_increment = 0;

    // A step that adds nothing to the load factor would never reach LoadEnd.
    const double step = model.settings.dLoad;
    if (!(step > 0.0) || !std::isfinite(step)) {
        std::fprintf(console(), "Error! Load step dLoad must be positive.\n");
        finish_stage();
        return 0;
    }

    int code = 0;
    if (model.settings.ViscoFlag == 1)
        code = run_viscoplastic();
    else if (model.settings.DEPuse == 1)
        code = run_newton_raphson(nr_stiffness::tangent);
    else
        code = run_newton_raphson(nr_stiffness::constant);
    if (code != 0 && code != stage_non_finite && code != stage_out_of_balance) return code;
    finish_stage();
    return code;
}

} // namespace kestrin
