// Korvo: the coordinator's logic, shared by the window and the batch mode.
//
// API in short
// ------------
//   KorvoState  (korvo_state.h)  all state: curves, candidates, template,
//                                counters, file names, the timer as data, and
//                                the texts/colours/enabled flags the window shows.
//   Clock, ProcessLauncher, KorvoEvents (platform.h)  what the host provides.
//   PosixProcessLauncher, SteadyClock (posix_platform.h)  ready-made POSIX
//                                implementations that either host may use.
//   Korvo (this file)            the handlers.
//
// The window owns one Korvo, built with its launcher, clock and events:
//   - its QTimer follows state().timer after every call into Korvo
//     (interval_ms; running -> start/stop) and on timeout calls OnTimer();
//     the timer starts as {Init, 100 ms, running}, so the first tick runs Init;
//   - the open buttons show the dialog (titles and filters are the window's)
//     and pass the chosen path to ButtonOpenTClick/ButtonOpenFClick/
//     ButtonOpenGClick; a cancelled dialog calls nothing;
//   - Start, Continue and The Best call ButtonStartClick, ButtonContinueClick
//     and ButtonBestClick; while a child process of ours is running these
//     presses are ignored (two children would write the same files) and
//     KorvoEvents::press_ignored says so; busy() tells beforehand;
//   - to wake a waiting handler as soon as a child ends, poll
//     launcher.status(running_child()) (or wait on it) and call OnTimer();
//   - both track bars call TrackBarOnChange(position1, position2);
//   - the radio buttons set state().EffectiveAnalysis at any time;
//   - the charts read state().Data/maxData, Results/maxResults and max[1..8]
//     when KorvoEvents::draw_experimental / draw_simulated are called, and
//     compute their own scales from the image sizes;
//   - captions, indicator colours and enabled flags are in state().ui; the
//     window re-reads them on KorvoEvents::repaint.
//
// Errors never escape as exceptions: a file that cannot be read or written is
// reported through KorvoEvents::message_box(MessageKind::error, text naming
// the file and what is wrong), and the loop halts with the timer stopped.
#pragma once

#include "evaluator.h"
#include "job_folders.h"
#include "korvo_state.h"
#include "platform.h"
#include "series_tests.h"

#include <memory>
#include <string>
#include <vector>

namespace korvo {

struct KorvoOptions {
    // Where the child programs are looked for when <dir>/GA/dorn or
    // <dir>/FEM/kestrin does not exist: the folder of the running korvo.
    // Empty: taken from /proc/self/exe.
    std::string program_dir;
    // Seed handed to the engine as "--seed N"; negative: none.
    long long engine_seed = -1;
    // A solver run longer than this is ended and scored 0 with a warning;
    // 0 or less: wait without limit.
    double solver_timeout_seconds = 0.0;
    // Candidates of one generation evaluated at once, each solver run in its
    // own job folder (job_folders.h). 1: one candidate at a time in FEM/
    // itself, as the window shows them. The best-candidate run is always alone.
    int jobs = 1;
    // Candidates are sent to solver servers (kestrin --serve, one per job
    // and test, kept for the whole identification) instead of one solver
    // process per candidate; no file is written per candidate. A solver that
    // does not serve (it cannot start, or answers in another format) makes
    // the identification fall back to a process per candidate, with a note.
    // The runs of the best candidate always write their files.
    bool serve = false;
};

class Korvo {
  public:
    Korvo(ProcessLauncher& launcher, Clock& clock, KorvoEvents& events, KorvoOptions options = {});
    ~Korvo();
    Korvo(const Korvo&) = delete;
    Korvo& operator=(const Korvo&) = delete;

    KorvoState& state() { return *state_; }
    const KorvoState& state() const { return *state_; }
    KorvoOptions& options() { return options_; }

    // Start-up tick: stop the start-up timer, clear the charts, reset the
    // counters and the intervals.
    void Init();

    // The three open buttons, with the path chosen in the dialog. They return
    // true when the file was read (the button is then disabled).
    bool ButtonOpenTClick(const std::string& path);
    bool ButtonOpenFClick(const std::string& path);
    bool ButtonOpenGClick(const std::string& path);

    // A further test of the same material: a series. The first test is the
    // one opened with the three open buttons (they come first); a further
    // test lies in the same working folder, with its solver input in FEM/.
    // Every candidate then runs for every test, each run in a job folder of
    // its own, and scores the objective of the series (objective.h); The
    // Best runs the best candidate for every test. Returns false, after a
    // message box naming the file and what is wrong, when the test cannot be
    // read or does not belong to the series.
    bool AddTest(const std::string& experimental_path, const std::string& solver_path);
    // Back to the first test alone (ignored while the loop runs).
    void RemoveFurtherTests();
    std::size_t test_count() const { return 1 + further_.size(); }
    // Test i (0: the first, state()): its measured curves, and after each
    // scored candidate the simulated curves of that candidate's run.
    KorvoState& test_state(std::size_t i) { return i == 0 ? *state_ : *further_[i - 1].state; }
    const KorvoState& test_state(std::size_t i) const { return i == 0 ? *state_ : *further_[i - 1].state; }

    // The identification loop.
    void ButtonStartClick();
    void WaitGADone();
    void WaitFEMDone();
    void ButtonContinueClick();
    // Stops the identification so that Continue takes it up again: the
    // solver runs under way are ended (Continue evaluates the engine's last
    // candidate list again); a running engine is let finish first, so that
    // its files are whole, and the loop stops as soon as it has.
    void ButtonStopClick();
    bool stop_pending() const { return stop_requested_; }
    void ButtonBestClick();
    void TrackBarOnChange(int trackbar1_position, int trackbar2_position);

    // Timer tick: runs the handler that state().timer names; a tick while
    // state().timer.running is false is ignored (a host timer may still fire
    // inside a modal message shown from a handler).
    void OnTimer();

    // True while an engine or solver process that this object started has
    // not ended.
    bool child_running();
    // True while the loop runs (a child is running or the timer is armed
    // with a loop handler): Continue and The Best are then ignored.
    bool busy();
    // The child being waited for (0: none), for hosts that want to block on
    // its exit instead of polling (the batch mode).
    int running_child() const { return child_id_; }
    // Every child being waited for: the one above, or the solver runs of
    // the candidates evaluated at once.
    std::vector<int> running_children() const;
    // The descriptors on which the answers of the solver servers arrive,
    // for hosts that block until something happens (with running_children).
    std::vector<int> answer_descriptors() const;

    // The best candidate: while the loop runs, the best scored in this
    // session; once the identification is done, the last record of the
    // engine's best file (the engine has then scored every generation), the
    // very candidate that The Best runs again.
    double best_objective() const { return best_objective_; }
    // The 18 values, then the optional laws' that the GA file holds (the rest 0).
    const std::array<double, max_parameters>& best_parameters() const { return best_parameters_; }
    bool halted() const { return halted_; } // the loop stopped on an error
    // The identification ended without any candidate scoring above the
    // engine's failure threshold; failure_summary() says so and quotes the
    // first child failure.
    bool nothing_scored() const { return nothing_scored_; }
    const std::string& failure_summary() const { return failure_summary_; }
    // The first failed solver run of the session, with the solver's own
    // first error line (empty: none failed).
    const std::string& first_failure() const { return first_failure_; }
    // The solver input of the test whose run failed first.
    const std::string& first_failure_input() const { return first_failure_input_; }

  private:
    bool ready_for_loop(bool need_ga);
    void start_engine(bool first);
    // Scores one candidate's runs for every test (best_run: the best
    // candidate's, which write every output and go to FEM/).
    void score_result(const CandidateResult& result, bool best_run);
    void configure_evaluator();
    // Advances the evaluator's runs (see Evaluator::poll).
    void poll_runs();
    void launch_best_jobs();
    bool series() const { return !further_.empty(); }
    void sync_series_settings();
    void load_candidate(int candidate);
    void launch_jobs();
    void WaitJobsDone();
    void stop_jobs();
    void hand_over_jobs();
    // Hands the scored runs' files over to FEM/, if any wait; a failure is
    // a warning (the objectives are already scored).
    void finish_job_files();
    void fail(const std::string& text);
    void set_timer(TimerHandler handler, int tag, bool running);
    void record_best(double objective);
    bool specimen_matches_mesh();
    void report_solver_failure(const std::string& text, const std::string& input = std::string());
    void begin_identification();
    void stop_now();
    // Ends the loop: the best from the engine's best file, then done_text,
    // or the failure summary when no candidate scored above the threshold.
    void finish_identification(const std::string& done_text = "Done!");
    std::string program_path(const std::string& sub_dir, const std::string& name) const;

    ProcessLauncher& launcher_;
    Clock& clock_;
    KorvoEvents& events_;
    KorvoOptions options_;
    std::unique_ptr<KorvoState> state_;
    std::vector<SeriesTest> further_; // the tests of a series after the first
    int child_id_ = 0;
    bool template_kept_ = false;
    bool engine_failure_reported_ = false;
    bool halted_ = false;
    bool stop_requested_ = false;
    // The engine is scoring the last generation: its candidate list is not
    // evaluated, the identification ends when it is done.
    bool scoring_run_ = false;
    // Continue after an engine run that reported a failed step: the engine
    // replaces its files only when every one was written, so they are as the
    // run before left them, and that run's candidates are evaluated again.
    bool resume_after_failed_step_ = false;
    bool nothing_scored_ = false;
    int evaluated_ = 0; // candidates scored in this identification
    std::string failure_summary_;
    std::string first_failure_;
    std::string first_failure_input_;
    int failure_shown_generation_ = -1; // a failure box at most once per generation
    double best_objective_ = 0.0;
    std::array<double, max_parameters> best_parameters_{};

    // Every solver run of the loop but the classic one in FEM/ itself.
    std::unique_ptr<Evaluator> evaluator_;
    bool best_run_pending_ = false; // the evaluator runs the best candidate
    bool serving() const;
    void end_servers();
    // Folders of scored runs whose files are not yet in FEM/, in order.
    std::vector<std::string> scored_folders_;
};

// Display helper: names longer than length characters become "..." and
// their last length + 1 characters.
std::string ShrinkName(const std::string& name, int length);

} // namespace korvo
