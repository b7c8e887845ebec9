// What the coordinator's logic needs from its host (the window or the batch
// mode): a clock, a way to start and watch child programs, and a place to
// report messages and display changes.
#pragma once

#include <string>
#include <vector>

namespace korvo {

class Clock {
  public:
    virtual ~Clock() = default;
    // Block for ms milliseconds (the pause before a child's outputs are read
    // when no exit of the child was observed).
    virtual void sleep_ms(int ms) = 0;
    // Monotonic time in seconds, for solver time-outs and elapsed time.
    virtual double now_seconds() = 0;
};

// A child program started from an argument vector (never through a shell),
// in its own working directory.
struct LaunchRequest {
    std::string program;           // absolute path of the executable
    std::vector<std::string> args; // argv[1..]
    std::string work_dir;          // working directory of the child
    // File that receives the child's standard output and error (created
    // anew); empty: the host decides (the POSIX launcher discards them).
    std::string log_path;
};

enum class ChildStatus { running, exited, unknown };

class ProcessLauncher {
  public:
    virtual ~ProcessLauncher() = default;
    // Starts the child; returns an id > 0, or 0 with error filled in.
    virtual int start(const LaunchRequest& request, std::string& error) = 0;
    // Non-blocking: has the child ended? (Reaps it once it has.)
    virtual ChildStatus status(int id) = 0;
    // Blocks until the child has ended or timeout_ms has passed; returns the
    // status at that moment.
    virtual ChildStatus wait(int id, int timeout_ms) = 0;
    // Ends the child at once and reaps it.
    virtual void kill(int id) = 0;
    // Exit status of a child whose end status() or wait() has seen: its exit
    // code (0..255), or 128 + the signal that ended it; 0 when unknown.
    virtual int exit_code(int /*id*/) { return 0; }
};

enum class MessageKind {
    error,       // a file could not be read or written, or is malformed
    information, // "Done!"
    warning,     // "Node monitor <> 1!", "Incorrect number of variables!", solver trouble
};

// One scored candidate, reported after every solver run.
// One test's share of a series candidate: the objective of its own fit
// (1 / raw error), or failed.
struct TestScore {
    bool failed = true;
    double objective = 0.0;
};

struct Evaluation {
    int generation = 0; // GACounter
    int candidate = 0;  // FEMCounter (0 for a run of the best candidate)
    int candidates = 0; // FEMCounterMax
    double objective = 0.0;
    bool best_run = false;
    std::vector<double> parameters; // the 18 values of the trial input
    std::vector<TestScore> tests;   // a series: each test's share, in test order
};

// Display and message hooks. Every hook has a default that does nothing, so
// a host overrides only what it shows.
class KorvoEvents {
  public:
    virtual ~KorvoEvents() = default;
    // A modal box with OK: file errors, "Node monitor <> 1!",
    // "Incorrect number of variables!", "Done!".
    virtual void message_box(MessageKind, const std::string& /*text*/) {}
    // Captions, indicator colours or enabled controls changed: re-read
    // KorvoState::ui and repaint.
    virtual void repaint() {}
    // Clear the charts and draw the measured curves (black/blue); with
    // maxData = 0 (Init, before any file) only clear them.
    virtual void draw_experimental() {}
    // Draw the last simulated curves (red/green) over the measured ones.
    virtual void draw_simulated() {}
    // Show or hide the "Still waiting for FEM..." window.
    virtual void warning_window(bool /*visible*/) {}
    // The engine's candidates of a generation are read and about to be
    // evaluated (runs: candidates x tests).
    virtual void generation_started(int /*generation*/, int /*generations*/, int /*candidates*/,
                                    std::size_t /*tests*/) {}
    // A candidate was scored (its objective line written, or the best-fit
    // table written for a run of the best candidate).
    virtual void candidate_scored(const Evaluation&) {}
    // An engine run ended and its status line is not "Program: OK"; the
    // text is that line and, when the engine said why, its first error line.
    virtual void engine_failed(const std::string& /*status_line*/) {}
    // A failure already shown once in this generation (a second failed
    // solver run, say): for a status line or a log, never a modal box.
    virtual void status_message(const std::string& /*text*/) {}
    // The measured specimen and the mesh differ in size: true to go on
    // anyway. A host that cannot ask (the batch mode) refuses.
    virtual bool confirm_go_on(const std::string& /*text*/) { return false; }
    // The identification reached its last engine run ("Done!").
    virtual void identification_done() {}
    // Start, Continue or The Best was pressed while the loop waits for a
    // child (or, for Continue and The Best, while the loop runs); the press
    // was ignored. button is "Start", "Continue" or "The Best".
    virtual void press_ignored(const std::string& /*button*/) {}
};

} // namespace korvo
