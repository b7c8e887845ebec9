// The workbench's identification: Start, Stop, Continue, The Best and the
// identifiability analysis, and what the window shows as candidates are
// scored and as the steps after the search end. Start runs what the batch
// command runs (identification_steps.h): the search shown as it goes, or
// several starts, then the polish and the identifiability analysis on a
// thread of their own (background_steps.h).
#include "workbench_window.h"

#include "ended_steps.h"
#include "engine_files.h"
#include "identifiability_run.h"
#include "identification_steps.h"
#include "korvo_error.h"
#include "parameter_names.h"
#include "qt_text.h"
#include "several_starts.h"

#include <QApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace korvo::window {

bool WorkbenchWindow::hold_folder_lock() {
    const std::string folder =
        std::filesystem::absolute(logic_->state().names.FullProbName).parent_path().string();
    if (folder_lock_ != nullptr && folder == locked_folder_) return true;
    folder_lock_.reset();
    auto lock = std::make_unique<FolderLock>();
    std::string error;
    if (!lock->take(folder, error)) {
        report(MessageKind::error, error);
        return false;
    }
    folder_lock_ = std::move(lock);
    locked_folder_ = folder;
    return true;
}

void WorkbenchWindow::start() {
    if (running() || !hold_folder_lock()) return;
    history_.clear();
    shown_.fill(0.0);
    shown_objective_ = 0.0;
    refresh_parameters();
    if (starts_ > 1) {
        // Several starts as the batch command runs them, each in its own
        // copy of the folder; an earlier identification's files are kept
        // in a dated archive folder first.
        const SeriesBatchOptions options = batch_options();
        log(QString("Start: %1 independent searches in %2starts/ (their output in starts/<k>/korvo.log)")
                .arg(starts_)
                .arg(qs(logic_->state().names.CurrentDir)));
        steps_->run(
            [options] {
                if (!ready_for_fresh_run(options.ga_path, options.experimental_paths, true)) return 1;
                return run_several_starts(options, nullptr);
            },
            [this](int code) { steps_ended(code, "starts"); });
        update_actions();
        return;
    }
    log("Start");
    call_logic([this] { logic_->ButtonStartClick(); });
}

void WorkbenchWindow::stop() {
    if (!running()) return;
    log("Stop");
    if (steps_->running()) {
        // The steps end their solver runs and keep their files for Continue.
        steps_->stop();
        return;
    }
    // Solver runs end at once; a running engine is let finish, so that its
    // files are whole, and the loop stops as soon as it has. Continue then
    // evaluates the engine's last candidate list again.
    call_logic([this] { logic_->ButtonStopClick(); });
}

void WorkbenchWindow::continue_run() {
    if (!running() && !hold_folder_lock()) return;
    log("Continue");
    call_logic([this] { logic_->ButtonContinueClick(); });
}

void WorkbenchWindow::run_best() {
    if (!running() && !hold_folder_lock()) return;
    log("The Best");
    call_logic([this] { logic_->ButtonBestClick(); });
}

void WorkbenchWindow::run_identifiability() {
    if (running() || identifiability_run_ != nullptr || exp_.isEmpty() || !hold_folder_lock()) return;
    // Around the best file's last record, as korvo --batch --best analyses it.
    SeriesBatchOptions options = batch_options();
    options.best = true;
    log("Identifiability analysis around the best record of " + qs(logic_->state().names.BestName));
    steps_->run([options] { return run_identifiability_after(options) == AnalysisEnd::made ? 0 : 1; },
                [this, options](int code) {
                    if (code == 0)
                        load_identifiability_file(qs(identifiability_table_path(options)));
                    else
                        log("The identifiability analysis was not made (see the messages on the terminal).");
                    update_actions();
                    if (identifiability_observer_) identifiability_observer_();
                });
    update_actions();
}

SeriesBatchOptions WorkbenchWindow::batch_options() const {
    SeriesBatchOptions options;
    for (std::size_t t = 0; t < logic_->test_count(); ++t) {
        const FileNames& names = logic_->test_state(t).names;
        options.experimental_paths.push_back(names.FullProbName);
        options.solver_paths.push_back(names.FullFEMname);
    }
    options.ga_path = logic_->state().names.FullGAname;
    options.effective = logic_->state().EffectiveAnalysis;
    options.volumetric = logic_->state().VolumetricAnalysis;
    options.starts = starts_;
    options.seed = options_.engine_seed;
    options.jobs = options_.jobs;
    options.serve = options_.serve;
    if (options_.solver_timeout_seconds > 0.0) options.timeout_seconds = options_.solver_timeout_seconds;
    return options;
}

void WorkbenchWindow::run_after_search() {
    const SeriesBatchOptions options = batch_options();
    const double objective = logic_->best_objective();
    const std::array<double, max_parameters> values = logic_->best_parameters();
    const int generations = logic_->state().GACounterMax;
    log("The search has ended: the polish and the identifiability analysis follow, as the batch command runs "
        "them");
    steps_->run(
        [options, objective, values, generations] {
            // Continue on an identification whose polish has ended takes up
            // what is left, as --continue does.
            if (step_ended(options.ga_path, EndedStep::search_and_polish))
                return continue_after_search(options, generations);
            if (const int code = polish_step(options, objective, values.data()); code != 0) return code;
            return options.identifiability ? identifiability_step(options) : 0;
        },
        [this](int code) { steps_ended(code, "polish and identifiability analysis"); });
    update_actions();
}

void WorkbenchWindow::steps_ended(int code, const QString& what) {
    if (code != 0)
        log(QString("The %1 ended with exit code %2 (see the messages on the terminal).")
                .arg(what)
                .arg(code));
    // The identification's answer: the best file's last record.
    try {
        if (show_best_record()) log(shown_values_text());
    } catch (const KorvoError& error) {
        report(MessageKind::warning, error.what());
    }
    const QString table = qs(identifiability_table_path(batch_options()));
    if (QFileInfo::exists(table)) load_identifiability_file(table);
    refresh_all();
    update_actions();
    if (done_observer_) done_observer_();
    if (quit_when_done_) QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
}

void WorkbenchWindow::scored(const Evaluation& evaluation) {
    if (evaluation.best_run) {
        log(QString("The Best: objective %1; best-fit table %2")
                .arg(fixed(evaluation.objective, 6), qs(logic_->state().names.BestFitName)));
        refresh_charts();
        return;
    }
    if (evaluation.objective > shown_objective_ && evaluation.parameters.size() >= material_values) {
        shown_objective_ = evaluation.objective;
        const std::size_t count = std::min(evaluation.parameters.size(), shown_.size());
        std::copy(evaluation.parameters.begin(), evaluation.parameters.begin() + static_cast<long>(count),
                  shown_.begin());
    }
    const double x = evaluation.generation;
    if (history_.empty() || history_.back().x() != x)
        history_.emplace_back(x, shown_objective_);
    else
        history_.back().setY(shown_objective_);
    schedule_refresh();
}

int WorkbenchWindow::shown_count() const {
    return std::clamp(logic_->state().NVariabs, material_values, max_parameters);
}

bool WorkbenchWindow::show_best_record() {
    const BestRecord best = read_best_file(logic_->state().names.BestName);
    if (best.values < material_values) return false;
    for (int i = 0; i < best.values; ++i)
        shown_[static_cast<std::size_t>(i)] = best.parameters[static_cast<std::size_t>(i)];
    shown_objective_ = best.objective;
    return true;
}

QString WorkbenchWindow::shown_values_text() const {
    QString text = QString("Best objective: %1").arg(fixed(shown_objective_, 6));
    for (int i = 0; i < shown_count(); ++i)
        text += QString("\n  %1 %2")
                    .arg(QString(parameter_names[i]), -38)
                    .arg(fixed(shown_[static_cast<std::size_t>(i)], 3), 12);
    return text;
}

void WorkbenchWindow::done() {
    // The engine has scored every generation: its best record is the result.
    if (!logic_->nothing_scored() && logic_->best_objective() > 0.0) {
        shown_objective_ = logic_->best_objective();
        shown_ = logic_->best_parameters();
        // The engine's record, as printed, ends the curve.
        if (!history_.empty()) history_.back().setY(shown_objective_);
        log(shown_values_text());
    }
    refresh_timer_.stop();
    refresh_all();
    update_actions();
    // A search that found parameters goes on with the steps after it.
    if (!logic_->nothing_scored() && !logic_->halted() && logic_->best_objective() > 0.0) {
        run_after_search();
        return;
    }
    if (done_observer_) done_observer_();
    if (quit_when_done_) QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
}

} // namespace korvo::window
