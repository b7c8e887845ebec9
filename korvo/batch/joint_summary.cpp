/*
 * Reruns the parameter set found for a whole series on its tests, then each test's own best set
 * where one is on disk, and prints both misfits side by side. print_joint_summary drives the work:
 * load_series supplies the tests with their states, run_set runs a set over them, and
 * percent_figures then reads the figures from those states, so it has to follow the run. The
 * collected rows go to joint_summary_text, which uses misfit_sum to split the joint misfit into
 * the part due to sharing one set and the rest.
 */
#include "joint_summary.h"

#include "engine_files.h"
#include "evaluator.h"
#include "file_names.h"
#include "fit_measures.h"
#include "korvo_error.h"
#include "number_text.h"
#include "objective.h"
#include "oedometer_pairs.h"
#include "posix_platform.h"
#include "series_tests.h"
#include "volumetric_strain.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace korvo {

namespace {

// NaN rather than 0, because 0 would read as a perfect fit; percent and misfit_sum recognise it
// with std::isfinite.
constexpr double not_compared = std::numeric_limits<double>::quiet_NaN();

// Rows count from 1, hence the inclusive bound. Magnitudes are taken because the strain may have
// either sign; without rows the result is 0, which percent_figures must not divide by.
double largest_measured_volumetric(const KorvoState& s) {
    double largest = 0.0;
    for (int i = 1; i <= s.maxData; ++i)
        largest = std::max(largest, std::fabs(s.Data[static_cast<std::size_t>(i)][volumetric_column]));
    return largest;
}

} // namespace

void percent_figures(const KorvoState& s, double& deviator, double& volumetric) {
    if (s.lab_test == LabTest::oedometer) {
        // The measured strain as the objective pairs it, counted from the
        // simulation's start, over the rows it scores: the scale of the
        // best-fit table's Exp:e1.
        double largest = 0.0;
        for (int j = 1; j <= s.maxData; ++j)
            if (oedometer_partner(s, j) >= 0) largest = std::max(largest, oedometer_measured_strain(s, j));
        const FitMeasure e1 = fit_measure(s, FitQuantity::axial_strain);
        // The first condition keeps the division away from zero, the second drops an RMS with no
        // pairs behind it. An RMS of 0.12 against a largest strain of 4.0 gives 3 %.
        deviator = largest > 0.0 && e1.pairs > 0 ? 100.0 * e1.rms / largest : not_compared;
        volumetric = not_compared;
        return;
    }
    const double peak = measured_peak_deviator(s);
    const FitMeasure q = fit_measure(s, FitQuantity::deviator);
    deviator = peak > 0.0 && q.pairs > 0 ? 100.0 * q.rms / peak : not_compared;
    const double largest = largest_measured_volumetric(s);
    const FitMeasure ev = fit_measure(s, FitQuantity::volumetric_strain);
    volumetric =
        largest > 0.0 && ev.pairs > 0 && std::isfinite(ev.rms) ? 100.0 * ev.rms / largest : not_compared;
}

namespace {

// Parameters beyond the record's count stay 0 from the value initialisation; the second bound
// limits the copy to max_parameters if the count is larger.
ParameterSet record_values(const BestRecord& record) {
    ParameterSet values{};
    for (int v = 0; v < record.values && v < max_parameters; ++v)
        values[static_cast<std::size_t>(v)] = record.parameters[static_cast<std::size_t>(v)];
    return values;
}

// Runs one set for the tests; false when a run failed.
bool run_set(std::vector<SeriesTest>& tests, const SeriesBatchOptions& options, const ParameterSet& values) {
    SteadyClock clock;
    PosixProcessLauncher launcher(true);
    const EvaluatorOptions run_options = evaluator_options(options);
    const std::unique_ptr<Evaluator> runner = batch_evaluator(states_of(tests), launcher, clock, run_options);
    bool ran = true;
    // One candidate is passed, so its index is ignored. Its troubles are strings, and a single
    // non-empty one makes ran false for good.
    runner->run({values}, [&](std::size_t, const CandidateResult& result) {
        for (const std::string& trouble : result.troubles) ran = ran && trouble.empty();
    });
    runner->remove_job_folders();
    return ran;
}

std::string percent(double value) {
    return std::isfinite(value) ? fixed(value, 2) : std::string("-");
}

std::string padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

} // namespace

// With alone false no test is skipped, so a caller comparing the two sums must pass the same tests
// to both. Figures of 3 and 4 add 9 + 16 = 25; if the second is NaN the test adds 9.
double misfit_sum(const std::vector<JointTestFit>& fits, bool alone) {
    double sum = 0.0;
    for (const JointTestFit& f : fits) {
        if (alone && !f.alone) continue;
        for (double v :
             {alone ? f.deviator_alone : f.deviator_joint, alone ? f.volumetric_alone : f.volumetric_joint})
            if (std::isfinite(v)) sum += v * v;
    }
    return sum;
}

std::string joint_summary_text(const std::vector<JointTestFit>& fits) {
    auto label_of = [](const JointTestFit& f) { return f.oedometer ? f.label + " (e1)" : f.label; };
    // 4 is the length of the heading "test": starting there keeps width - 4 from wrapping around
    // in unsigned arithmetic.
    std::size_t width = 4;
    bool oedometer = false;
    for (const JointTestFit& f : fits) {
        width = std::max(width, label_of(f).size());
        oedometer = oedometer || f.oedometer;
    }
    std::string text = "Joint fit beside each test alone (RMS in % of the largest measured value):\n";
    text += "  " + std::string("test") + std::string(width - 4, ' ') +
            "   q joint   q alone  ev joint  ev alone\n";
    bool every = true;
    std::vector<JointTestFit> with_alone;
    for (const JointTestFit& f : fits) {
        text += "  " + label_of(f) + std::string(width - label_of(f).size(), ' ') +
                padded(percent(f.deviator_joint), 10) +
                padded(f.alone ? percent(f.deviator_alone) : "-", 10) +
                padded(percent(f.volumetric_joint), 10) +
                padded(f.alone ? percent(f.volumetric_alone) : "-", 10) + "\n";
        every = every && f.alone;
        if (f.alone) with_alone.push_back(f);
    }
    if (oedometer)
        text += "  (e1): an oedometer test, its axial strain against sigma1 in the q columns\n";
    if (with_alone.empty())
        return text +
               "  No test has a fit of its own (GA/<test>.best.txt): run each test's own command, then "
               "--best, to see how much of the joint misfit the specimens' scatter makes.\n";
    // Both sums run over with_alone, since a joint sum that included tests without their own fit
    // would count their whole misfit as the cost of sharing.
    const double joint = misfit_sum(with_alone, false);
    const double alone = misfit_sum(with_alone, true);
    // A test's own search may end worse than the joint one, which can make the difference
    // negative; it is then taken as 0. With joint 25 and alone 10, 15 is shared, printed as 60 %
    // and 40 %.
    const double shared = std::max(0.0, joint - alone);
    text += std::string(oedometer ? "  Sum of (RMS q or e1)^2 + (RMS ev)^2" : "  Sum of (RMS q)^2 + (RMS ev)^2") +
            std::string(every ? "" : " over the tests with a fit of their own") + ": jointly " +
            fixed(joint, 1) + ", each test alone " + fixed(alone, 1) + ".\n";
    if (joint > 0.0)
        text +=
            "  " + fixed(100.0 * shared / joint, 0) +
            " % of the joint misfit is what one parameter set cannot carry: the specimens differ more "
            "than the laws (m, Bolton's I_R) let one set follow them, so blame the scatter of the specimens "
            "(or a dependence the model lacks) before the search; " +
            fixed(100.0 * (joint - shared) / joint, 0) +
            " % is what the model leaves on each test even alone.\n";
    return text;
}

void print_joint_summary(const SeriesBatchOptions& options) {
    if (options.experimental_paths.size() < 2) return;
    try {
        std::vector<SeriesTest> tests = load_series(options.experimental_paths, options.solver_paths,
                                                    options.ga_path, options.effective, options.volumetric);
        const BestRecord joint = read_best_file(tests.front().state->names.BestName);
        if (!run_set(tests, options, record_values(joint))) {
            std::fprintf(stderr, "korvo: joint summary: the best candidate's run failed for a test\n");
            return;
        }
        std::vector<JointTestFit> fits;
        for (const SeriesTest& t : tests) {
            JointTestFit f;
            f.label = t.label;
            f.oedometer = t.state->lab_test == LabTest::oedometer;
            percent_figures(*t.state, f.deviator_joint, f.volumetric_joint);
            fits.push_back(f);
        }
        // fits was filled in the order of tests, so t indexes both. Each own run gets freshly
        // loaded states.
        for (std::size_t t = 0; t < tests.size(); ++t) {
            const FileNames& names = tests[t].state->names;
            const std::string own_ga = names.CurrentDir + "GA/" + names.FEMname + ".GA";
            const std::string own_best = names.CurrentDir + "GA/" + names.FEMname + ".best.txt";
            // A test without its own files is an ordinary case: its row stays, with "-" in the
            // alone columns.
            if (access(own_ga.c_str(), R_OK) != 0 || access(own_best.c_str(), R_OK) != 0) continue;
            std::vector<SeriesTest> alone =
                load_series({options.experimental_paths[t]}, {options.solver_paths[t]}, own_ga,
                            options.effective, options.volumetric);
            const BestRecord record = read_best_file(own_best);
            // A failed run here costs this test only its alone columns, whereas a failure of the
            // joint run ends the summary. The alone flag is set only once the figures are in.
            if (!run_set(alone, options, record_values(record))) continue;
            percent_figures(*alone.front().state, fits[t].deviator_alone, fits[t].volumetric_alone);
            fits[t].alone = true;
        }
        std::fputs(joint_summary_text(fits).c_str(), stdout);
        std::fflush(stdout);
    } catch (const KorvoError& error) {
        std::fprintf(stderr, "korvo: joint summary: %s\n", error.what());
    }
}

} // namespace korvo
