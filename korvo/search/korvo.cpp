#include "korvo.h"

#include "korvo_loop_parts.h"

#include "child_log.h"
#include "engine_files.h"
#include "experimental_file.h"
#include "file_names.h"
#include "korvo_error.h"
#include "mesh_size.h"
#include "number_text.h"
#include "objective.h"
#include "posix_platform.h"
#include "simulated_results.h"
#include "solver_command.h"
#include "solver_template.h"
#include "volumetric_strain.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace korvo {

using namespace loop_parts;

Korvo::Korvo(ProcessLauncher& launcher, Clock& clock, KorvoEvents& events, KorvoOptions options)
    : launcher_(launcher), clock_(clock), events_(events), options_(std::move(options)),
      state_(std::make_unique<KorvoState>()),
      evaluator_(
          std::make_unique<Evaluator>(launcher, clock, EvaluatorOptions{},
                                      [this](const std::string& text) { events_.status_message(text); })) {}

Korvo::~Korvo() {
    evaluator_.reset();
}

void Korvo::set_timer(TimerHandler handler, int tag, bool running) {
    TimerState& timer = state_->timer;
    timer.handler = handler;
    timer.interval_ms = state_->Intval;
    timer.tag = tag;
    // A failure that halted the identification stops the timer for good,
    // whatever step was about to follow; the next press of Start or
    // Continue begins again.
    timer.running = running && !halted_;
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

std::vector<int> Korvo::running_children() const {
    std::vector<int> children = evaluator_->children();
    if (child_id_ != 0) children.insert(children.begin(), child_id_);
    return children;
}

std::string Korvo::program_path(const std::string& sub_dir, const std::string& name) const {
    const std::string local = state_->names.CurrentDir + sub_dir + name;
    if (is_executable_file(local)) return local;
    const std::string dir = options_.program_dir.empty() ? own_program_dir() : options_.program_dir;
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

void Korvo::start_engine(bool first) {
    const KorvoState& s = *state_;
    resume_after_failed_step_ = false; // a status from now on is this run's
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
    if (child_id_ == 0) throw KorvoError(error);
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
    if (entering) halted_ = false;
    s.timer.running = false;
    s.ui.TrackBar1Enabled = false;
    s.FEMok = 0;
    s.WaitCounter = 0;
    enum class Step { none, jobs, engine } step = Step::none;
    try {
        if (s.GACounter > 0 && s.FEMCounter < s.FEMCounterMax) {
            step = Step::jobs;
            launch_jobs();
            s.ui.LabelFEM = IndicatorColour::red;
            s.ui.ButtonStart = counter_caption(s);
            events_.repaint();
            set_timer(TimerHandler::WaitFEMDone, 0, true);
            return;
        }
        if (s.GACounter > 0) s.FEMCounter = 0; // every candidate of the list is scored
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
        std::string line = status_there ? read_status_line(s.names.GACTRname) : std::string();
        const bool failed_step = line.size() > 6 && line.compare(line.size() - 6, 6, " ERROR") == 0;
        if (resume_after_failed_step_ && failed_step) {
            events_.status_message("the engine's last run failed (" + line +
                                   "); its files are as the run before it left them: the candidates of " +
                                   s.names.GAOutName + " are evaluated again");
            line = "Program: OK";
        }
        resume_after_failed_step_ = false;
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
            const std::string full = no_space_note(s.names.CurrentDir + "GA/");
            if (!said.empty())
                text += " (" + said + ")";
            else if (!full.empty())
                text += " (" + full + ")";
            events_.engine_failed(text);
        }
        set_timer(TimerHandler::WaitGADone, 0, true);
    } catch (const KorvoError& error) {
        fail(error.what());
    }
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
            if (best.values >= material_values) {
                best_objective_ = best.objective;
                for (int i = 0; i < best.values; ++i)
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

void Korvo::record_best(double objective) {
    if (objective <= best_objective_) return;
    best_objective_ = objective;
    for (int i = 0; i < state_->FEMActiveCount && i < max_parameters; ++i)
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
    resume_after_failed_step_ = true;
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
        // Every test's run writes every file: in a job folder of its own for
        // a series, in FEM/ itself for a single test.
        s.ui.LabelFEM = IndicatorColour::red;
        events_.repaint();
        try {
            launch_best_jobs();
        } catch (const KorvoError&) {
            stop_jobs();
            throw;
        }
        set_timer(TimerHandler::WaitFEMDone, 1, true);
    } catch (const KorvoError& error) {
        fail(error.what());
    }
}

} // namespace korvo
