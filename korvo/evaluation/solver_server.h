// One solver process for many candidates: `kestrin BASE K0 --serve` reads
// the template's inputs once and answers one candidate's material line at a
// time (the line format is described in kestrin/driver/serve_mode.h and
// kestrin's README). A job keeps one server for the whole identification
// instead of starting a solver process per candidate.
//
// The server is started from an argument vector (never a shell) in its own
// process group, like every child of the coordinator; its standard input and
// output are one end of a socket pair held here, its standard error (the
// solver's console) goes to the solver log. A server that ends or overruns
// the time limit is ended, its candidate gets a failed answer, and the next
// candidate starts a new one.
//
// Use, blocking:      answer = server.evaluate(values);
// Use, event-driven:  server.send(values); wait until poll() marks fd()
//                     readable (or a timer fires); server.collect(now) until it
//                     returns true; then server.answer().
#pragma once

#include "korvo_state.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvo {

// The server's answer for one candidate.
struct ServedAnswer {
    std::string id;
    // The exit code a plain solver run of the same trial input gives (0:
    // completed), or one of the server's own: -6 a refused request, -7 the
    // results exceeded the server's store; and here -100 when the server ended
    // or overran the time limit before answering.
    int status = 0;
    std::string message; // the solver's line telling why (empty when status is 0)
    bool has_results = false;
    std::string table;                                 // text of NAME.triax.txt
    std::string control;                               // text of NAME.CTR
    std::vector<std::pair<int, std::string>> monitors; // node, text of NAME.<node>.TXT
};

constexpr int served_status_lost = -100;

struct SolverServerOptions {
    std::string program;          // the solver's path
    std::string base;             // BASE: the template's path without ".INP"
    std::string work_dir;         // the child's working directory (empty: korvo's own)
    std::string log_path;         // receives the solver's console (empty: discarded)
    double timeout_seconds = 0.0; // per candidate, 0: none
};

class SolverServer {
  public:
    explicit SolverServer(SolverServerOptions options);
    // Ends the server (closing its input, then SIGKILL if it has not ended
    // within a moment) and reaps it.
    ~SolverServer();
    SolverServer(const SolverServer&) = delete;
    SolverServer& operator=(const SolverServer&) = delete;

    // Starts the server unless it runs, and waits for its first line. Raises
    // KorvoError when it cannot be started, answers in another format, or
    // refuses the template's inputs (with the solver's reason). send() and
    // evaluate() call it as needed.
    void start();
    bool running() const { return pid_ > 0; }
    int pid() const { return pid_; } // 0 when no server runs

    // Sends one candidate (the 18 values of the material line, written with
    // three decimals as in a trial input). Only one candidate at a time.
    void send(const std::array<double, material_values>& values);
    // The same with the optional values after the 18 (six decimals, as a
    // trial input writes them); those left out stay the main input's.
    void send(const std::vector<double>& line_values);
    bool busy() const { return busy_; }
    // The descriptor that becomes readable when the answer (or the server's
    // end) arrives; -1 when no server runs.
    int fd() const { return fd_; }
    // Reads what has arrived, without blocking; true once the answer is
    // complete (answer() then holds it). A server that ended, or that has
    // worked on the candidate longer than the time limit at `now_seconds`
    // (steady clock, see SteadyClock), is ended and the answer says so.
    bool collect(double now_seconds);
    const ServedAnswer& answer() const { return answer_; }
    // The answer handed over without a copy of its texts; answer() is
    // empty after it until the next candidate's.
    ServedAnswer take_answer() { return std::exchange(answer_, ServedAnswer{}); }

    // send(), then wait for the answer (up to the time limit).
    const ServedAnswer& evaluate(const std::array<double, material_values>& values);
    const ServedAnswer& evaluate(const std::vector<double>& line_values);

    // How many servers were started (1 plus the restarts).
    int starts() const { return starts_; }

  private:
    void send_line(const double* values, std::size_t count);
    void stop();
    void lose(const std::string& why, bool closed = false);
    bool parse_answer();
    bool read_greeting(double deadline);

    SolverServerOptions options_;
    int pid_ = 0;
    int fd_ = -1;
    int starts_ = 0;
    int sequence_ = 0;
    bool busy_ = false;
    double sent_at_ = 0.0;
    std::string expected_id_;
    std::string buffer_;
    std::size_t scanned_ = 0;
    ServedAnswer answer_;
};

// Starts a server of one test's template (names: the test's; CurrentDir the
// working folder) in a folder of its own, <dir>FEM/.serve/<test + 1>-<k>/
// (the solver writes its bitmap check where it runs), its console in
// NAME.kestrin.log there. Raises KorvoError as start() does, or when the
// folder cannot be made.
std::unique_ptr<SolverServer> start_test_server(const FileNames& names, std::size_t test, int k,
                                                const std::string& program, double timeout_seconds);

// Fills Results, maxResults, ITR (and SimulatedVolumetric with volumetric
// analysis) from a completed answer, as read_solver_results and
// read_simulated_volumetric do from the files of a run; `base_name` (the
// path the files would have, without suffix) names the texts in messages.
// Raises KorvoError naming the text and line.
void read_served_results(KorvoState& state, const ServedAnswer& answer, const std::string& base_name);

// Why a served candidate scores 0, in the words of describe_solver_failure:
// "" when the answer is to be read and scored.
std::string served_failure(const std::string& candidate, const ServedAnswer& answer);

} // namespace korvo
