// What the report of an identification holds, gathered by the batch mode
// after the run of the best candidate: the tests with their measured and
// best simulated curves, the identified values with their search ranges,
// the identifiability findings (standard errors, verdicts, the starts'
// spread) and the remarks. The HTML and PDF writers (report_file.h) lay it
// out; this part knows nothing of either.
#pragma once

#include "identifiability.h"
#include "korvo_state.h"

#include <string>
#include <utility>
#include <vector>

namespace korvo {

struct ReportContent {
    std::vector<const KorvoState*> tests;          // each with the best candidate's curves
    std::vector<double> test_objectives;           // per test (a series), else empty
    std::vector<double> values;                    // the 18 values of the material line
    double objective = 0.0;                        // the best candidate's objective
    std::vector<std::pair<double, double>> ranges; // search range of each value
    bool identifiability_made = false;
    IdentifiabilityReport identifiability;
    std::vector<std::string> remarks; // values at bounds, warnings, notes
    std::string ga_path;
    std::string command; // the command that made the report
    std::string created; // date and time, local
};

} // namespace korvo
