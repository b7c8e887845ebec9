/*
 * Loads measured tests with their solver templates and simulates lists of parameter sets for them,
 * several runs at a time. load_series builds one state per test and checks that the tests fit
 * together; run() then makes one job per set and test, launches and polls the jobs, and hands
 * complete sets to the caller in order. A job goes to a solver server or to a process in a folder
 * of its own, and both ways end in finish(). Jobs of one test share its state, so results are
 * scored as soon as they are read.
 */
#include "series_runs.h"

#include "child_log.h"
#include "engine_files.h"
#include "experimental_file.h"
#include "file_names.h"
#include "job_folders.h"
#include "korvo_error.h"
#include "number_text.h"
#include "solver_template.h"
#include "volumetric_strain.h"

#include <filesystem>

namespace korvo {

namespace fs = std::filesystem;

namespace {

std::string absolute(const std::string& path) {
    std::error_code error;
    const fs::path made = fs::absolute(path, error);
    return error ? path : made.lexically_normal().string();
}

// Compares the folders on disk, not their spellings, so a link to the same folder matches. A
// folder that does not exist counts as different, which makes join_series refuse the test.
bool same_folder(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

} // namespace

// The order matters: names are derived before the file is read, and the monitor file's name needs
// the node found in the template. An error on the way discards the half-filled state.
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
    derive_monitor_name(s.names, read.monitor_node);
    find_specimen_outline(s);
    derive_engine_names(s.names, ga);
    read_ga_settings(s, ga);
    s.EffectiveAnalysis = effective;
    s.VolumetricAnalysis = volumetric;
    if (volumetric && !carries_volumetric_strain(s))
        fail_file(exp, "column " + std::to_string(volumetric_column) +
                           " (volumetric strain) is zero in every row; --volumetric needs it");
    s.ExpLoaded = s.FEMLoaded = s.GALoaded = true;
    test.label = s.names.FEMname;
    test.peak = peak_deviator(s);
    return test;
}

// The first test has no predecessor, so its own CurrentDir is the reference; it is still held to
// the FEM/ and GA/ layout.
void join_series(SeriesTest& test, const std::vector<const KorvoState*>& earlier) {
    KorvoState& s = *test.state;
    const std::string& exp = s.names.FullProbName;
    const std::string& fem = s.names.FullFEMname;
    const std::string& ga = s.names.FullGAname;
    const std::string dir = earlier.empty() ? s.names.CurrentDir : earlier.front()->names.CurrentDir;
    if (!earlier.empty() && !same_folder(s.names.CurrentDir, dir))
        fail_file(exp, "the tests of a series share one working folder; this one is not in " + dir);
    if (!same_folder(directory_of(fem), dir + "FEM/"))
        fail_file(fem, "the solver input must lie in " + dir + "FEM/, where the solver runs");
    if (!same_folder(directory_of(ga), dir + "GA/"))
        fail_file(ga, "the GA file must lie in " + dir + "GA/, where the engine runs");
    // Served runs use the path FEM/ plus this name without a job folder, so two tests of one name
    // would point at the same files.
    for (const KorvoState* other : earlier)
        if (other->names.FEMname == test.label)
            fail_file(fem, "two tests of the series have the solver input name " + test.label +
                               "; each test needs a name of its own");
    // The negated comparison refuses a NaN peak together with zero and negative ones.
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
        // Points at the state on the heap, not at the SeriesTest, so it stays valid when the
        // vector grows and moves its elements.
        earlier.push_back(tests.back().state.get());
    }
    return tests;
}

// A job waits while child is 0 and both flags are false, is under way with a child id or with
// pending set, and ends with finished. The residuals count only when trouble is empty. The server
// is borrowed from servers_.
struct SeriesRunner::Job {
    std::size_t set = 0, test = 0;
    std::string folder;
    int child = 0;
    double started = 0.0;
    bool finished = false;
    int exit_code = 0;
    std::string trouble;
    TestResiduals residuals;
    SolverServer* server = nullptr; // a served run
    bool pending = false;           // its answer not yet read
    ServedAnswer answer;
};

SeriesRunner::SeriesRunner(std::vector<SeriesTest>& tests, PosixProcessLauncher& launcher, Clock& clock,
                           SeriesRunOptions options)
    : tests_(tests), launcher_(launcher), clock_(clock), options_(std::move(options)) {}

SeriesRunner::~SeriesRunner() {
    stop_all();
    end_servers();
}

// Jobs are dropped before the servers because they hold plain pointers to them. Idle servers are
// kept for the next run() unless some job still awaits an answer.
void SeriesRunner::stop_all() {
    bool answer_awaited = false;
    for (const auto& job : jobs_) {
        if (job->child != 0) launcher_.kill(job->child);
        answer_awaited = answer_awaited || job->pending;
    }
    jobs_.clear();
    // A server still at a run would answer it to the next request.
    if (answer_awaited) end_servers();
}

namespace {

// An executable in FEM/ wins over program_dir, which wins over the folder of the running program.
// The fallback is not tested here, so a missing solver shows only at the start. A program_dir of
// "/opt/k" gives "/opt/k/kestrin".
std::string solver_program(const FileNames& names, const std::string& program_dir) {
    const std::string local = names.CurrentDir + "FEM/kestrin";
    if (is_executable_file(local)) return local;
    const std::string dir = program_dir.empty() ? own_program_dir() : program_dir;
    return dir.empty() || dir.back() == '/' ? dir + "kestrin" : dir + "/kestrin";
}

} // namespace

// A server belongs to one test; another is started only when all of that test's servers are busy,
// and with two busy the new one gets number 3. The returned pointer survives growth of servers_
// because each server is held by a unique_ptr.
SolverServer* SeriesRunner::free_server(std::size_t test) {
    for (Served& served : servers_)
        if (served.test == test && !served.server->busy()) return served.server.get();
    int count = 0;
    for (const Served& served : servers_) count += served.test == test ? 1 : 0;
    const FileNames& names = tests_[test].state->names;
    Served served;
    served.test = test;
    served.server = start_test_server(names, test, count + 1, solver_program(names, options_.program_dir),
                                      options_.timeout_seconds);
    servers_.push_back(std::move(served));
    return servers_.back().server.get();
}

// The servers are destroyed before their folder is removed. A failed removal is ignored, since
// this also runs from the destructor, where an exception would end the program.
void SeriesRunner::end_servers() {
    if (servers_.empty() && !options_.serve) return;
    servers_.clear();
    if (tests_.empty() || tests_.front().state->names.CurrentDir.empty()) return;
    std::error_code error;
    fs::remove_all(tests_.front().state->names.CurrentDir + "FEM/.serve", error);
}

void SeriesRunner::launch(Job& job, const ParameterSet& values) {
    KorvoState& s = *tests_[job.test].state;
    if (options_.serve && !serve_failed_ && !options_.full_outputs) {
        SolverServer* server = nullptr;
        try {
            server = free_server(job.test);
        } catch (const KorvoError& error) {
            // A solver that does not serve still runs once per process.
            serve_failed_ = true;
            end_servers();
            std::fprintf(stderr, "korvo: warning: %s; each run is a solver process of its own\n",
                         error.what());
        }
        if (server != nullptr) {
            server->send(values);
            job.server = server;
            job.pending = true;
            job.started = clock_.now_seconds();
            return;
        }
    }
    prepare_job_folder(s.names, job.folder);
    // SaveINP gets the state, not `values`, so run() must store the set in FEMActiveData just
    // before this call. Writing the file at once frees the shared state for the next job of the
    // same test.
    SaveINP(s, job.folder + s.names.FEMname + ".INP");
    LaunchRequest request;
    request.program = solver_program(s.names, options_.program_dir);
    request.args = {job.folder + s.names.FEMname, "K0"};
    if (!options_.full_outputs) request.args.push_back(lean_solver_option);
    request.work_dir = job.folder;
    request.log_path = solver_log_name(job.folder, s.names.FEMname);
    std::string error;
    job.child = launcher_.start(request, error);
    // Child id 0 means "no child" in the whole runner. Without this error the job would look as if
    // it had never started, and run() would wait for its set forever.
    if (job.child == 0) throw KorvoError(error);
    job.started = clock_.now_seconds();
}

// Tests for a time limit already noted in trouble, then the exit code, a missing file and
// unreadable content; the first one found ends the work and leaves the residuals at their
// defaults. Solver failures are recorded rather than raised, so other runs go on.
void SeriesRunner::finish(Job& job) {
    job.finished = true;
    job.child = 0;
    job.pending = false;
    if (!job.trouble.empty()) return;
    KorvoState& s = *tests_[job.test].state;
    if (job.server != nullptr) {
        job.trouble = served_failure("test " + tests_[job.test].label, job.answer);
        if (!job.trouble.empty()) return;
        try {
            read_served_results(s, job.answer, s.names.CurrentDir + "FEM/" + s.names.FEMname);
        } catch (const KorvoError& error) {
            job.trouble = error.what();
            return;
        }
        job.residuals = test_residuals(s);
        return;
    }
    const SolverOutputs outputs = solver_outputs(s.names, job.folder);
    const WatchedFiles watched = watched_files(outputs, !options_.full_outputs);
    const std::string who = "test " + tests_[job.test].label;
    const std::string log = solver_log_name(job.folder, s.names.FEMname);
    if (job.exit_code != 0) {
        job.trouble = describe_solver_failure(who, job.exit_code, log, std::string());
        return;
    }
    // An exit code of 0 is not enough. The lean choice given to watched_files must agree with the
    // option passed in launch(), or a file the solver was not asked for would count as missing.
    for (const std::string& name : watched) {
        std::error_code error;
        if (!fs::exists(name, error)) {
            job.trouble = describe_solver_failure(who, 0, log, name);
            return;
        }
    }
    try {
        read_solver_results(s, outputs[1], outputs[2]);
        if (s.VolumetricAnalysis) read_simulated_volumetric(s, outputs[3]);
    } catch (const KorvoError& error) {
        job.trouble = error.what();
        return;
    }
    job.residuals = test_residuals(s);
}

void SeriesRunner::run(const std::vector<ParameterSet>& sets,
                       const std::function<void(std::size_t, const SetOutcome&)>& done) {
    const std::size_t test_count = tests_.size();
    if (sets.empty() || test_count == 0) return;
    const FileNames& root = tests_.front().state->names;
    clear_job_folders(root);
    jobs_.clear();
    for (std::size_t set = 0; set < sets.size(); ++set) {
        for (std::size_t t = 0; t < test_count; ++t) {
            auto job = std::make_unique<Job>();
            job->set = set;
            job->test = t;
            // Folders count from 1: with 3 tests, set 2 and test 1 give 2 * 3 + 1 + 1 = 8. That
            // job sits at index 7 of jobs_, a layout the loops below rely on.
            job->folder = job_folder(root, static_cast<int>(set * test_count + t + 1));
            jobs_.push_back(std::move(job));
        }
    }
    // With a limit of 0 nothing would start and the loop would never end.
    const int limit = options_.jobs < 1 ? 1 : options_.jobs;
    std::size_t next = 0, delivered = 0;
    try {
        while (delivered < sets.size()) {
            if (stop_signal() != 0) throw StopRequest{stop_signal()};
            std::vector<int> running, answers;
            int under_way = 0;
            for (const auto& job : jobs_) {
                if (job->child != 0) running.push_back(job->child);
                if (job->pending) answers.push_back(job->server->fd());
                under_way += job->child != 0 || job->pending ? 1 : 0;
            }
            while (under_way < limit && next < jobs_.size()) {
                Job& job = *jobs_[next++];
                KorvoState& s = *tests_[job.test].state;
                for (std::size_t v = 0; v < material_values; ++v) s.FEMActiveData[v + 2] = sets[job.set][v];
                launch(job, sets[job.set]);
                if (job.child != 0) running.push_back(job.child);
                if (job.pending) answers.push_back(job.server->fd());
                ++under_way;
            }
            // Wakes early when a child ends or a server answers; the 200 ms cap keeps stop
            // requests and time limits from waiting on a long run.
            if (!running.empty() || !answers.empty()) launcher_.wait_any(running, 200, answers);
            for (const auto& job : jobs_) {
                if (job->pending) {
                    if (!job->server->collect(clock_.now_seconds())) continue;
                    // The job keeps the answer because the server moves on to other sets, while
                    // the last set's answer is read again after the loop.
                    job->answer = job->server->answer();
                    finish(*job);
                    continue;
                }
                if (job->child == 0 || job->finished) continue;
                if (launcher_.status(job->child) == ChildStatus::running) {
                    const double limit_seconds = options_.timeout_seconds;
                    // A limit of 0 or less means none. With 60 s, a run at 60.0 s goes on and one
                    // at 60.1 s is killed; the trouble set then makes finish() skip its files.
                    if (limit_seconds <= 0.0 || clock_.now_seconds() - job->started <= limit_seconds)
                        continue;
                    launcher_.kill(job->child);
                    job->trouble =
                        "the solver ran longer than " + shortest(limit_seconds) + " s and was ended";
                } else {
                    job->exit_code = launcher_.exit_code(job->child);
                }
                finish(*job);
            }
            // Sets are handed on in order, so what the caller writes follows
            // the list whatever the number of jobs.
            while (delivered < sets.size()) {
                SetOutcome outcome;
                bool complete = true;
                for (std::size_t t = 0; t < test_count && complete; ++t) {
                    const Job& job = *jobs_[delivered * test_count + t];
                    complete = job.finished;
                    outcome.tests.push_back(job.residuals);
                    outcome.troubles.push_back(job.trouble);
                }
                if (!complete) break;
                done(delivered, outcome);
                ++delivered;
            }
        }
    } catch (...) {
        // Errors thrown by done() arrive here too, so no run is left behind when the exception
        // goes on.
        stop_all();
        throw;
    }
    // Each test's state keeps the curves of its run of the last set.
    last_folders_.assign(test_count, std::string());
    for (std::size_t t = 0; t < test_count; ++t) {
        // Runs finish in any order, so the state may hold another set's curves by now. With 3 sets
        // of 2 tests, the last set's jobs are at 4 and 5.
        const Job& job = *jobs_[(sets.size() - 1) * test_count + t];
        last_folders_[t] = job.folder;
        KorvoState& s = *tests_[t].state;
        for (std::size_t v = 0; v < material_values; ++v) s.FEMActiveData[v + 2] = sets.back()[v];
        // Zero rows means no curves, so a failed run does not leave those of another set behind.
        // The handlers reset it again because read_solver_results stores the row count before it
        // opens the control file.
        s.maxResults = 0;
        if (job.trouble.empty() && job.server != nullptr) {
            try {
                read_served_results(s, job.answer, s.names.CurrentDir + "FEM/" + s.names.FEMname);
            } catch (const KorvoError&) {
                s.maxResults = 0;
            }
        } else if (job.trouble.empty()) {
            const SolverOutputs outputs = solver_outputs(s.names, job.folder);
            try {
                read_solver_results(s, outputs[1], outputs[2]);
                if (s.VolumetricAnalysis) read_simulated_volumetric(s, outputs[3]);
            } catch (const KorvoError&) {
                s.maxResults = 0;
            }
        }
    }
    jobs_.clear();
}

void SeriesRunner::hand_over_last_runs() {
    // Before the first completed run() last_folders_ is empty, and the second bound makes this do
    // nothing.
    for (std::size_t t = 0; t < tests_.size() && t < last_folders_.size(); ++t) {
        const FileNames& names = tests_[t].state->names;
        if (last_folders_[t].empty()) continue; // a served run left no files
        keep_original(names.FullFEMname);
        hand_over_monitor_files(names, last_folders_[t]);
        hand_over_job_outputs(names, {last_folders_[t]});
    }
}

void SeriesRunner::remove_folders() {
    if (!tests_.empty()) remove_job_folders(tests_.front().state->names);
}

} // namespace korvo
