// How well the measured curves determine each free parameter: a local
// sensitivity analysis around the best candidate.
//
// The residuals are the weighted differences between simulated and measured
// values at every paired point of every test (weighted as in the objective).
// Around the best candidate each free parameter is moved down and up inside
// its search range, the residuals of those runs give the Jacobian J by
// central differences, and the covariance of the estimate is s^2 (J'J)^-1
// with s^2 = r'r / (m - rank). Residuals along a measured curve are strongly
// correlated from one point to the next, which makes plain standard errors
// several times too small; they are inflated by sqrt((1 + rho) / (1 - rho))
// with rho the lag-1 autocorrelation of the residuals along the curves.
// Standard errors are expressed as a percentage of the search range, since a
// value may well be 0 (a cohesion).
//
// Local figures are not the whole story. When several independent searches
// (starts) ended within a tolerance of the best objective, the spread of
// their values is what the fit actually leaves open, and a parameter whose
// starts disagree is never "determined", whatever its local error. When the
// residuals follow each other closely (lag-1 autocorrelation at or above
// misfit_autocorrelation) they are the model's misfit, not measurement
// noise: an inflation of x10 or more then says nothing about the data, so the
// local error is shown uninflated and the verdict rests on the starts'
// spread (with one start, a parameter is at best "fair").
//
// Everything here is plain arithmetic on given residuals: the solver runs
// that produce them are made by the caller.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace korvo {

// The trial input writes every parameter with three decimals ("%12.3f").
constexpr double trial_input_resolution = 0.001;
// Smallest step: two units of the last written decimal, so a step never
// vanishes in the trial input.
constexpr double smallest_step = 2.0 * trial_input_resolution;
// Steps are 2 % of the value's size (a size of at least a tenth of the
// range, so a value of 0 still moves), but at most 5 % of the range.
constexpr double step_share_of_value = 0.02;
constexpr double step_share_of_range = 0.05;
// After the peak the viscoplastic iterations leave differences of about
// 1 kPa between runs of nearly equal parameters. Where forward and backward
// differences disagree by more than this share, that scatter dominates: the
// parameter is differenced again with steps this many times wider, and the
// pair that agrees better is kept.
constexpr double scatter_mismatch_percent = 25.0;
constexpr double widened_step_factor = 5.0;
constexpr double smallest_value_size_share = 0.1;
// |r| at or above this: the pair cannot be told apart.
constexpr double correlation_limit = 0.9;
// A value this close to a bound (share of the range) is flagged.
constexpr double bound_share = 0.005;

// The value as the trial input writes it.
double round_to_trial_input(double value);

// The two trial values of a parameter's central difference. Both lie inside
// the search range; at a bound one side collapses onto the value itself and
// the difference becomes one-sided.
struct StepPlan {
    double value = 0.0; // the base value, rounded as the trial input writes it
    double lower = 0.0; // backward run's value (== value when at_lower)
    double upper = 0.0; // forward run's value (== value when at_upper)
    bool at_lower = false, at_upper = false;
    bool usable = false; // false: no step that survives three decimals fits in the range
};
// widen multiplies both shares (the retry of a scattered difference).
StepPlan plan_step(double value, double min, double max, double widen = 1.0);

enum class Verdict { determined, fair, poor, undetermined };
const char* verdict_name(Verdict verdict);
// Inflated standard error as % of the search range: <= 2 determined,
// <= 10 fair, <= 25 poor, above (or not finite) undetermined.
Verdict verdict_for(double percent_of_range);

// The residuals of one measured quantity along one curve:
// r[start], r[start + stride], ... (count values).
struct ResidualSeries {
    std::size_t start = 0, count = 0, stride = 1;
};
// Lag-1 autocorrelation pooled over the series: sum r_i r_(i+1) / sum r_i^2
// (0 when there is nothing to correlate).
double lag1_autocorrelation(const std::vector<double>& residuals, const std::vector<ResidualSeries>& series);
// sqrt((1 + rho) / (1 - rho)) with rho limited to [0, 0.99]: negative
// correlation is not taken as a reason to shrink the errors.
double autocorrelation_inflation(double rho);

// s^2 (J'J)^-1 for J of m rows and p columns (row-major). Columns without
// influence and directions in which J'J is singular are not estimable: their
// rows of the covariance are left 0 and estimable[i] is false.
struct Covariance {
    std::vector<double> matrix;                       // p x p, row-major
    std::vector<bool> estimable;                      // per column
    std::vector<std::vector<double>> null_directions; // unit vectors (p values) J cannot see
    int rank = 0;
};
Covariance least_squares_covariance(const std::vector<double>& jacobian, std::size_t rows,
                                    std::size_t columns, double residual_variance);

// One free parameter: its search range, its step plan and the residuals of
// the backward and forward runs (empty or ok false: the run failed).
struct ParameterRuns {
    std::string name;
    double min = 0.0, max = 0.0;
    StepPlan plan;
    std::vector<double> lower_residuals, upper_residuals;
    bool lower_ok = false, upper_ok = false;
};

// Starts whose objective is within this share of the best one count as
// having found the same fit. The objective is the inverse of the RMS misfit,
// so this is a misfit at most a tenth larger than the best one's: with real
// tests fitted to 1.5-2 % of the peak, 0.15-0.2 points, less than can be told
// apart on the plot. On the sand database (13 tests, seeds 1-3, six starts)
// a tolerance of 2 % left 42 of 390 verdicts stricter than the spread of the
// seeds' answers, 10 % left 20 (phi0 and E mostly, whose seeds ended in fits
// of unequal objective), at the price of 48 verdicts of "poor" or worse where
// the seeds agree within 2 % of the range (36 with 2 %): the residual state
// of tests whose other fit lies within the tenth.
constexpr double start_tolerance_share = 0.10;
// Residual lag-1 autocorrelation from which misfit dominates the residuals.
constexpr double misfit_autocorrelation = 0.8;

struct ParameterFinding {
    std::string name;
    double value = 0.0;
    double std_error = 0.0;        // inflated, in the parameter's unit (infinite: none)
    double percent_of_range = 0.0; // infinite when there is no finite standard error
    Verdict verdict = Verdict::undetermined;
    bool at_bound = false;
    double mismatch_percent = -1.0; // forward against backward difference; < 0: not available
    std::string note;               // why a parameter is undetermined, if not by its error
    // Spread (max - min) of the starts within the tolerance, % of the range;
    // < 0: fewer than two such starts.
    double spread_percent = -1.0;
};

struct CorrelatedPair {
    std::size_t first = 0, second = 0; // indices into the findings
    double r = 0.0;
};

struct IdentifiabilityReport {
    std::vector<ParameterFinding> parameters;
    std::vector<CorrelatedPair> correlated; // |r| >= correlation_limit
    double autocorrelation = 0.0;
    double inflation = 1.0;
    std::size_t residual_count = 0;
    std::string note;                  // why nothing could be determined, if so
    int starts = 0, starts_within = 0; // starts given, and those within the tolerance
    bool misfit_dominated = false;
    // RMS misfit of the first scored quantity in % of the test's largest
    // measured value: the deviator and its peak, an oedometer test's axial
    // strain and its largest; the largest over the tests.
    double misfit_percent = 0.0;
    // What that value is a percentage of, as the table says it.
    std::string misfit_scale = "of the peak deviator";
    // Values held that the tests cannot determine, named beside the table
    // (an oedometer test alone: the strength and the dilatancy in shear).
    std::string held;
};

// One start's result: its objective and the value of every parameter of the
// report, in the report's order.
struct StartValues {
    double objective = 0.0;
    std::vector<double> values;
};

// Weighs the local findings against the starts' spread and the misfit (see
// above): ranges[i] is parameter i's search range (min, max);
// misfit_percent the best fit's RMS deviator difference in % of the peak.
void weigh_starts_and_misfit(IdentifiabilityReport& report, const std::vector<StartValues>& starts,
                             const std::vector<std::pair<double, double>>& ranges, double misfit_percent);

// A profile of one parameter: the parameter set to several values across its
// search range, the others re-fitted briefly at each, and the objective
// reached there. Values whose objective comes within start_tolerance_share
// of the best one (and the best value itself) span what the data leave open
// of that parameter; a brief re-fit can only understate how well another
// value fits, so a wide span is never an artefact of the re-fit. The span,
// in % of the range, lowers the verdict as the starts' spread does, and the
// remarks name it.
struct ProfilePoint {
    double value = 0.0, objective = 0.0;
};
void weigh_profile(ParameterFinding& finding, const std::vector<ProfilePoint>& profile, double best_objective,
                   double range);

// The whole analysis from the base residuals (their series along the curves)
// and every free parameter's runs. Never yields NaN: what cannot be computed
// is undetermined with a note.
IdentifiabilityReport analyse_identifiability(const std::vector<double>& base_residuals,
                                              const std::vector<ResidualSeries>& series,
                                              const std::vector<ParameterRuns>& parameters);

// The file beside the first measured test: a header line, per free parameter
// "name value std_error_percent_of_range verdict", per pair with |r| >= 0.9
// "correlated name1 name2 r". Reals "%E" with a three-digit exponent; a
// standard error that does not exist is written "inf".
std::string identifiability_file_text(const IdentifiabilityReport& report);

// The table printed at the end: value, standard error, % of range, the
// starts' spread in % of range, verdict, bound flag and difference mismatch,
// then the correlated pairs; first, when misfit dominates, the sentence that
// says so.
std::string identifiability_table(const IdentifiabilityReport& report);

} // namespace korvo
