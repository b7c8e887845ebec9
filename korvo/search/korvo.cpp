#include "korvo.h"

#include "child_log.h"
#include "engine_files.h"
#include "experimental_file.h"
#include "file_names.h"
#include "korvo_error.h"
#include "mesh_size.h"
#include "number_text.h"
#include "posix_platform.h"
#include "simulated_results.h"
#include "solver_command.h"
#include "solver_template.h"
#include "objective.h"
#include "volumetric_strain.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace korvo {

namespace {

constexpr int warning_ticks = 50;
constexpr int caption_length = 20;
// The engine treats an objective up to this value as a failed evaluation.
constexpr double failure_threshold = 0.01;
// A mesh and a measured specimen whose sizes differ by more than this share
// are not the same specimen.
constexpr double specimen_size_tolerance = 0.005;
// The solver's exit code for a stage that ended on a non-finite solution.

bool file_exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

std::string absolute_path(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return path;
    std::string dir(cwd);
    if (dir.back() != '/') dir += '/';
    return dir + (path.rfind("./", 0) == 0 ? path.substr(2) : path);
}

std::string canonical_dir(const std::string& dir) {
    char resolved[PATH_MAX];
    if (realpath(dir.c_str(), resolved) == nullptr) return dir;
    return resolved;
}

bool same_dir(const std::string& a, const std::string& b) {
    return canonical_dir(a) == canonical_dir(b);
}

std::string counter_caption(const KorvoState& s) {
    return std::to_string(s.GACounter) + "/" + std::to_string(s.FEMCounter);
}

} // namespace

Korvo::Korvo(ProcessLauncher& launcher, Clock& clock, KorvoEvents& events, KorvoOptions options)
    : launcher_(launcher), clock_(clock), events_(events), options_(std::move(options)),
      state_(std::make_unique<KorvoState>()),
      evaluator_(
          std::make_unique<Evaluator>(launcher, clock, EvaluatorOptions{},
                                      [this](const std::string& text) { events_.status_message(text); })) {}

Korvo::~Korvo() {
    evaluator_.reset();
}

void Korvo::configure_evaluator() {
    EvaluatorOptions& options = evaluator_->options();
    options.jobs = options_.jobs;
    options.timeout_seconds = options_.solver_timeout_seconds;
    options.program_dir = options_.program_dir;
    options.serve = options_.serve;
    std::vector<KorvoState*> tests;
    for (std::size_t t = 0; t < test_count(); ++t) tests.push_back(&test_state(t));
    evaluator_->set_tests(std::move(tests));
}

bool Korvo::serving() const {
    return evaluator_->serving();
}

void Korvo::set_timer(TimerHandler handler, int tag, bool running) {
    TimerState& timer = state_->timer;
    timer.handler = handler;
    timer.interval_ms = state_->Intval;
    timer.tag = tag;
    timer.running = running;
}

void Korvo::fail(const std::string& text) {
    state_->timer.running = false;
    halted_ = true;
    events_.message_box(MessageKind::error, text);
    events_.repaint();
}

void Korvo::Init() {
    KorvoState& s = *state_;
    s.timer.running = false;
    s.timer.handler = TimerHandler::none;
    s.GACounter = 0;
    s.Intval = 200;
    s.Sleepval = 1000;
    events_.draw_experimental(); // nothing measured yet: blank charts
    events_.repaint();
}

void Korvo::OnTimer() {
    // A tick that arrives while the timer is meant to be stopped (a host's
    // timer firing inside a modal message of a handler) must not re-enter.
    if (!state_->timer.running) return;
    switch (state_->timer.handler) {
    case TimerHandler::none:
        break;
    case TimerHandler::Init:
        Init();
        break;
    case TimerHandler::WaitGADone:
        WaitGADone();
        break;
    case TimerHandler::ButtonStartClick:
        ButtonStartClick();
        break;
    case TimerHandler::WaitFEMDone:
        WaitFEMDone();
        break;
    }
}

bool Korvo::child_running() {
    if (child_id_ != 0 && launcher_.status(child_id_) == ChildStatus::running) return true;
    return evaluator_->busy();
}

std::vector<int> Korvo::answer_descriptors() const {
    return evaluator_->descriptors();
}

void Korvo::end_servers() {
    evaluator_->end_servers();
}

std::vector<int> Korvo::running_children() const {
    std::vector<int> children = evaluator_->children();
    if (child_id_ != 0) children.insert(children.begin(), child_id_);
    return children;
}

bool Korvo::ButtonOpenTClick(const std::string& chosen) {
    KorvoState& s = *state_;
    const std::string path = absolute_path(chosen);
    derive_experimental_names(s.names, path);
    if (s.FEMLoaded) derive_monitor_name(s.names, s.MonitorNode);
    s.ui.LabelDir = s.names.CurrentDir;
    try {
        read_experimental_file(s, path);
    } catch (const KorvoError& error) {
        events_.message_box(MessageKind::error, error.what());
        events_.repaint();
        return false;
    }
    s.ExpLoaded = true;
    s.ui.LabelT1 = "Number of items: " + std::to_string(s.maxData);
    s.ui.LabelT2 = "Sample r/h: " + fixed_significant(s.r, 4, 2) + "/" + fixed_significant(s.h, 4, 2);
    s.ui.GroupBox1 = " Triaxial: " + s.names.ProbName + " ";
    s.ui.LabelTriaxFile = ShrinkName(s.names.FullProbName, caption_length);
    s.ui.ButtonOpenTEnabled = false;
    events_.repaint();
    events_.draw_experimental();
    return true;
}

bool Korvo::ButtonOpenFClick(const std::string& chosen) {
    KorvoState& s = *state_;
    const std::string path = absolute_path(chosen);
    derive_solver_names(s.names, path);
    TemplateRead read;
    try {
        read = read_solver_template(s, path);
    } catch (const KorvoError& error) {
        events_.message_box(MessageKind::error, error.what());
        events_.repaint();
        return false;
    }
    // The first monitored node's file is waited for. Further monitored nodes
    // serve only when they lie on the specimen's outer surface, whose volume
    // change they give; any other count is warned of.
    derive_monitor_name(s.names, read.monitor_node);
    find_specimen_outline(s);
    if (read.monitor_count != 1 && !monitors_follow_outline(s))
        events_.message_box(MessageKind::error, "Node monitor <> 1!");
    s.FEMLoaded = true;
    template_kept_ = false;
    s.ui.LabelF1 = "Ver:" + s.FEMPassiveData[1] + "/ITR:" + std::to_string(s.ITRmax);
    s.ui.LabelF2 = ShrinkName(s.names.FEMMonName, caption_length);
    s.ui.GroupBox2 = " FEM: " + s.names.FEMname + " ";
    s.ui.LabelFEMin = ShrinkName(s.names.FullFEMname, caption_length);
    s.ui.LabelFEMout = ShrinkName(s.names.FEMOutName, caption_length);
    s.ui.LabelFEMctr = ShrinkName(s.names.FEMCTRname, caption_length);
    s.ui.ButtonOpenFEnabled = false;
    events_.repaint();
    return true;
}

bool Korvo::ButtonOpenGClick(const std::string& chosen) {
    KorvoState& s = *state_;
    const std::string path = absolute_path(chosen);
    derive_engine_names(s.names, path);
    try {
        read_ga_settings(s, path);
    } catch (const KorvoError& error) {
        events_.message_box(MessageKind::error, error.what());
        events_.repaint();
        return false;
    }
    s.GALoaded = true;
    s.ui.LabelG1 = "ITR:" + std::to_string(s.GACounterMax) + "/VAR:" + std::to_string(s.NVariabs);
    s.ui.LabelG2 = ShrinkName(s.names.GAOutName, caption_length);
    s.ui.GroupBox3 = " GA: " + s.names.GAname + " ";
    s.ui.LabelGAin = ShrinkName(s.names.FullGAname, caption_length);
    s.ui.LabelGAout = ShrinkName(s.names.GAOutName, caption_length);
    s.ui.LabelGActr = ShrinkName(s.names.GACTRname, caption_length);
    s.ui.ButtonOpenGEnabled = false;
    events_.repaint();
    return true;
}

bool Korvo::AddTest(const std::string& experimental_path, const std::string& solver_path) {
    KorvoState& s = *state_;
    if (busy()) {
        events_.press_ignored("Add test");
        return false;
    }
    if (!s.ExpLoaded || !s.FEMLoaded || !s.GALoaded) {
        events_.message_box(
            MessageKind::error,
            "Open the first test's experimental file, FEM input and GA parameter file first.");
        return false;
    }
    try {
        if (!(peak_deviator(s) > 0.0))
            fail_file(
                s.names.FullProbName,
                "no positive deviator (column 15): a test of a series is weighted by its peak deviator");
        SeriesTest test = load_series_test(absolute_path(experimental_path), absolute_path(solver_path),
                                           s.names.FullGAname, s.EffectiveAnalysis, s.VolumetricAnalysis);
        std::vector<const KorvoState*> earlier{state_.get()};
        for (const SeriesTest& other : further_) earlier.push_back(other.state.get());
        join_series(test, earlier);
        further_.push_back(std::move(test));
    } catch (const KorvoError& error) {
        events_.message_box(MessageKind::error, error.what());
        events_.repaint();
        return false;
    }
    events_.draw_experimental();
    events_.repaint();
    return true;
}

void Korvo::RemoveFurtherTests() {
    if (busy()) {
        events_.press_ignored("Remove tests");
        return;
    }
    further_.clear();
    events_.draw_experimental();
    events_.repaint();
}

void Korvo::sync_series_settings() {
    // The analysis chosen for the first test holds for every test.
    for (SeriesTest& test : further_) {
        test.state->EffectiveAnalysis = state_->EffectiveAnalysis;
        test.state->VolumetricAnalysis = state_->VolumetricAnalysis;
    }
}

bool Korvo::ready_for_loop(bool need_ga) {
    const KorvoState& s = *state_;
    std::string missing;
    if (!s.ExpLoaded)
        missing = "the experimental file";
    else if (!s.FEMLoaded)
        missing = "the FEM input file";
    else if (need_ga && !s.GALoaded)
        missing = "the GA parameter file";
    if (!missing.empty()) {
        events_.message_box(MessageKind::error, "Open " + missing + " first.");
        return false;
    }
    // The children are started on <dir>/FEM/<name> and <dir>/GA/<name>, so
    // the opened files must be those.
    const std::string fem_dir = s.names.CurrentDir + "FEM/";
    if (!same_dir(directory_of(s.names.FullFEMname), fem_dir)) {
        events_.message_box(MessageKind::error, s.names.FullFEMname + ": the FEM input must lie in " +
                                                    fem_dir + ", where the solver runs");
        return false;
    }
    const std::string ga_dir = s.names.CurrentDir + "GA/";
    if (need_ga && !same_dir(directory_of(s.names.FullGAname), ga_dir)) {
        events_.message_box(MessageKind::error, s.names.FullGAname + ": the GA file must lie in " + ga_dir +
                                                    ", where the engine runs");
        return false;
    }
    return true;
}

std::string Korvo::program_path(const std::string& sub_dir, const std::string& name) const {
    const std::string local = state_->names.CurrentDir + sub_dir + name;
    if (is_executable_file(local)) return local;
    const std::string dir = options_.program_dir.empty() ? own_program_dir() : options_.program_dir;
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

void Korvo::start_engine(bool first) {
    const KorvoState& s = *state_;
    LaunchRequest request;
    request.program = program_path("GA/", "dorn");
    request.args = {s.names.CurrentDir + "GA/" + s.names.GAname, first ? "first" : "next"};
    if (options_.engine_seed >= 0) {
        request.args.push_back("--seed");
        request.args.push_back(std::to_string(options_.engine_seed));
    }
    request.work_dir = s.names.CurrentDir + "GA/";
    request.log_path = engine_log_name(request.work_dir, s.names.GAname);
    // A status line left by the previous run must not pass for this run's.
    std::remove(s.names.GACTRname.c_str());
    std::string error;
    child_id_ = launcher_.start(request, error);
    child_started_ = clock_.now_seconds();
    if (child_id_ == 0) throw KorvoError(error);
}

void Korvo::start_solver(bool lean_run) {
    const KorvoState& s = *state_;
    // Outputs of an earlier, interrupted run must not pass for this run's.
    for (const std::string& name : solver_outputs(s.names)) std::remove(name.c_str());
    // The solver appends to the monitor files of the other monitored nodes
    // (the specimen's outline): each run starts them afresh, so that they
    // hold the last run's lines, not those of every candidate so far.
    for (std::size_t m = 1; m < s.MonitorNodes.size(); ++m)
        std::remove(
            (s.names.CurrentDir + "FEM/" + s.names.FEMname + "." + std::to_string(s.MonitorNodes[m]) + ".TXT")
                .c_str());
    // A candidate's run writes only what the objective and the charts read.
    const LaunchRequest request =
        solver_run_request(program_path("FEM/", "kestrin"), s.names.CurrentDir + "FEM/", s.names.FEMname,
                           lean_run ? SolverRunKind::lean : SolverRunKind::full);
    std::string error;
    child_id_ = launcher_.start(request, error);
    child_started_ = clock_.now_seconds();
    if (child_id_ == 0) throw KorvoError(error);
}

void Korvo::write_trial_input() {
    KorvoState& s = *state_;
    // The template's own material values would be lost under the first
    // trial input: keep the user's file beside it.
    if (!template_kept_) {
        keep_original(s.names.FullFEMname);
        template_kept_ = true;
    }
    SaveINP(s, s.names.FullFEMname);
}

void Korvo::load_candidate(int candidate) {
    KorvoState& s = *state_;
    for (int v = 1; v <= material_values; ++v)
        s.FEMActiveData[static_cast<std::size_t>(v + 1)] =
            s.PHT[static_cast<std::size_t>(v)][static_cast<std::size_t>(candidate)];
}

void Korvo::launch_jobs() {
    KorvoState& s = *state_;
    if (evaluator_->pending() == 0) {
        // Whatever an interrupted identification left in the job folders
        // belongs to no candidate of this list.
        if (scored_folders_.empty()) clear_job_folders(s.names);
        // The runs' files are handed over to FEM/ for a single test, the
        // trial input over the template: keep the user's file beside it.
        if (!template_kept_ && !series() && !serving()) {
            keep_original(s.names.FullFEMname);
            template_kept_ = true;
        }
        for (int candidate = s.FEMCounter + 1; candidate <= s.FEMCounterMax; ++candidate) {
            ParameterSet values{};
            for (int v = 1; v <= material_values; ++v)
                values[static_cast<std::size_t>(v - 1)] =
                    s.PHT[static_cast<std::size_t>(v)][static_cast<std::size_t>(candidate)];
            evaluator_->submit(values, candidate,
                               "generation " + std::to_string(s.GACounter) + ", candidate " +
                                   std::to_string(candidate));
        }
    }
    evaluator_->poll();
}

void Korvo::launch_best_jobs() {
    KorvoState& s = *state_;
    configure_evaluator();
    evaluator_->stop();
    clear_job_folders(s.names);
    ParameterSet values{};
    for (std::size_t v = 0; v < material_values; ++v) values[v] = s.FEMActiveData[v + 2];
    // Every output: the best candidate's runs.
    evaluator_->submit(values, 1, "the best candidate", true);
    best_run_pending_ = true;
    evaluator_->poll();
}

void Korvo::hand_over_jobs() {
    const std::vector<std::string> folders = std::move(scored_folders_);
    scored_folders_.clear();
    hand_over_job_outputs(state_->names, folders);
    clear_job_folders(state_->names); // the folders serve the next generation
}

void Korvo::finish_job_files() {
    if (scored_folders_.empty()) return;
    try {
        hand_over_jobs();
    } catch (const KorvoError& error) {
        // The objectives are scored and the engine may be running already:
        // the loop goes on, and the user learns that FEM/ lacks these files.
        remove_job_folders(state_->names);
        events_.message_box(MessageKind::warning, error.what());
    }
}

void Korvo::stop_jobs() {
    evaluator_->stop();
    best_run_pending_ = false;
    // The scored candidates' files still go to FEM/; the others' runs are
    // made again when the loop resumes.
    try {
        hand_over_jobs();
    } catch (const KorvoError&) {
    }
    remove_job_folders(state_->names);
}

void Korvo::ButtonStartClick() {
    KorvoState& s = *state_;
    // Waiting for a child: a press must not start a second writer of the
    // same files.
    const bool waiting =
        s.timer.handler == TimerHandler::WaitGADone || s.timer.handler == TimerHandler::WaitFEMDone;
    if ((s.timer.running && waiting) || child_running()) {
        events_.press_ignored("Start");
        return;
    }
    const bool entering = !(s.timer.running && s.timer.handler == TimerHandler::ButtonStartClick);
    if (entering && !ready_for_loop(true)) return;
    if (entering && s.GACounter == 0) {
        if (!specimen_matches_mesh()) return;
        begin_identification();
    }
    if (entering) {
        sync_series_settings();
        configure_evaluator();
        evaluator_->probe_servers();
    }
    halted_ = false;
    s.timer.running = false;
    s.ui.TrackBar1Enabled = false;
    s.FEMok = 0;
    s.WaitCounter = 0;
    enum class Step { none, candidate, jobs, engine } step = Step::none;
    try {
        if (s.GACounter > 0 && (options_.jobs > 1 || series() || serving()) &&
            s.FEMCounter < s.FEMCounterMax) {
            step = Step::jobs;
            launch_jobs();
            s.ui.LabelFEM = IndicatorColour::red;
            s.ui.ButtonStart = counter_caption(s);
            events_.repaint();
            set_timer(TimerHandler::WaitFEMDone, 0, true);
            return;
        }
        if (s.GACounter > 0) {
            ++s.FEMCounter;
            if (s.FEMCounter > s.FEMCounterMax) {
                s.FEMCounter = 0;
            } else {
                step = Step::candidate;
                for (int v = 1; v <= material_values; ++v)
                    s.FEMActiveData[static_cast<std::size_t>(v + 1)] =
                        s.PHT[static_cast<std::size_t>(v)][static_cast<std::size_t>(s.FEMCounter)];
                write_trial_input();
                s.ui.LabelFEM = IndicatorColour::red;
                s.ui.ButtonStart = counter_caption(s);
                events_.repaint();
                start_solver(true);
                set_timer(TimerHandler::WaitFEMDone, 0, true);
                return;
            }
        }
        if (s.FEMCounter == 0) {
            const bool first = s.GACounter == 0;
            ++s.GACounter;
            if (s.GACounter > s.GACounterMax) {
                if (first) { // no generation to score
                    finish_identification();
                    return;
                }
                // One more engine run scores the last generation, so that
                // the engine's best file holds the best candidate of every
                // generation; the candidates it breeds are not evaluated.
                scoring_run_ = true;
            }
            step = Step::engine;
            s.ui.ButtonStart = counter_caption(s);
            s.ui.LabelGA = IndicatorColour::red;
            events_.repaint();
            start_engine(first);
            engine_failure_reported_ = false;
            finish_job_files(); // while the engine runs
            set_timer(TimerHandler::WaitGADone, 0, true);
        }
    } catch (const KorvoError& error) {
        // Nothing was started: the next Start tries the same step again.
        if (step == Step::jobs) {
            stop_jobs(); // Start evaluates the unscored candidates again
        } else if (step == Step::candidate) {
            --s.FEMCounter;
        } else if (step == Step::engine) {
            scoring_run_ = false;
            --s.GACounter;
            s.FEMCounter = s.GACounter > 0 ? s.FEMCounterMax : 0; // straight back to the engine run
        }
        fail(error.what());
    }
}

void Korvo::WaitGADone() {
    KorvoState& s = *state_;
    bool exit_seen = false;
    if (child_id_ != 0) {
        if (launcher_.status(child_id_) == ChildStatus::running) return;
        child_id_ = 0;
        exit_seen = true;
    }
    const bool status_there = file_exists(s.names.GACTRname);
    if (!exit_seen && (!status_there || !file_exists(s.names.GAOutName))) return;

    s.timer.running = false;
    // The engine writes its status line last; once its exit is seen every
    // file is complete and no pause is needed.
    if (!exit_seen) clock_.sleep_ms(s.Sleepval);
    s.ui.LabelGA = IndicatorColour::black;
    events_.repaint();
    if (stop_requested_) {
        scoring_run_ = false;
        stop_now();
        return;
    }
    try {
        const std::string line = status_there ? read_status_line(s.names.GACTRname) : std::string();
        if (line == "Program: OK" && scoring_run_) {
            scoring_run_ = false;
            finish_identification();
            return;
        }
        if (line == "Program: OK") {
            read_phenotypes(s, s.names.GAOutName);
            clear_objectives(s.names.GADatName);
            events_.generation_started(s.GACounter, s.GACounterMax, s.FEMCounterMax, test_count());
            set_timer(TimerHandler::ButtonStartClick, 0, true);
            events_.repaint();
            return;
        }
        s.ui.LabelGA = IndicatorColour::red;
        events_.repaint();
        if (!engine_failure_reported_) {
            engine_failure_reported_ = true;
            std::string text = status_there ? line : s.names.GACTRname + ": no status file";
            const std::string said =
                first_error_line(engine_log_name(s.names.CurrentDir + "GA/", s.names.GAname), "dorn");
            if (!said.empty()) text += " (" + said + ")";
            events_.engine_failed(text);
        }
        set_timer(TimerHandler::WaitGADone, 0, true);
    } catch (const KorvoError& error) {
        fail(error.what());
    }
}

void Korvo::advance_solver_progress(const WatchedFiles& watched) {
    KorvoState& s = *state_;
    const int count = static_cast<int>(watched.size());
    while (s.FEMok < count && file_exists(watched[static_cast<std::size_t>(s.FEMok)])) ++s.FEMok;
}

void Korvo::WaitFEMDone() {
    KorvoState& s = *state_;
    if (evaluator_->pending() > 0) {
        WaitJobsDone();
        return;
    }
    const SolverOutputs outputs = solver_outputs(s.names);
    const WatchedFiles watched = watched_files(outputs, s.timer.tag != 1); // tag 1: the best candidate's run
    const int expected = static_cast<int>(watched.size());
    ++s.WaitCounter;
    if (s.WaitCounter == warning_ticks) {
        s.ui.WarningVisible = true;
        events_.warning_window(true);
        events_.repaint();
    }
    bool exit_seen = false;
    int exit_code = 0;
    std::string trouble;
    if (child_id_ != 0) {
        if (launcher_.status(child_id_) == ChildStatus::running) {
            const double limit = options_.solver_timeout_seconds;
            if (limit <= 0.0 || clock_.now_seconds() - child_started_ <= limit) return;
            launcher_.kill(child_id_);
            trouble = "the solver ran longer than " + shortest(limit) +
                      " s; it was ended and the candidate scored 0";
        } else {
            exit_seen = true;
            exit_code = launcher_.exit_code(child_id_);
        }
        child_id_ = 0;
    }
    advance_solver_progress(watched);
    const std::string candidate = s.timer.tag == 1 ? std::string("the best candidate")
                                                   : "generation " + std::to_string(s.GACounter) +
                                                         ", candidate " + std::to_string(s.FEMCounter);
    if (!trouble.empty()) {
        trouble = candidate + ": " + trouble;
    } else if (exit_seen && (exit_code != 0 || s.FEMok < expected)) {
        trouble = solver_failure(
            candidate, exit_code, solver_log_name(s.names.CurrentDir + "FEM/", s.names.FEMname),
            s.FEMok < expected ? watched[static_cast<std::size_t>(s.FEMok)] : std::string());
    }
    if (trouble.empty() && !exit_seen && s.FEMok < expected) return;

    s.ui.WarningVisible = false;
    events_.warning_window(false);
    s.timer.running = false;
    // Without an observed exit, the outputs exist from the start of the
    // loading stage on: give a short run time to finish writing them.
    if (!exit_seen && trouble.empty()) clock_.sleep_ms(s.Sleepval);
    s.ui.LabelFEM = IndicatorColour::black;
    events_.repaint();
    score_solver_run(trouble, outputs);
}

void Korvo::WaitJobsDone() {
    KorvoState& s = *state_;
    ++s.WaitCounter;
    if (s.WaitCounter == warning_ticks) {
        s.ui.WarningVisible = true;
        events_.warning_window(true);
        events_.repaint();
    }
    try {
        evaluator_->poll();
    } catch (const KorvoError& error) {
        stop_jobs();
        fail(error.what());
        return;
    }

    // Taken strictly in candidate order, so the objective lines, the charts
    // and the files in FEM/ follow the phenotype list as one run at a time.
    s.timer.running = false;
    while (std::optional<CandidateResult> result = evaluator_->take()) {
        s.ui.WarningVisible = false;
        events_.warning_window(false);
        s.WaitCounter = 0;
        const bool best_run = best_run_pending_;
        score_result(*result, best_run);
        if (halted_ || best_run) {
            s.ui.LabelFEM = IndicatorColour::black;
            events_.repaint();
            stop_jobs();
            return;
        }
    }

    if (evaluator_->pending() == 0 && s.FEMCounter >= s.FEMCounterMax) {
        // The runs' files go to FEM/ while the engine makes the next
        // generation (ButtonStartClick): neither needs the other's files.
        s.ui.LabelFEM = IndicatorColour::black;
        events_.repaint();
        set_timer(TimerHandler::ButtonStartClick, 0, true);
        return;
    }
    s.ui.LabelFEM = IndicatorColour::red;
    s.ui.ButtonStart = counter_caption(s);
    set_timer(TimerHandler::WaitFEMDone, best_run_pending_ ? 1 : 0, true);
}

void Korvo::score_solver_run(const std::string& trouble, const SolverOutputs& outputs) {
    KorvoState& s = *state_;
    const bool best_run = s.timer.tag == 1;
    bool appended = false;
    try {
        ObjectiveResult result;
        if (trouble.empty()) {
            std::remove(outputs[0].c_str());
            read_solver_results(s, outputs[1], outputs[2]);
            if (s.VolumetricAnalysis) read_simulated_volumetric(s, outputs[3]);
            for (std::size_t i = 1; i < outputs.size(); ++i) std::remove(outputs[i].c_str());
            events_.draw_experimental();
            events_.draw_simulated();
            result = compute_objective(s);
            if (result.scored && !result.non_finite) s.ui.LabelObj = objective_caption(result.objective);
        } else {
            for (const std::string& name : outputs) std::remove(name.c_str());
            report_solver_failure(trouble);
        }
        s.Objective = result.objective;

        Evaluation evaluation;
        evaluation.generation = s.GACounter;
        evaluation.candidate = best_run ? 0 : s.FEMCounter;
        evaluation.candidates = s.FEMCounterMax;
        evaluation.objective = s.Objective;
        evaluation.best_run = best_run;
        for (int i = 2; i <= material_values + 1; ++i)
            evaluation.parameters.push_back(s.FEMActiveData[static_cast<std::size_t>(i)]);
        record_best(s.Objective);

        if (!best_run) {
            ++evaluated_;
            appended = true;
            append_objective(s.names.GADatName, s.Objective);
        } else {
            s.timer.tag = 0;
            if (trouble.empty()) write_best_fit_table(s, result, s.names.BestFitName);
        }
        events_.repaint();
        events_.candidate_scored(evaluation);
        if (!best_run) set_timer(TimerHandler::ButtonStartClick, 0, true);
    } catch (const KorvoError& error) {
        // The k-th objective line belongs to the k-th candidate: a run whose
        // results cannot be read still gets its line (0, a failed
        // evaluation), so the list stays in step when the loop is resumed.
        std::string text = error.what();
        if (!best_run && !appended) {
            try {
                append_objective(s.names.GADatName, 0.0);
                text += "\nThe candidate was scored 0; Start resumes with the next one.";
            } catch (const KorvoError&) {
            }
        }
        fail(text);
    }
}

void Korvo::score_result(const CandidateResult& result, bool best_run) {
    KorvoState& s = *state_;
    const int candidate = best_run ? 0 : result.slot;
    if (!best_run) {
        s.FEMCounter = candidate;
        load_candidate(candidate);
    }
    // A single test's file run leaves FEM/ as a run there does: what is
    // scored is consumed, the rest is handed over.
    const std::size_t tests = result.residuals.size();
    const bool hand_over = !best_run && !series() && tests == 1 && !result.folders[0].empty();
    std::vector<TestScore> scores(tests);
    for (std::size_t i = 0; i < tests; ++i) {
        const TestResiduals& residuals = result.residuals[i];
        KorvoState& t = test_state(i);
        scores[i].failed = residuals.failed;
        scores[i].objective = residuals.raw > 0.0 ? 1.0 / residuals.raw : 1.0;
        if (best_run && result.troubles[i].empty() && !residuals.failed)
            write_best_fit_table(t, residuals.pairing, t.names.BestFitName);
        if (hand_over)
            for (const std::string& name : solver_outputs(t.names, result.folders[i]))
                std::remove(name.c_str());
    }
    s.Objective = result.objective;
    events_.draw_experimental();
    events_.draw_simulated();
    if (s.Objective > 0.0 && std::isfinite(s.Objective)) s.ui.LabelObj = objective_caption(s.Objective);
    for (std::size_t i = 0; i < tests; ++i)
        if (!result.troubles[i].empty())
            report_solver_failure(result.troubles[i], test_state(i).names.FullFEMname);

    Evaluation evaluation;
    evaluation.generation = s.GACounter;
    evaluation.candidate = candidate;
    evaluation.candidates = s.FEMCounterMax;
    evaluation.objective = s.Objective;
    evaluation.best_run = best_run;
    for (int i = 2; i <= material_values + 1; ++i)
        evaluation.parameters.push_back(s.FEMActiveData[static_cast<std::size_t>(i)]);
    if (series()) evaluation.tests = scores;
    try {
        if (best_run) {
            // The best candidate's files go to FEM/, as its run there leaves
            // them, every test's beside its template.
            for (std::size_t i = 0; i < tests; ++i) {
                const FileNames& names = test_state(i).names;
                keep_original(names.FullFEMname);
                hand_over_monitor_files(names, result.folders[i]);
                hand_over_job_outputs(names, {result.folders[i]});
            }
        } else {
            record_best(s.Objective);
            ++evaluated_;
            append_objective(s.names.GADatName, s.Objective);
        }
    } catch (const KorvoError& error) {
        fail(error.what());
        return;
    }
    s.timer.tag = 0;
    events_.repaint();
    events_.candidate_scored(evaluation);
    if (!hand_over) return;
    // Scored, even when the loop halts on it: its files belong in FEM/.
    scored_folders_.push_back(result.folders[0]);
    try {
        hand_over_monitor_files(s.names, result.folders[0]);
    } catch (const KorvoError& error) {
        if (!halted_) fail(error.what());
    }
}

std::string Korvo::solver_failure(const std::string& candidate, int exit_code, const std::string& log_path,
                                  const std::string& missing) const {
    return describe_solver_failure(candidate, exit_code, log_path, missing);
}

void Korvo::begin_identification() {
    best_objective_ = 0.0;
    best_parameters_.fill(0.0);
    nothing_scored_ = false;
    evaluated_ = 0;
    failure_summary_.clear();
    first_failure_.clear();
    first_failure_input_.clear();
    failure_shown_generation_ = -1;
    sync_series_settings();
    scoring_run_ = false;
}

void Korvo::report_solver_failure(const std::string& text, const std::string& input) {
    KorvoState& s = *state_;
    if (first_failure_.empty()) {
        first_failure_ = text;
        first_failure_input_ = input.empty() ? s.names.FullFEMname : input;
    }
    const bool best_run = s.timer.tag == 1;
    // An unattended identification must not stall on one box per candidate.
    if (best_run || failure_shown_generation_ != s.GACounter) {
        if (!best_run) failure_shown_generation_ = s.GACounter;
        events_.message_box(MessageKind::warning, text);
    } else {
        events_.status_message(text);
    }
}

void Korvo::finish_identification(const std::string& done_text) {
    KorvoState& s = *state_;
    finish_job_files();
    remove_job_folders(s.names);
    end_servers();
    set_timer(TimerHandler::none, 0, false);
    // Zero generations evaluate nothing and fail nothing.
    nothing_scored_ = evaluated_ > 0 && !(best_objective_ > failure_threshold);
    if (!nothing_scored_) {
        // The engine has scored every generation: the last record of its
        // best file is the best candidate of the whole identification.
        try {
            const BestRecord best = read_best_file(s.names.BestName);
            if (best.values == material_values) {
                best_objective_ = best.objective;
                for (int i = 0; i < material_values; ++i)
                    best_parameters_[static_cast<std::size_t>(i)] =
                        best.parameters[static_cast<std::size_t>(i)];
            }
        } catch (const KorvoError& error) {
            events_.message_box(MessageKind::warning, error.what());
        }
    }
    events_.repaint();
    events_.identification_done();
    if (nothing_scored_) {
        failure_summary_ = "No candidate scored above the failure threshold " + shortest(failure_threshold) +
                           "; the identification found no parameters.";
        if (!first_failure_.empty()) failure_summary_ += "\nFirst failure: " + first_failure_;
        events_.message_box(MessageKind::error, failure_summary_);
        return;
    }
    events_.message_box(MessageKind::information, done_text);
}

bool Korvo::specimen_matches_mesh() {
    const KorvoState& s = *state_;
    const std::string mesh_path = directory_of(s.names.FullFEMname) + s.names.FEMname + ".MSH.INP";
    MeshSize mesh;
    // A mesh that cannot be read is refused by the solver in its own words.
    if (!read_mesh_size(mesh_path, mesh)) return true;
    const std::string text =
        specimen_size_mismatch(mesh, s.h, s.r, specimen_size_tolerance, mesh_path, s.names.FullProbName);
    return text.empty() || events_.confirm_go_on(text);
}

void Korvo::record_best(double objective) {
    if (objective <= best_objective_) return;
    best_objective_ = objective;
    for (int i = 0; i < material_values; ++i)
        best_parameters_[static_cast<std::size_t>(i)] =
            state_->FEMActiveData[static_cast<std::size_t>(i + 2)];
}

bool Korvo::busy() {
    const TimerState& timer = state_->timer;
    return child_running() ||
           (timer.running && timer.handler != TimerHandler::none && timer.handler != TimerHandler::Init);
}

void Korvo::ButtonContinueClick() {
    KorvoState& s = *state_;
    if (busy()) {
        events_.press_ignored("Continue");
        return;
    }
    if (!ready_for_loop(true)) return;
    if (!specimen_matches_mesh()) return;
    halted_ = false;
    s.ui.TrackBar1Enabled = false;
    try {
        s.GACounter = read_environment_generation(s.names.GAnameDORN);
    } catch (const KorvoError& error) {
        fail(error.what());
        return;
    }
    begin_identification();
    if (s.GACounter > s.GACounterMax) {
        // The last run ended with the engine scoring its last generation;
        // the candidates bred then are those of generation GenMax + 1.
        try {
            const BestRecord best = read_best_file(s.names.BestName);
            best_objective_ = best.objective;
            evaluated_ = 1; // the candidates of the earlier run
        } catch (const KorvoError&) {
        }
        s.GACounter = 0;
        finish_identification("The identification has ended: the engine has scored all " +
                              std::to_string(s.GACounterMax) + " generations (" + s.names.GAnameDORN +
                              "). To go on, raise the number of generations in " + s.names.FullGAname + ".");
        return;
    }
    s.FEMCounter = 0;
    s.FEMok = 0;
    s.WaitCounter = 0;
    s.ui.ButtonStart = counter_caption(s);
    events_.repaint();
    engine_failure_reported_ = false;
    configure_evaluator();
    evaluator_->probe_servers();
    // No engine is started: the last run's status and phenotype files are
    // accepted as they are, and its candidates evaluated once more.
    set_timer(TimerHandler::WaitGADone, 0, true);
}

void Korvo::ButtonStopClick() {
    KorvoState& s = *state_;
    if (!busy()) return;
    const bool engine_running = s.timer.handler == TimerHandler::WaitGADone && child_id_ != 0 &&
                                launcher_.status(child_id_) == ChildStatus::running;
    if (engine_running) {
        stop_requested_ = true;
        events_.status_message("Stopping once the engine's run has ended, so that its files are whole.");
        return;
    }
    stop_now();
}

void Korvo::stop_now() {
    KorvoState& s = *state_;
    stop_requested_ = false;
    if (child_id_ != 0) {
        launcher_.kill(child_id_);
        child_id_ = 0;
    }
    try {
        stop_jobs();
    } catch (const KorvoError& error) {
        events_.status_message(error.what());
    }
    end_servers();
    set_timer(TimerHandler::none, 0, false);
    s.ui.LabelFEM = IndicatorColour::black;
    s.ui.LabelGA = IndicatorColour::black;
    s.ui.WarningVisible = false;
    events_.warning_window(false);
    events_.repaint();
    events_.status_message("Stopped. Continue goes on from the engine's last candidate list.");
}

void Korvo::ButtonBestClick() {
    KorvoState& s = *state_;
    if (busy()) {
        events_.press_ignored("The Best");
        return;
    }
    if (!ready_for_loop(true)) return;
    halted_ = false;
    try {
        read_best_record(s, s.names.BestName);
        s.FEMok = 0;
        s.WaitCounter = 0;
        sync_series_settings();
        if (series()) {
            // Every test's run in a job folder of its own, all at once.
            s.ui.LabelFEM = IndicatorColour::red;
            events_.repaint();
            try {
                launch_best_jobs();
            } catch (const KorvoError&) {
                stop_jobs();
                throw;
            }
            set_timer(TimerHandler::WaitFEMDone, 1, true);
            return;
        }
        write_trial_input();
        s.ui.LabelFEM = IndicatorColour::red;
        events_.repaint();
        start_solver(false); // the best candidate's run writes every file
        set_timer(TimerHandler::WaitFEMDone, 1, true);
    } catch (const KorvoError& error) {
        fail(error.what());
    }
}

void Korvo::TrackBarOnChange(int trackbar1_position, int trackbar2_position) {
    KorvoState& s = *state_;
    auto clamp = [](int p) { return p < 1 ? 1 : (p > 10 ? 10 : p); };
    s.Intval = clamp(trackbar1_position) * 50;
    s.Sleepval = clamp(trackbar2_position) * 200;
    s.ui.Panel1 = "Intervals:" + std::to_string(s.Intval) + "/" + std::to_string(s.Sleepval) + "[ms]";
    events_.repaint();
}

} // namespace korvo
