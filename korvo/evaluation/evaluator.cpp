/*
 * Schedules the solver runs of queued candidates and turns their output into scores. submit() only
 * queues; poll() reaps ended runs and then launches waiting ones, each as a kept earlier answer, a
 * server request or a process; take() removes the front candidate once its runs have ended, reads
 * each into its test's KorvoState and scores them together. Candidates share those states, so
 * launch() and read() both write the candidate's values into them first. wait_next() and run()
 * loop over the same steps, and stop() drops the queue.
 */
#include "evaluator.h"

#include "child_log.h"
#include "job_folders.h"
#include "korvo_error.h"
#include "number_text.h"
#include "posix_platform.h"
#include "simulated_results.h"
#include "solver_command.h"
#include "solver_template.h"
#include "test_kind.h"
#include "volumetric_strain.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace korvo {

namespace fs = std::filesystem;

// One candidate's work for one test. Between launched and ended it is held by either a child
// process (child not 0) or a server request (pending); a run answered from the cache has kept set
// and ends at launch. server points into servers_ without owning it, while kept shares ownership,
// so clearing the cache leaves a waiting run its values.
struct Evaluator::Run {
    std::size_t test = 0;
    bool launched = false, ended = false;
    std::string folder; // a run that writes files
    int child = 0;
    double started = 0.0;
    int exit_code = 0;
    std::string trouble;            // seen while it ran (the time limit)
    SolverServer* server = nullptr; // a served run, its answer awaited while pending
    bool pending = false;
    ServedAnswer answer;
    std::string cache_key;                 // a served run's values, as its request carries them
    std::shared_ptr<const CachedRun> kept; // the same values' earlier served run, taken instead
};

struct Evaluator::Candidate {
    std::size_t id = 0;
    int slot = 0;
    ParameterSet values{};
    std::string label;
    bool full = false;
    std::vector<Run> runs;
    // With no tests there are no runs, so such a candidate counts as ended at once.
    bool ended() const {
        for (const Run& run : runs)
            if (!run.ended) return false;
        return true;
    }
};

Evaluator::Evaluator(ProcessLauncher& launcher, Clock& clock, EvaluatorOptions options,
                     std::function<void(const std::string&)> note)
    : launcher_(launcher), clock_(clock), options_(std::move(options)), note_(std::move(note)) {}

// stop() ends the servers only when an answer is awaited, so idle ones need the second call.
Evaluator::~Evaluator() {
    stop();
    end_servers();
}

void Evaluator::set_tests(std::vector<KorvoState*> tests) {
    if (tests.size() != tests_.size()) end_servers(); // a server belongs to its test
    // Kept runs are looked up by test index, so after a change of the list, even of its order
    // alone, an old entry could stand for another test.
    if (tests != tests_) served_runs_.clear();
    tests_ = std::move(tests);
}

std::string Evaluator::program() const {
    return solver_program(tests_.empty() ? std::string() : tests_.front()->names.CurrentDir,
                          options_.program_dir);
}

// With one test the label alone is enough, or "test NAME" when it is empty; with several, the
// label "candidate 5" becomes "candidate 5, test NAME".
std::string Evaluator::who(const Candidate& candidate, std::size_t test) const {
    if (tests_.size() < 2)
        return candidate.label.empty() ? "test " + tests_[test]->names.FEMname : candidate.label;
    return (candidate.label.empty() ? std::string() : candidate.label + ", ") + "test " +
           tests_[test]->names.FEMname;
}

void Evaluator::probe_servers() {
    if (!serving() || !servers_.empty()) return;
    // The first null ends the loop: server_for() has by then turned serving off and given its
    // note, so the other tests need no try.
    for (std::size_t test = 0; test < tests_.size(); ++test)
        if (server_for(test) == nullptr) return;
}

// Hands out an idle server of the test or starts one more: with two of them at work, the next is
// started with number 3. Null means that serving has just been given up, and serving() stays false
// from then on.
SolverServer* Evaluator::server_for(std::size_t test) {
    for (Served& served : servers_)
        if (served.test == test && !served.server->busy()) return served.server.get();
    int count = 0;
    for (const Served& served : servers_) count += served.test == test ? 1 : 0;
    try {
        Served served;
        served.test = test;
        served.server =
            start_test_server(tests_[test]->names, test, count + 1, program(), options_.timeout_seconds);
        servers_.push_back(std::move(served));
        return servers_.back().server.get();
    } catch (const KorvoError& error) {
        // A solver that does not serve still runs a candidate per process.
        serve_failed_ = true;
        end_servers();
        if (note_) note_(std::string(error.what()) + "; each candidate runs as a solver process of its own");
        return nullptr;
    }
}

void Evaluator::end_servers() {
    served_runs_.clear(); // a new server reads the template again
    // With no server held and serving off in the options, FEM/.serve is left untouched.
    if (servers_.empty() && !options_.serve) return;
    servers_.clear(); // each ends its process
    if (tests_.empty() || tests_.front()->names.CurrentDir.empty()) return;
    std::error_code error;
    fs::remove_all(tests_.front()->names.CurrentDir + "FEM/.serve", error);
}

std::size_t Evaluator::submit(const ParameterSet& values, int slot, const std::string& label, bool full) {
    auto candidate = std::make_unique<Candidate>();
    candidate->id = next_id_++;
    candidate->slot = slot;
    candidate->values = values;
    candidate->label = label;
    candidate->full = full;
    candidate->runs.resize(tests_.size());
    for (std::size_t t = 0; t < tests_.size(); ++t) candidate->runs[t].test = t;
    queue_.push_back(std::move(candidate));
    return queue_.back()->id;
}

// The values go in from entry 2 on, so the first two entries of the material line stay as they
// are. The count is clamped: an option of 10 still writes the 18 values, into entries 2 to 19, and
// one above max_parameters cannot read past the end of the set.
void Evaluator::set_candidate_values(KorvoState& s, const ParameterSet& values) const {
    const int count = std::clamp(options_.parameter_count, material_values, max_parameters);
    for (int v = 0; v < count; ++v)
        s.FEMActiveData[static_cast<std::size_t>(v + 2)] = values[static_cast<std::size_t>(v)];
    s.FEMActiveCount = count;
}

bool Evaluator::launch(Run& run, const Candidate& candidate) {
    KorvoState& s = *tests_[run.test];
    // Must come before trial_optional_values() and SaveINP(), which both work from the state and
    // not from the candidate.
    set_candidate_values(s, candidate.values);
    run.launched = true;
    run.started = clock_.now_seconds();
    if (!candidate.full && serving() && !options_.in_place) {
        // The request's values: the 18, then the optional ones a trial
        // input of this candidate would carry (the laws' values).
        std::vector<double> line(candidate.values.begin(), candidate.values.begin() + material_values);
        if (s.FEMActiveCount > material_values)
            for (double v : trial_optional_values(s)) line.push_back(v);
        // The key is made from the very numbers a request would send, so a candidate whose request
        // would read the same as a kept one needs no solver.
        run.cache_key = ServedRunCache::key(line);
        if ((run.kept = served_runs_.find(run.test, run.cache_key))) {
            // Ended without a child or a request; false tells poll() that no place among the
            // running jobs was used.
            run.ended = true;
            return false;
        }
        // When no server can be had, control falls through to the process path below, so this same
        // run still goes ahead.
        if (SolverServer* server = server_for(run.test)) {
            server->send(line);
            run.server = server;
            run.pending = true;
            return true;
        }
    }
    if (options_.in_place) {
        run.folder = s.names.CurrentDir + "FEM/";
        // Outputs of an earlier, interrupted run must not pass for this
        // run's; the monitor files of the other monitored nodes (the
        // specimen's outline), to which the solver appends, start afresh.
        for (const std::string& name : solver_outputs(s.names)) std::remove(name.c_str());
        for (std::size_t m = 1; m < s.MonitorNodes.size(); ++m)
            std::remove(
                (run.folder + s.names.FEMname + "." + std::to_string(s.MonitorNodes[m]) + ".TXT").c_str());
        SaveINP(s, s.names.FullFEMname);
    } else {
        // Numbers run through the tests of a slot before the next slot begins: slot 3, second of
        // two tests, gives (3 - 1) * 2 + 1 + 1 = 6. Candidates queued together need different
        // slots, or their runs would work in the same folder.
        const int number =
            (candidate.slot - 1) * static_cast<int>(tests_.size()) + static_cast<int>(run.test) + 1;
        run.folder = job_folder(tests_.front()->names, number);
        prepare_job_folder(s.names, run.folder);
        SaveINP(s, run.folder + s.names.FEMname + ".INP");
    }
    const LaunchRequest request = solver_run_request(
        program(), run.folder, s.names.FEMname, candidate.full ? SolverRunKind::full : SolverRunKind::lean);
    std::string error;
    run.child = launcher_.start(request, error);
    if (run.child == 0) throw KorvoError(error);
    return true;
}

// Moves a run to ended if its answer has come, its process has exited or its time is up; otherwise
// leaves it unchanged for the next poll().
void Evaluator::reap(Run& run) {
    if (run.pending) {
        // The server ends a run past the time limit itself, and says so.
        if (!run.server->collect(clock_.now_seconds())) return;
        run.answer = run.server->take_answer();
        run.pending = false;
        run.ended = true;
        return;
    }
    if (run.child == 0) return;
    if (launcher_.status(run.child) == ChildStatus::running) {
        const double limit = options_.timeout_seconds;
        // The limit is checked only when poll() is called, and a run at exactly the limit goes on.
        // A limit of 0 or less switches the check off.
        if (limit <= 0.0 || clock_.now_seconds() - run.started <= limit) return;
        launcher_.kill(run.child);
        // exit_code stays 0 after the kill; read() looks at this text first and so does not report
        // a missing file instead.
        run.trouble =
            "the solver ran longer than " + shortest(limit) + " s; it was ended and the candidate scored 0";
    } else {
        run.exit_code = launcher_.exit_code(run.child);
    }
    // Cleared so that children() no longer lists this child and stop() does not kill it again.
    run.child = 0;
    run.ended = true;
}

// Two passes over the queue: the first reaps and counts the runs that hold a place, the second
// fills the free places in submission order. With jobs at 2, one run ended and one still going,
// the count is 1 and one more run is launched.
void Evaluator::poll() {
    try {
        int under_way = 0;
        for (auto& candidate : queue_)
            for (Run& run : candidate->runs) {
                if (!run.launched) continue;
                if (!run.ended) reap(run);
                // A run in FEM/ itself holds the folder until it is taken:
                // the next one would remove its files.
                under_way += run.ended && !options_.in_place ? 0 : 1;
            }
        // The solvers that have ended take their next runs before anything
        // is read, so that they work while this process reads.
        const int limit = options_.jobs < 1 || options_.in_place ? 1 : options_.jobs;
        for (auto& candidate : queue_)
            for (Run& run : candidate->runs) {
                if (under_way >= limit) return;
                if (run.launched) continue;
                // Runs taken from the cache leave the count alone, so a whole row of them can pass
                // in a single call.
                if (launch(run, *candidate)) ++under_way;
            }
    } catch (...) {
        // One failed launch ends the other runs and drops the whole queue before the error goes on
        // to the caller.
        stop();
        throw;
    }
}

// Settles whether the run failed and, if not, loads its curves into the test's state. The reasons
// are tried in order: the time limit, the server's answer or the process's exit status and files,
// then an error while reading the results.
void Evaluator::read(Run& run, const Candidate& candidate) {
    KorvoState& s = *tests_[run.test];
    // Launches for later candidates may have overwritten the material line since this run began.
    set_candidate_values(s, candidate.values);
    const std::string name = who(candidate, run.test);
    std::string trouble = run.trouble.empty() ? std::string() : name + ": " + run.trouble;
    if (run.kept) {
        run.trouble = served_failure(name, run.kept->answer);
        // The state may still hold an earlier candidate's rows; a failed run must not leave them
        // to be taken for its own.
        s.maxResults = 0;
        if (run.trouble.empty() && !run.kept->read_error.empty())
            run.trouble = name + ": " + run.kept->read_error;
        if (run.trouble.empty()) restore_cached_run(s, *run.kept);
        return;
    }
    const SolverOutputs outputs = solver_outputs(s.names, run.folder);
    if (trouble.empty() && run.server != nullptr) {
        trouble = served_failure(name, run.answer);
    } else if (trouble.empty()) {
        std::string missing;
        // The first missing file is enough for the message. A lean run is held to fewer files than
        // a full one.
        for (const std::string& file : watched_files(outputs, !candidate.full)) {
            std::error_code error;
            if (!fs::exists(file, error)) {
                missing = file;
                break;
            }
        }
        if (run.exit_code != 0 || !missing.empty())
            trouble = describe_solver_failure(name, run.exit_code,
                                              solver_log_name(run.folder, s.names.FEMname), missing);
    }
    s.maxResults = 0;
    run.trouble = trouble;
    // A lost answer says nothing about the values themselves, so it is not kept and the same
    // values will be run again. Other failures are kept and come back without a solver.
    const bool served = run.server != nullptr && run.answer.status != served_status_lost;
    if (!trouble.empty()) {
        if (served) served_runs_.keep(run.test, run.cache_key, cached_run_of(s, run.answer, std::string()));
        return;
    }
    std::string read_error;
    try {
        if (run.server != nullptr) {
            read_served_results(s, run.answer, s.names.CurrentDir + "FEM/" + s.names.FEMname);
        } else {
            read_solver_results(s, outputs[1], outputs[2]);
            if (s.VolumetricAnalysis) read_simulated_volumetric(s, outputs[3]);
        }
    } catch (const KorvoError& error) {
        read_error = error.what();
        run.trouble = name + ": " + read_error;
        s.maxResults = 0;
    }
    // Kept together with any reading error, so that a repeat of these values fails with the same
    // reason.
    if (served) served_runs_.keep(run.test, run.cache_key, cached_run_of(s, run.answer, read_error));
}

// Looks at the front candidate only: if the second has ended and the first has not, nothing is
// returned, which keeps the submission order.
std::optional<CandidateResult> Evaluator::take() {
    if (queue_.empty() || !queue_.front()->ended()) return std::nullopt;
    std::unique_ptr<Candidate> candidate = std::move(queue_.front());
    // Off the queue before its results are read, so an exception from reading does not leave it
    // there to be taken again.
    queue_.erase(queue_.begin());
    CandidateResult result;
    result.id = candidate->id;
    result.slot = candidate->slot;
    std::vector<const KorvoState*> tests;
    for (Run& run : candidate->runs) {
        read(run, *candidate);
        result.troubles.push_back(run.trouble);
        result.folders.push_back(run.folder);
        // A failed run gets empty residuals to keep the list in step with the tests;
        // score_candidate() receives both lists by the same index.
        result.residuals.push_back(run.trouble.empty() ? score_test(*tests_[run.test]) : TestResiduals{});
        tests.push_back(tests_[run.test]);
    }
    result.objective = score_candidate(tests, result.residuals);
    return result;
}

// Each round checks for a stop signal, polls, and tries to take before it waits, so a candidate
// answered wholly from the cache is returned without waiting.
std::optional<CandidateResult> Evaluator::wait_next() {
    for (;;) {
        if (queue_.empty()) return std::nullopt;
        if (stop_signal() != 0) {
            stop();
            throw StopRequest{stop_signal()};
        }
        poll();
        if (std::optional<CandidateResult> result = take()) return result;
        // Collected after poll(), so that runs it has just launched are watched too.
        const std::vector<int> running = children();
        const std::vector<int> answers = descriptors();
        if (auto* posix = dynamic_cast<PosixProcessLauncher*>(&launcher_)) {
            posix->wait_any(running, 200, answers);
        } else if (!running.empty() && answers.empty()) {
            // Another launcher is given only a child to wait for, not descriptors; while answers
            // are awaited the loop therefore sleeps briefly and polls again.
            launcher_.wait(running.front(), 200);
        } else {
            clock_.sleep_ms(5);
        }
    }
}

void Evaluator::run(const std::vector<ParameterSet>& sets,
                    const std::function<void(std::size_t, const CandidateResult&)>& done) {
    if (sets.empty() || tests_.empty()) return;
    // Drops whatever was still queued, since the loop below takes the next results to be those of
    // its own sets. It also ends runs that could be writing in the folders cleared next.
    stop();
    clear_job_folders(tests_.front()->names);
    std::vector<std::size_t> ids;
    // Each set gets a slot of its own, from 1 up, so no two sets share a job folder. The empty
    // label makes failures read "test NAME".
    for (std::size_t set = 0; set < sets.size(); ++set)
        ids.push_back(submit(sets[set], static_cast<int>(set) + 1, std::string()));
    for (std::size_t set = 0; set < sets.size(); ++set) {
        const std::optional<CandidateResult> result = wait_next();
        if (!result) break;
        done(set, *result);
    }
}

std::size_t Evaluator::pending() const {
    return queue_.size();
}

// Candidates that have ended but wait to be taken do not count here, though pending() still
// includes them.
bool Evaluator::busy() const {
    for (const auto& candidate : queue_)
        for (const Run& run : candidate->runs)
            if (run.launched && !run.ended) return true;
    return false;
}

// With several jobs at once this is the earliest submitted candidate that has a run going.
int Evaluator::slot_under_way() const {
    for (const auto& candidate : queue_)
        for (const Run& run : candidate->runs)
            if (run.launched && !run.ended) return candidate->slot;
    return 0;
}

std::vector<int> Evaluator::children() const {
    std::vector<int> ids;
    for (const auto& candidate : queue_)
        for (const Run& run : candidate->runs)
            if (run.child != 0) ids.push_back(run.child);
    return ids;
}

// A server without a valid descriptor is left out, as there is nothing to wait on.
std::vector<int> Evaluator::descriptors() const {
    std::vector<int> fds;
    for (const auto& candidate : queue_)
        for (const Run& run : candidate->runs)
            if (run.pending && run.server != nullptr && run.server->fd() >= 0)
                fds.push_back(run.server->fd());
    return fds;
}

void Evaluator::stop() {
    bool answer_awaited = false;
    for (const auto& candidate : queue_)
        for (const Run& run : candidate->runs) {
            if (run.child != 0) launcher_.kill(run.child);
            answer_awaited = answer_awaited || run.pending;
        }
    // The runs hold plain pointers to the servers, so the queue goes before the servers do.
    queue_.clear();
    // A server still at a run would answer it to the next request.
    if (answer_awaited) end_servers();
}

void Evaluator::remove_job_folders() {
    if (!tests_.empty()) korvo::remove_job_folders(tests_.front()->names);
}

// Only the first test's NVariabs is looked at, and it can raise the count but not lower it: 20
// against an option of 18 gives 20, capped at max_parameters. The states stay the caller's and
// must outlive the evaluator's use of them.
std::unique_ptr<Evaluator> batch_evaluator(std::vector<KorvoState*> tests, ProcessLauncher& launcher,
                                           Clock& clock, EvaluatorOptions options) {
    // The GA file says how many values a candidate carries.
    if (!tests.empty() && tests.front()->NVariabs > options.parameter_count)
        options.parameter_count = std::min(tests.front()->NVariabs, max_parameters);
    auto evaluator =
        std::make_unique<Evaluator>(launcher, clock, std::move(options), [](const std::string& text) {
            std::fprintf(stderr, "korvo: warning: %s\n", text.c_str());
        });
    evaluator->set_tests(std::move(tests));
    return evaluator;
}

} // namespace korvo
