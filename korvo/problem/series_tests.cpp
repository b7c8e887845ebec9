/*
 * Loads the measured tests of one series in order and refuses a test that does not fit those
 * accepted before it. load_series drives the work: load_series_test fills a fresh state for each
 * test, join_series checks it against the states already accepted, and only then is it appended.
 * The first test fixes the working folder for the rest. The first failure raises an error, so a
 * partial series is never returned.
 */
#include "series_tests.h"

#include "engine_files.h"
#include "experimental_file.h"
#include "file_names.h"
#include "korvo_error.h"
#include "objective.h"
#include "solver_template.h"
#include "volumetric_strain.h"

#include <filesystem>

namespace korvo {

namespace fs = std::filesystem;

namespace {

// The path is tidied by text alone: "x/../a.txt" under /w becomes /w/a.txt, with links left
// unresolved. On an error the path comes back as given.
std::string absolute(const std::string& path) {
    std::error_code error;
    const fs::path made = fs::absolute(path, error);
    return error ? path : made.lexically_normal().string();
}

// Compares the folders on disk, so two spellings of one folder match. A folder that cannot be
// examined, such as a missing one, counts as different.
bool same_folder(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

} // namespace

SeriesTest load_series_test(const std::string& experimental_path, const std::string& solver_path,
                            const std::string& ga_path, bool effective, bool volumetric) {
    SeriesTest test;
    test.state = std::make_unique<KorvoState>();
    KorvoState& s = *test.state;
    const std::string exp = absolute(experimental_path);
    const std::string fem = absolute(solver_path);
    const std::string ga = absolute(ga_path);
    derive_experimental_names(s.names, exp);
    read_experimental_file(s, exp);
    derive_solver_names(s.names, fem);
    const TemplateRead read = read_solver_template(s, fem);
    // The monitor name depends on the node number, so this has to follow the template read.
    derive_monitor_name(s.names, read.monitor_node);
    find_specimen_outline(s);
    derive_engine_names(s.names, ga);
    read_ga_settings(s, ga);
    s.EffectiveAnalysis = effective;
    s.VolumetricAnalysis = scores_volumetric(s, volumetric);
    if (s.VolumetricAnalysis && !carries_volumetric_strain(s))
        fail_file(exp, "column " + std::to_string(volumetric_column) +
                           " (volumetric strain) is zero in every row; --volumetric needs it");
    s.ExpLoaded = s.FEMLoaded = s.GALoaded = true;
    test.label = s.names.FEMname;
    test.peak = peak_deviator(s);
    return test;
}

void join_series(SeriesTest& test, const std::vector<const KorvoState*>& earlier) {
    KorvoState& s = *test.state;
    const std::string& exp = s.names.FullProbName;
    const std::string& fem = s.names.FullFEMname;
    const std::string& ga = s.names.FullGAname;
    // A copy, since the state's own folder is overwritten at the end. "FEM/" and "GA/" are
    // appended directly, so it must end in a separator.
    const std::string dir = earlier.empty() ? s.names.CurrentDir : earlier.front()->names.CurrentDir;
    if (!earlier.empty() && !same_folder(s.names.CurrentDir, dir))
        fail_file(exp, "the tests of a series share one working folder; this one is not in " + dir);
    if (!same_folder(directory_of(fem), dir + "FEM/"))
        fail_file(fem, "the solver input must lie in " + dir + "FEM/, where the solver runs");
    if (!same_folder(directory_of(ga), dir + "GA/"))
        fail_file(ga, "the GA file must lie in " + dir + "GA/, where the engine runs");
    for (const KorvoState* other : earlier)
        if (other->names.FEMname == test.label)
            fail_file(fem, "two tests of the series have the solver input name " + test.label +
                               "; each test needs a name of its own");
    // Written as a negation so that a NaN peak is refused along with zero and negative ones.
    if (!(test.peak > 0.0))
        fail_file(exp,
                  "no positive deviator (column 15): a test of a series is weighted by its peak deviator");
    s.names.CurrentDir = dir; // one spelling for all tests: the job folders lie under it
}

std::vector<SeriesTest> load_series(const std::vector<std::string>& experimental_paths,
                                    const std::vector<std::string>& solver_paths, const std::string& ga_path,
                                    bool effective, bool volumetric) {
    if (experimental_paths.empty() || experimental_paths.size() != solver_paths.size())
        throw KorvoError("every measured test (--exp) needs its solver input (--fem), in the same order");
    std::vector<SeriesTest> tests;
    std::vector<const KorvoState*> earlier;
    for (std::size_t t = 0; t < experimental_paths.size(); ++t) {
        SeriesTest test =
            load_series_test(experimental_paths[t], solver_paths[t], ga_path, effective, volumetric);
        join_series(test, earlier);
        tests.push_back(std::move(test));
        // The state lives on the heap behind its unique_ptr, so this pointer stays valid when the
        // vector grows and moves its SeriesTest objects.
        earlier.push_back(tests.back().state.get());
    }
    return tests;
}

// The pointers are borrowed: the tests must outlive them and keep their states.
std::vector<KorvoState*> states_of(std::vector<SeriesTest>& tests) {
    std::vector<KorvoState*> states;
    for (SeriesTest& test : tests) states.push_back(test.state.get());
    return states;
}

} // namespace korvo
