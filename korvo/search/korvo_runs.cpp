// The loop's solver runs: a candidate at a time in FEM/ itself (the classic
// file protocol), or every run through the evaluator (evaluator.h), each
// candidate scored in order as its runs end.
#include "korvo.h"

#include "child_log.h"
#include "engine_files.h"
#include "file_names.h"
#include "korvo_error.h"
#include "korvo_loop_parts.h"
#include "number_text.h"
#include "objective.h"
#include "simulated_results.h"
#include "solver_command.h"
#include "solver_template.h"
#include "test_kind.h"
#include "volumetric_strain.h"

#include <cmath>
#include <cstdio>

namespace korvo {

using namespace loop_parts;

void Korvo::configure_evaluator() {
    EvaluatorOptions& options = evaluator_->options();
    options.jobs = options_.jobs;
    options.timeout_seconds = options_.solver_timeout_seconds;
    options.program_dir = options_.program_dir;
    options.serve = options_.serve;
    options.parameter_count = state_->NVariabs > material_values ? state_->NVariabs : material_values;
    std::vector<KorvoState*> tests;
    for (std::size_t t = 0; t < test_count(); ++t) tests.push_back(&test_state(t));
    evaluator_->set_tests(std::move(tests));
}

bool Korvo::serving() const {
    return evaluator_->serving();
}

void Korvo::end_servers() {
    evaluator_->end_servers();
}

void Korvo::load_candidate(int candidate) {
    KorvoState& s = *state_;
    for (int v = 1; v <= s.NVariabs && v <= max_parameters; ++v)
        s.FEMActiveData[static_cast<std::size_t>(v + 1)] =
            s.PHT[static_cast<std::size_t>(v)][static_cast<std::size_t>(candidate)];
    s.FEMActiveCount = s.NVariabs > material_values ? s.NVariabs : material_values;
}

void Korvo::poll_runs() {
    evaluator_->poll();
    // One candidate at a time in FEM/: the counter names the one under way,
    // as the classic form has always shown it.
    if (evaluator_->options().in_place && !best_run_pending_)
        if (const int slot = evaluator_->slot_under_way(); slot > 0) state_->FEMCounter = slot;
}

void Korvo::launch_jobs() {
    KorvoState& s = *state_;
    // One candidate at a time: in FEM/ itself, as the classic form shows them.
    evaluator_->options().in_place = options_.jobs <= 1 && !series() && !serving();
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
            for (int v = 1; v <= s.NVariabs && v <= max_parameters; ++v)
                values[static_cast<std::size_t>(v - 1)] =
                    s.PHT[static_cast<std::size_t>(v)][static_cast<std::size_t>(candidate)];
            evaluator_->submit(values, candidate,
                               "generation " + std::to_string(s.GACounter) + ", candidate " +
                                   std::to_string(candidate));
        }
    }
    poll_runs();
}

void Korvo::launch_best_jobs() {
    KorvoState& s = *state_;
    configure_evaluator();
    evaluator_->stop();
    evaluator_->options().in_place = !series();
    if (!series() && !template_kept_) {
        keep_original(s.names.FullFEMname);
        template_kept_ = true;
    }
    clear_job_folders(s.names);
    ParameterSet values{};
    for (std::size_t v = 0; v < max_parameters; ++v) values[v] = s.FEMActiveData[v + 2];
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

void Korvo::WaitFEMDone() {
    WaitJobsDone();
}

void Korvo::WaitJobsDone() {
    KorvoState& s = *state_;
    ++s.WaitCounter;
    if (s.WaitCounter == warning_ticks) {
        s.ui.WarningVisible = true;
        events_.warning_window(true);
        events_.repaint();
    }
    // A fault of the runs (a job folder that cannot be made, a solver that
    // cannot be started) ends the identification with its reason.
    const auto polled = [this] {
        try {
            poll_runs();
            return true;
        } catch (const KorvoError& error) {
            stop_jobs();
            fail(error.what());
            return false;
        }
    };
    if (!polled()) return;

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
        // The solvers that answered while this candidate was read and scored
        // take their next runs now, not after the whole batch of answers.
        if (!polled()) return;
    }

    // A run in FEM/ itself starts the next one once its files are read.
    if (evaluator_->options().in_place && evaluator_->pending() > 0) {
        try {
            poll_runs();
        } catch (const KorvoError& error) {
            stop_jobs();
            fail(error.what());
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

void Korvo::score_result(const CandidateResult& result, bool best_run) {
    KorvoState& s = *state_;
    const int candidate = best_run ? 0 : result.slot;
    if (!best_run) {
        s.FEMCounter = candidate;
        load_candidate(candidate);
    }
    // A single test's file run leaves FEM/ as a run there does: what is
    // scored is consumed, the rest is handed over from its job folder (a run
    // in FEM/ itself has left it there).
    const std::size_t tests = result.residuals.size();
    const bool in_place = evaluator_->options().in_place && !series();
    const bool consumed = (!best_run || in_place) && !series() && tests == 1 && !result.folders[0].empty();
    const bool hand_over = consumed && !best_run && !in_place;
    // Failures first, while the runs' files still take their space (a full
    // disk is told from a failed candidate by the space left).
    for (std::size_t i = 0; i < tests; ++i)
        if (!result.troubles[i].empty())
            report_solver_failure(result.troubles[i], test_state(i).names.FullFEMname);
    std::vector<TestScore> scores(tests);
    for (std::size_t i = 0; i < tests; ++i) {
        const TestResiduals& residuals = result.residuals[i];
        KorvoState& t = test_state(i);
        scores[i].failed = residuals.failed;
        scores[i].objective = residuals.raw > 0.0 ? 1.0 / residuals.raw : 1.0;
        if (best_run && result.troubles[i].empty() && !residuals.failed)
            write_best_fit_table(t, residuals.pairing, t.names.BestFitName);
        if (!consumed) continue;
        const SolverOutputs outputs = solver_outputs(t.names, result.folders[i]);
        // The watched files the run left, as the window's progress counts them.
        s.FEMok = 0;
        for (const std::string& name : watched_files(outputs, !best_run))
            s.FEMok += loop_parts::file_exists(name) ? 1 : 0;
        for (const std::string& name : outputs) std::remove(name.c_str());
    }
    s.Objective = result.objective;
    events_.draw_experimental();
    events_.draw_simulated();
    if (s.Objective > 0.0 && std::isfinite(s.Objective)) s.ui.LabelObj = objective_caption(s.Objective);

    Evaluation evaluation;
    evaluation.generation = s.GACounter;
    evaluation.candidate = candidate;
    evaluation.candidates = s.FEMCounterMax;
    evaluation.objective = s.Objective;
    evaluation.best_run = best_run;
    for (int i = 2; i <= s.FEMActiveCount + 1; ++i)
        evaluation.parameters.push_back(s.FEMActiveData[static_cast<std::size_t>(i)]);
    if (series()) evaluation.tests = scores;
    try {
        if (best_run && !in_place) {
            // The best candidate's files go to FEM/, as its run there leaves
            // them, every test's beside its template.
            for (std::size_t i = 0; i < tests; ++i) {
                const FileNames& names = test_state(i).names;
                keep_original(names.FullFEMname);
                hand_over_monitor_files(names, result.folders[i]);
                hand_over_job_outputs(names, {result.folders[i]});
            }
        } else if (!best_run) {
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

void Korvo::report_solver_failure(const std::string& text, const std::string& input) {
    KorvoState& s = *state_;
    // A solver that could not write its results on a full disk says nothing
    // of the candidate: a score of 0 would steer the search. The
    // identification stops, and --continue evaluates the candidates again.
    if (const std::string full = no_space_note(s.names.CurrentDir + "FEM/"); !full.empty() && !halted_) {
        fail(text + "; " + full +
             ": the identification stops here; free some space, then go on with --continue");
        return;
    }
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

} // namespace korvo
