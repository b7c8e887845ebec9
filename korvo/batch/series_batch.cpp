#include "series_batch.h"

#include "picture_format.h"

#include "batch_mode.h"
#include "bound_check.h"
#include "engine_files.h"
#include "evaluator.h"
#include "file_names.h"
#include "identifiability.h"
#include "identifiability_run.h"
#include "korvo_error.h"
#include "line_reader.h"
#include "mesh_size.h"
#include "number_text.h"
#include "parameter_names.h"
#include "picture_format.h"
#include "polish_run.h"
#include "posix_platform.h"
#include "series_tests.h"
#include "simulated_results.h"
#include "volumetric_strain.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <unistd.h>

namespace korvo {

EvaluatorOptions evaluator_options(const SeriesBatchOptions& options) {
    EvaluatorOptions run_options;
    run_options.jobs = options.jobs;
    run_options.timeout_seconds = options.timeout_seconds;
    run_options.serve = options.serve;
    return run_options;
}

namespace {

// The mesh may differ from the measured specimen's h and r by this much.
constexpr double specimen_size_tolerance = 0.005;
// The solver input's confining stress may differ from the measured test's
// by this much: a pair further apart is another test's input.
constexpr double confining_stress_tolerance = 0.05;

// The confining stress of a solver input: the first value of the line after
// the initial state's heads "ConsStress PoreP0 TriaxOut" (the solver's sign,
// compression negative). False when the template has no such line.
bool template_confining_stress(const KorvoState& s, double& stress) {
    for (int i = 1; i < passive_lines; ++i) {
        std::istringstream heads(s.FEMPassiveData[static_cast<std::size_t>(i)]);
        std::string first;
        if (!(heads >> first) || first != "ConsStress") continue;
        std::istringstream values(s.FEMPassiveData[static_cast<std::size_t>(i + 1)]);
        return static_cast<bool>(values >> stress) && std::isfinite(stress);
    }
    return false;
}

} // namespace

// The checks a single test gets before anything runs, for every test of the
// series, and one that pairs each measured test with its own solver input:
// the confining stress of the first measured row, s3 = (s1+s3)/2 - (s1-s3)/2
// [kPa, compression positive], against the input's ConsStress. "" when all
// pass, else the reason naming the files.
namespace {
constexpr std::size_t material_index_Kw = 3; // rho, E, nu, Kw, ...
} // namespace

std::string series_mismatch(const std::vector<const KorvoState*>& tests) {
    // Drained and undrained tests share one objective only in effective
    // stresses: a total-stress score of an undrained test compares its total
    // stress ratio, which the drained tests' parameters do not govern.
    const KorvoState* drained = nullptr;
    const KorvoState* undrained = nullptr;
    for (const KorvoState* test : tests) {
        const bool has_fluid = test->FEMActiveData[2 + material_index_Kw] > 0.0;
        (has_fluid ? undrained : drained) = test;
    }
    if (drained != nullptr && undrained != nullptr && !tests.front()->EffectiveAnalysis)
        return "the series mixes drained (" + drained->names.FullProbName + ") and undrained (" +
               undrained->names.FullProbName + ", Kw > 0 in " + undrained->names.FullFEMname +
               ") tests: one objective serves both only in effective stresses; give --effective";
    for (const KorvoState* test : tests) {
        const KorvoState& s = *test;
        const std::string mesh_path = directory_of(s.names.FullFEMname) + s.names.FEMname + ".MSH.INP";
        MeshSize mesh;
        if (read_mesh_size(mesh_path, mesh)) {
            const std::string text = specimen_size_mismatch(mesh, s.h, s.r, specimen_size_tolerance,
                                                            mesh_path, s.names.FullProbName);
            if (!text.empty()) return text;
        }
        double stress = 0.0;
        // An oedometer test starts from a small stress of its own, not a measured one.
        if (s.lab_test == LabTest::oedometer) continue;
        if (s.maxData < 1 || !template_confining_stress(s, stress)) continue;
        const auto& first = s.Data[1];
        const double measured = first[10] - first[11];
        const double simulated = -stress;
        if (std::fabs(simulated - measured) > confining_stress_tolerance * std::fabs(measured))
            return s.names.FullFEMname + ": its confining stress ConsStress " + shortest(stress) +
                   " kPa is not that of " + s.names.FullProbName +
                   ", whose first row has s3 = " + fixed(measured, 1) + " kPa: they differ by more than " +
                   shortest(100.0 * confining_stress_tolerance) +
                   " %; is each --fem given after its own --exp?";
    }
    return std::string();
}

namespace {

// The largest measured pore pressure [kPa] (column 3) and its row.
std::pair<double, int> largest_pore_pressure(const KorvoState& s) {
    double largest = 0.0;
    int row = 0;
    for (int j = 1; j <= s.maxData; ++j)
        if (std::fabs(s.Data[static_cast<std::size_t>(j)][3]) > std::fabs(largest)) {
            largest = s.Data[static_cast<std::size_t>(j)][3];
            row = j;
        }
    return {largest, row};
}

} // namespace

std::string series_drainage_mismatch(const std::vector<const KorvoState*>& tests) {
    // A drained test carries no pore pressure; an undrained one builds up a
    // share of its peak deviator.
    constexpr double measured_share = 0.01;
    const KorvoState* drained = nullptr;
    const KorvoState* undrained = nullptr;
    double pressure = 0.0;
    for (const KorvoState* test : tests) {
        const double u = largest_pore_pressure(*test).first;
        if (std::fabs(u) > measured_share * std::fabs(peak_deviator(*test))) {
            if (undrained == nullptr) undrained = test, pressure = u;
        } else if (drained == nullptr) {
            drained = test;
        }
    }
    if (drained == nullptr || undrained == nullptr) return std::string();
    return undrained->names.FullProbName + " is undrained (its pore pressure reaches " + fixed(pressure, 1) +
           " kPa) and " + drained->names.FullProbName +
           " drained (no pore pressure): one parameter set gives both the same pore-fluid stiffness Kw, so "
           "one of them would be simulated under the wrong drainage. Identify them jointly with --effective "
           "(effective stresses), or each series of one drainage on its own";
}

namespace {

// The identification's identifiability file is kept: the run of the best
// candidate writes its own beside it.
std::string identifiability_suffix(const SeriesBatchOptions& options) {
    return options.best ? ".best.identifiability.txt" : ".identifiability.txt";
}

ParameterSet best_record(KorvoState& state) {
    read_best_record(state, state.names.BestName);
    ParameterSet set{};
    for (std::size_t v = 0; v < max_parameters; ++v) set[v] = state.FEMActiveData[v + 2];
    return set;
}

} // namespace

std::string picture_of_test(const std::string& plot_path, const std::string& label) {
    // The test's name goes before the suffix, which tells the picture's kind.
    if (picture_format(plot_path) != PictureFormat::unknown) {
        const std::size_t dot = plot_path.rfind('.');
        return plot_path.substr(0, dot) + "." + label + plot_path.substr(dot);
    }
    return plot_path + "." + label + ".png";
}

bool draw_pictures(const std::vector<const KorvoState*>& tests, const std::string& plot_path,
                   PlotWriter plot_writer) {
    if (plot_path.empty()) return true;
    for (const KorvoState* t : tests) {
        const std::string& label = t->names.FEMname;
        const std::string path = tests.size() > 1 ? picture_of_test(plot_path, label) : plot_path;
        std::string error;
        if (!plot_writer(*t, path, error)) {
            std::fprintf(stderr, "korvo: %s: %s\n", path.c_str(), error.c_str());
            return false;
        }
        if (tests.size() > 1) std::printf("Picture of test %s: %s\n", label.c_str(), path.c_str());
    }
    return true;
}

AnalysisEnd run_identifiability_after(const SeriesBatchOptions& options, IdentifiabilityReport* result,
                                      const std::vector<StartResult>& starts) {
    SteadyClock clock;
    PosixProcessLauncher launcher(true);
    try {
        std::vector<SeriesTest> tests = load_series(options.experimental_paths, options.solver_paths,
                                                    options.ga_path, options.effective, options.volumetric);
        const EvaluatorOptions run_options = evaluator_options(options);
        const std::unique_ptr<Evaluator> evaluator =
            batch_evaluator(states_of(tests), launcher, clock, run_options);
        Evaluator& runner = *evaluator;
        const ParameterSet best = best_record(*tests.front().state);
        try {
            IdentifiabilityOptions analysis(options.profile, identifiability_suffix(options));
            analysis.starts = starts;
            analysis.result = result;
            const bool made = report_identifiability(tests, runner, best, nullptr, analysis);
            runner.remove_job_folders();
            return made ? AnalysisEnd::made : AnalysisEnd::not_made;
        } catch (const StopRequest&) {
            runner.remove_job_folders();
            return AnalysisEnd::stopped;
        }
    } catch (const KorvoError& error) {
        std::fprintf(stderr, "korvo: identifiability: %s\n", error.what());
        return AnalysisEnd::not_made;
    }
}

void print_best_values(double objective, const double* values, int count) {
    std::printf("Best objective: %s\n", fixed(objective, 6).c_str());
    const int shown =
        count < material_values ? material_values : (count > max_parameters ? max_parameters : count);
    // With the state law on (e0 above 0) the peak angle and the dilatancy
    // factor of every test that records its void ratio come from its state;
    // the GA file's phip and psif serve only the others (an oedometer test).
    const bool state_law = shown > void_ratio_parameter && values[void_ratio_parameter] > 0.0;
    for (int i = 0; i < shown; ++i)
        std::printf("  %-38s %12s%s\n", parameter_names[i],
                    fixed(values[i], i < material_values ? 3 : 4).c_str(),
                    state_law && (i == 8 || i == 16) ? "  (where a test records e0 the state law gives it)" : "");
}

} // namespace korvo
