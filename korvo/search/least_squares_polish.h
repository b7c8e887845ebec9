// Bounded least-squares refinement ("polish") of a few parameters whose
// residuals come from expensive simulations, started from the best candidate
// of the genetic search.
//
// The genetic search stops wherever its budget runs out; near its best
// candidate the objective is smooth enough for a trust-region method
// (Levenberg-Marquardt, or dogleg, with the search range as bounds) to finish
// the job in a few dozen runs. The problem is the one the objective sums:
// each test contributes one residual block, its weighted differences between
// simulated and measured values at the paired points. The minimiser is Ceres
// Solver; the Jacobian is made here by forward differences, all columns of
// one point evaluated in one call so the caller can run them side by side.
//
// Every value is rounded to the resolution the simulator reads (the trial
// input writes a fixed number of decimals) before it is evaluated, and every
// difference step is many times that resolution: a step below it would be
// invisible to the simulator and give a zero column.
//
// Internally each parameter is measured in units of its search range (0 at
// the lower bound, 1 at the upper), so that a Young's modulus in MPa and a
// dilatancy factor weigh alike in the trust region.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace korvo {

// The residuals of one parameter point: one block per test, in test order.
// ok false: the simulation failed (the point is not usable).
struct PointResiduals {
    bool ok = false;
    std::vector<std::vector<double>> blocks;
};

// Evaluates several points (each a value per polished parameter, in the
// parameters' own units, already rounded) and returns one result per point,
// in order. The points of one call are independent and may run side by side.
using PointEvaluator = std::function<std::vector<PointResiduals>(const std::vector<std::vector<double>>&)>;

struct PolishParameter {
    std::string name;
    double start = 0.0, lower = 0.0, upper = 0.0;
};

struct PolishSettings {
    // Cap on the points evaluated, the start included (with several tests a
    // point costs one simulation per test).
    int max_points = 60;
    int max_iterations = 15;
    // Values are rounded to multiples of this before evaluation.
    double resolution = 0.001;
    // Forward-difference step as a share of the search range; never below
    // step_resolutions times the resolution.
    double step_share = 0.05;
    double step_resolutions = 5.0;
    // Relative decrease of the cost below which the refinement stops.
    double function_tolerance = 1e-4;
    bool dogleg = false; // false: Levenberg-Marquardt
};

struct PolishProgress {
    int iteration = 0;
    double cost = 0.0; // 0.5 * sum of squared residuals
    int points = 0;    // evaluated so far
    bool step_accepted = false;
};

struct PolishResult {
    bool ran = false;              // false: the start point could not be evaluated
    std::vector<double> values;    // the final point (rounded), in the parameters' units
    std::vector<double> residuals; // its residuals, block after block
    double start_cost = 0.0, cost = 0.0;
    int points = 0;     // points evaluated, the start included
    int iterations = 0; // the minimiser's iterations
    std::string termination;
    // Covariance of the estimate at the final point, s^2 (J'J)^-1 with
    // s^2 = r'r / (m - p), in the parameters' units (p x p, row-major),
    // computed by the minimiser's library; empty when J'J is singular there.
    std::vector<double> covariance;
    // J'J at the final point is singular or nearly so (its reciprocal
    // condition number below the library's 1e-14): some combination of the
    // parameters does not change the residuals. False also when no Jacobian
    // was there to ask.
    bool covariance_singular = false;
    // The cap on points ended it (no room for one more iteration), not the
    // minimiser's tolerances: the objective may still rise beyond.
    bool capped = false;
};

// Refines the parameters from their start values inside their bounds.
// progress (may be empty) is called after every iteration.
PolishResult polish_least_squares(const std::vector<PolishParameter>& parameters,
                                  const PointEvaluator& evaluate, const PolishSettings& settings,
                                  const std::function<void(const PolishProgress&)>& progress);

} // namespace korvo
