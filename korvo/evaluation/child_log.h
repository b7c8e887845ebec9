// What a child program said, kept in a log file beside its other files:
//   GA/<GA name>.dorn.log        the engine's standard output and error
//   FEM/<FEM name>.kestrin.log   the solver's (FEM/.jobs/<k>/ with --jobs)
// Each run of a child creates its log anew.
//
// Both children explain a failure in words of their own: the engine writes
// "dorn: <file>: <what>" to standard error beside its status line, the solver
// prints "Error in MSH reading (-3) :(" or "Error! Numerical instability."
// followed by its reason and "Exit.". The coordinator quotes that, so the
// user reads the child's reason instead of only a missing file.
#pragma once

#include <string>

namespace korvo {

std::string engine_log_name(const std::string& ga_dir, const std::string& ga_name);
std::string solver_log_name(const std::string& fem_dir, const std::string& fem_name);

// The first error line of a child's log: the first line that starts with
// "<program>: " (the Unix form of a program's own message), or holds
// "Error!", "Error in ", "ERROR" or starts with "Cannot ". When the solver
// prints reason lines after its error line (up to "Exit."), the last of them
// is added after " - ". Empty when the log is missing or holds no such line.
std::string first_error_line(const std::string& log_path, const std::string& program);

// The solver's exit code for a stage that ended on a non-finite solution.
constexpr int solver_exit_non_finite = 3;

// Why a solver run of `candidate` scored 0: its exit status (the solver's
// negative codes as such), or the output it did not write, and its own first
// error line from the log.
std::string describe_solver_failure(const std::string& candidate, int exit_code, const std::string& log_path,
                                    const std::string& missing);

} // namespace korvo
