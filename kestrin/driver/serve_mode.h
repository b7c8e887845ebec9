// A solver that runs many candidates in one process: `kestrin BASE K0 --serve`.
//
// The inputs are read once (main input, bitmap, mesh and the second-stage
// files) and kept as the template state. Then every request line on
// standard input runs both stages afresh from that state with the request's
// material line, and its answer goes to standard output. A run writes no
// file; the console lines go to standard error.
//
// Line format, version 1 (every line ends with LF):
//
//   On start, one line:
//     kestrin-serve 1 ready
//   or, when the inputs cannot be used (the process then ends with the exit
//   code that a plain run gives):
//     kestrin-serve 1 failed CODE MESSAGE
//
//   Requests, one per line (blanks: spaces or tabs; a CR before the LF is
//   ignored):
//     run ID V1 ... V18     ID: 1 to 64 characters other than blanks; V1..V18
//       [V19 ... V30]       the material line's 18 values after its set
//                           number, in its order and units (the text korvo
//                           writes into a trial input, "%12.3f"), and the
//                           optional values that may follow them there
//                           (io/main_input.h): they replace the first values
//                           of the main input's line, and the optional values
//                           a request leaves out stay the main input's
//     quit                  ends the server, as does the end of input
//
//   Answer to every other line:
//     answer ID STATUS MESSAGE
//     table N               N lines follow: the triaxial table, its header
//     ...                   first, exactly the text of NAME.triax.txt
//     control N             N lines: the control file NAME.CTR
//     ...
//     monitor NODE N        for each monitored node (in the main input's
//     ...                   order, once each): N lines, the lines of
//                           NAME.NODE.TXT after a run in a fresh folder, each
//                           exactly to the end of its first pair:
//                           "inc: N  u(act).x: UR  u(act).y: UZ" (the other
//                           pairs, which the coordinator does not read, are
//                           left out)
//     end ID
//   STATUS is the exit code a plain run of the same trial input gives: 0 (run
//   completed; MESSAGE "Run completed."), 3 (non-finite solution), 4 (no
//   equilibrium), -1 (the material values are unusable), -4 (a second-stage
//   file turned out unusable between the stages), or one of the server's own:
//   -6 the request line is malformed (ID is "-" when none was read), -7 the
//   run's results exceed the server's store. MESSAGE is the console line that
//   tells why (one line, may be empty). The table, control and monitor
//   sections come after status 0, 3, 4 and -4 (the files the run wrote), and
//   are left out after the others. A section of a file that the run did not
//   write has N = 0.
#pragma once

#include <cstdio>

namespace kestrin {

constexpr int serve_version = 1;
// Exit codes that only a server's answers carry.
constexpr int exit_bad_request = -6;
constexpr int exit_results_too_long = -7;

// Console to standard error, fully buffered (flushed after each answer).
void start_serving();

// The request loop, after read_run_inputs returned `read_status`: answers
// every request line of `in` on `out`; returns 0 at "quit" or the end of
// input, or read_status when the inputs were rejected.
int serve_requests(int read_status, std::FILE* in, std::FILE* out);

} // namespace kestrin
