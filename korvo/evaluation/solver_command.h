// The solver's command line, for every way korvo runs it:
//   kestrin BASE K0           a run that writes every output (the best candidate)
//   kestrin BASE K0 --lean    a candidate's run: only what the objective reads
//   kestrin BASE K0 --serve   a server that answers many candidates (serve_mode.h)
// BASE is the path of the main input without ".INP"; the solver works in the
// folder of that path.
#pragma once

#include "platform.h"

#include <string>
#include <vector>

namespace korvo {

enum class SolverRunKind { full, lean, serve };

// argv[1..] of the solver for `base`.
std::vector<std::string> solver_arguments(const std::string& base, SolverRunKind kind);

// The solver program: <working folder>FEM/kestrin when it is there and
// executable (a folder may bring its own build), else kestrin in
// program_dir (empty: the folder of the running korvo).
std::string solver_program(const std::string& working_folder, const std::string& program_dir);

// A run of the trial input folder + name + ".INP" in `folder`, its standard
// output and error to the solver log there.
LaunchRequest solver_run_request(const std::string& program, const std::string& folder,
                                 const std::string& name, SolverRunKind kind);

} // namespace korvo
