// The identifiability analysis as the batch mode runs it: around the best
// candidate, every free parameter is moved down and up inside its search
// range and simulated for every test (2 solver runs per free parameter and
// test), the table of standard errors and verdicts is printed and written to
// NAME.exp.txt.identifiability.txt beside the first measured test (after
// the run of the best candidate NAME.exp.txt.best.identifiability.txt, so
// that the identification's own file is kept). With a
// profile, one named parameter is set to 5 values across its search range and
// the other free parameters are re-fitted briefly at each (a few damped
// Gauss-Newton steps), which shows what the local figures cannot: whether the
// fit really worsens away from the best value. The profile runs before the
// table, and the span of values that fit as well joins that parameter's
// verdict.
#pragma once

#include "evaluator.h"
#include "identifiability.h"
#include "series_tests.h"

#include <string>
#include <utility>
#include <vector>

namespace korvo {

// The search range (min, max) of every variable of the GA parameter file, in
// the solver's column order. Raises KorvoError naming the file and line.
std::vector<std::pair<double, double>> read_search_ranges(const std::string& ga_path);

// One start of several: its best objective and values.
struct StartResult {
    double objective = 0.0;
    ParameterSet values{};
};

struct IdentifiabilityOptions {
    IdentifiabilityOptions(std::string profile_name = std::string()) : profile(std::move(profile_name)) {}
    IdentifiabilityOptions(std::string profile_name, std::string suffix)
        : profile(std::move(profile_name)), file_suffix(std::move(suffix)) {}
    std::string profile; // short name of the parameter to profile; empty: none
    // The file written beside the first measured test, after its name.
    std::string file_suffix = ".identifiability.txt";
    // The starts of a several-start identification (empty: one search).
    std::vector<StartResult> starts;
    // Receives the findings as printed, when given (the report shows them).
    IdentifiabilityReport* result = nullptr;
};

// Runs the analysis around `best` (18 values) and prints and writes its
// results. `base` holds each test's residuals of the best candidate when its
// runs are already made (after --best), otherwise it is run here. Returns
// false (after a message) when the analysis could not be made; the
// identification itself stands.
bool report_identifiability(std::vector<SeriesTest>& tests, Evaluator& runner, const ParameterSet& best,
                            const std::vector<TestResiduals>* base, const IdentifiabilityOptions& options);

} // namespace korvo
