// The evaluator: every solver run of an identification goes through it.
//
// A candidate is one parameter set for every test of the folder. The caller
// submits candidates and takes back, strictly in submission order, each
// candidate's runs (per test: why it failed, or its residuals) and its
// objective (score_candidate, objective.h). Up to `jobs` runs go on at once,
// each either a solver process in a job folder of its own, FEM/.jobs/<k>/
// (job_folders.h), a solver process in FEM/ itself (one at a time, the
// classic protocol), or a request to a solver server, one per job and test,
// kept while the evaluator lives (solver_server.h). Failures are values: a
// run that exits non-zero, leaves a watched file missing, overruns the time
// limit or answers in error comes back with its reason, quoting the solver's
// own first error line; its candidate scores 0.
//
// Two ways to drive it, one queue:
//   - a host with an event loop (the window) calls poll() when a child ends
//     or an answer arrives (children() and descriptors() say what to watch),
//     then take() until it returns nothing;
//   - a blocking caller (the batch mode, the polish) calls wait_next() or
//     run(), which block on the same children and descriptors.
#pragma once

#include "korvo_state.h"
#include "objective.h"
#include "platform.h"
#include "served_run_cache.h"
#include "solver_server.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvo {

// A candidate's values in the material line's order: the 18, then as many of
// the optional ones as EvaluatorOptions::parameter_count says.
using ParameterSet = std::array<double, max_parameters>;

struct EvaluatorOptions {
    int jobs = 1;                 // runs at once
    double timeout_seconds = 0.0; // a run longer than this is ended and fails; 0: no limit
    std::string program_dir;      // where kestrin is when <dir>/FEM/kestrin is not
    // Lean runs go to solver servers; a solver that does not serve makes
    // every run a process of its own, after a note.
    bool serve = false;
    // One run at a time in FEM/ itself (a single test): the trial input is
    // written over FEM/NAME.INP (its template kept beside it by the
    // caller) and the solver's files are where a run there leaves them,
    // the classic file protocol. Never served.
    bool in_place = false;
    // Values of each candidate that go to the solver: the 18, or more when
    // the GA file searches the optional stiffness and state laws.
    int parameter_count = material_values;
};

// A candidate's runs, one per test in test order, and its objective.
struct CandidateResult {
    std::size_t id = 0; // as submit() returned it
    int slot = 0;       // as submitted
    // Why each run failed, naming the candidate and test; "" when it ran.
    std::vector<std::string> troubles;
    // The folder of each run that wrote files: its job folder, or FEM/ for
    // a run in place ("" for a served run).
    std::vector<std::string> folders;
    std::vector<TestResiduals> residuals;
    double objective = 0.0; // score_candidate: 0 when any run failed
};

// Served runs an evaluator keeps for candidates that recur (served_run_cache.h):
// about 11 kB each for a table of a hundred rows.
constexpr std::size_t served_runs_kept = 2048;

class Evaluator {
  public:
    // note: says what the user should know that is no failure (a solver
    // that does not serve).
    Evaluator(ProcessLauncher& launcher, Clock& clock, EvaluatorOptions options,
              std::function<void(const std::string&)> note);
    ~Evaluator();
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    EvaluatorOptions& options() { return options_; }
    // The tests every candidate runs for, in order (measured curves,
    // template, names; each takes the simulated curves of its run when the
    // run is taken). The first test's working folder holds the job folders.
    void set_tests(std::vector<KorvoState*> tests);
    std::size_t test_count() const { return tests_.size(); }

    // Starts a server per test before the first candidate, so that a
    // solver that does not serve is known before any run.
    void probe_servers();
    bool serving() const { return options_.serve && !serve_failed_; }

    // Queues a candidate. slot numbers its job folders: the run for test t
    // works in FEM/.jobs/<(slot - 1) * tests + t + 1>/. label names the
    // candidate in failures ("generation 2, candidate 5"; with several tests
    // ", test NAME" follows). full: every output is written (never served).
    std::size_t submit(const ParameterSet& values, int slot, const std::string& label, bool full = false);

    // Non-blocking: reaps ended runs, ends those past the time limit, starts
    // queued ones. Raises KorvoError when a job folder or trial input cannot
    // be written or a solver cannot be started (the runs under way are
    // ended first).
    void poll();
    // The next candidate in submission order once all its runs have ended:
    // its results are read into the tests' states and scored.
    std::optional<CandidateResult> take();
    // Blocks until the next candidate can be taken (nothing queued: at
    // once), then takes it. A stop signal (stop_signal()) ends the runs and
    // raises StopRequest.
    std::optional<CandidateResult> wait_next();
    // Every set for every test; done(index in sets, result) in set order.
    void run(const std::vector<ParameterSet>& sets,
             const std::function<void(std::size_t, const CandidateResult&)>& done);

    // Candidates submitted and not yet taken.
    std::size_t pending() const;
    // Runs taken from the served runs kept instead of a solver.
    std::size_t runs_reused() const { return served_runs_.hits(); }
    bool busy() const; // a run is under way
    // The slot of the candidate whose run is under way, 0: none.
    int slot_under_way() const;
    std::vector<int> children() const;
    std::vector<int> descriptors() const;

    // Ends the runs under way and forgets the queue; a server still at a
    // run is ended too (it would answer that run to the next request).
    void stop();
    void end_servers();
    // Removes FEM/.jobs/ of the first test's working folder.
    void remove_job_folders();

  private:
    struct Run;
    struct Candidate;
    // False when the run was taken from the served runs kept: it has ended.
    bool launch(Run& run, const Candidate& candidate);
    // The candidate's values into the test's material line (FEMActiveData,
    // FEMActiveCount), as many as the options say.
    void set_candidate_values(KorvoState& state, const ParameterSet& values) const;
    void reap(Run& run);
    void read(Run& run, const Candidate& candidate);
    SolverServer* server_for(std::size_t test);
    std::string program() const;
    std::string who(const Candidate& candidate, std::size_t test) const;

    ProcessLauncher& launcher_;
    Clock& clock_;
    EvaluatorOptions options_;
    std::function<void(const std::string&)> note_;
    std::vector<KorvoState*> tests_;
    std::vector<std::unique_ptr<Candidate>> queue_; // in submission order, the first taken next
    std::size_t next_id_ = 0;
    struct Served {
        std::size_t test = 0;
        std::unique_ptr<SolverServer> server;
    };
    std::vector<Served> servers_;
    bool serve_failed_ = false;
    ServedRunCache served_runs_{served_runs_kept};
};

// An evaluator of the tests for a caller without a window: its notes go to
// standard error as warnings.
std::unique_ptr<Evaluator> batch_evaluator(std::vector<KorvoState*> tests, ProcessLauncher& launcher,
                                           Clock& clock, EvaluatorOptions options);

} // namespace korvo
