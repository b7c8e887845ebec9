// Several measured tests of one material, and the solver runs that simulate
// parameter sets for every one of them.
//
// The tests share one working folder under distinct names: DIR/A.exp.txt with
// DIR/FEM/A.INP (and its mesh, bitmap and second-stage files), DIR/B.exp.txt
// with DIR/FEM/B.INP, ... Every run works in a job folder of its own,
// FEM/.jobs/<k>/, holding links to its test's unchanging inputs and the trial
// input, so runs of different candidates and tests go on side by side and
// never write over each other's files (nor over the templates in FEM/).
#pragma once

#include "korvo_state.h"
#include "posix_platform.h"
#include "solver_server.h"
#include "test_error.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvo {

using ParameterSet = std::array<double, material_values>;

struct SeriesTest {
    std::unique_ptr<KorvoState> state; // measured curves, template, names, last simulated curves
    std::string label;                 // the solver input's base name (A for FEM/A.INP)
    double peak = 0.0;                 // measured peak deviator
};

// Reads one test: its measured file, its solver template (monitored nodes
// and specimen outline) and the GA settings, each path made absolute.
// Raises KorvoError naming the file and what is wrong.
SeriesTest load_series_test(const std::string& experimental_path, const std::string& solver_path,
                            const std::string& ga_path, bool effective, bool volumetric);

// Checks that a test belongs with the tests read before it: one working
// folder (the first's), its solver input in FEM/ and the GA file in GA/
// there, a name of its own, a positive measured deviator. Raises KorvoError
// naming the file; on success the test takes the first test's spelling of
// the working folder.
void join_series(SeriesTest& test, const std::vector<const KorvoState*>& earlier);

// Reads every test (experimental file, solver template) and the GA settings
// into the first test's state. Raises KorvoError naming the file and what is
// wrong: a missing or unreadable file, a solver input outside the first
// test's FEM/ folder, two tests of one name, a test without a positive
// measured deviator.
std::vector<SeriesTest> load_series(const std::vector<std::string>& experimental_paths,
                                    const std::vector<std::string>& solver_paths, const std::string& ga_path,
                                    bool effective, bool volumetric = false);

struct SeriesRunOptions {
    int jobs = 1;
    double timeout_seconds = 0.0; // 0: none
    std::string program_dir;      // where kestrin is when FEM/kestrin is not
    // Candidates' runs write only what is scored (the solver's lean option);
    // the best candidate's run writes every output.
    bool full_outputs = false;
    // Lean runs go to solver servers (solver_server.h), one per job and
    // test, kept for the runner's life; a solver that does not serve falls
    // back to a process per run.
    bool serve = false;
};

// The outcome of one parameter set: the residuals of each test, in test order.
struct SetOutcome {
    std::vector<TestResiduals> tests;
    std::vector<std::string> troubles; // per test: why the run failed ("" when it ran)
};

class SeriesRunner {
  public:
    SeriesRunner(std::vector<SeriesTest>& tests, PosixProcessLauncher& launcher, Clock& clock,
                 SeriesRunOptions options);
    ~SeriesRunner();
    SeriesRunner(const SeriesRunner&) = delete;
    SeriesRunner& operator=(const SeriesRunner&) = delete;

    // Simulates every set for every test, up to `jobs` runs at once. Each
    // set's outcome is handed to done(set index, outcome) in set order, as
    // soon as that set and every earlier one are complete. After the call,
    // each test's state holds the simulated curves of its run of the last
    // set. Raises KorvoError when a job folder or trial input cannot be
    // written (the runs under way are ended first).
    void run(const std::vector<ParameterSet>& sets,
             const std::function<void(std::size_t, const SetOutcome&)>& done);

    // Leaves the solver's files of the last run of each test in FEM/ (after
    // keeping each template as NAME.INP.orig), as a run there would have.
    void hand_over_last_runs();
    // Removes FEM/.jobs/.
    void remove_folders();

  private:
    struct Job;
    void launch(Job& job, const ParameterSet& values);
    void finish(Job& job);
    void stop_all();
    SolverServer* free_server(std::size_t test);
    void end_servers();

    std::vector<SeriesTest>& tests_;
    PosixProcessLauncher& launcher_;
    Clock& clock_;
    SeriesRunOptions options_;
    std::vector<std::unique_ptr<Job>> jobs_;
    std::vector<std::string> last_folders_; // per test: folder of its last run
    struct Served {
        std::size_t test = 0;
        std::unique_ptr<SolverServer> server;
    };
    std::vector<Served> servers_;
    bool serve_failed_ = false;
};

} // namespace korvo
