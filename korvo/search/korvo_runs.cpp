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
        TestResiduals residuals;
        double objective = 0.0;
        if (trouble.empty()) {
            std::remove(outputs[0].c_str());
            read_solver_results(s, outputs[1], outputs[2]);
            if (s.VolumetricAnalysis) read_simulated_volumetric(s, outputs[3]);
            for (std::size_t i = 1; i < outputs.size(); ++i) std::remove(outputs[i].c_str());
            events_.draw_experimental();
            events_.draw_simulated();
            // Scored as every evaluated candidate is.
            residuals = score_test(s);
            objective = score_candidate({&s}, {residuals});
            if (!residuals.failed) s.ui.LabelObj = objective_caption(objective);
        } else {
            for (const std::string& name : outputs) std::remove(name.c_str());
            report_solver_failure(trouble);
        }
        s.Objective = objective;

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
            if (trouble.empty()) write_best_fit_table(s, residuals.pairing, s.names.BestFitName);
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

} // namespace korvo
