// The solver's command line and run: `kestrin <base name> [K0] [--lean | --serve]`,
// `kestrin --help`, `kestrin --version`.
#pragma once

namespace kestrin {

// Exit codes of a run.
enum exit_code : int {
    exit_ok = 0,             // run completed (also after a usage message or a stage ended early)
    exit_usage = 2,          // an unknown option
    exit_main_input = -1,    // ".INP" rejected
    exit_bitmap = -2,        // ".BMP" rejected
    exit_mesh = -3,          // ".MSH.INP" rejected
    exit_stage_files = -4,   // ".LOAD.INP" or ".DISP.INP" rejected
    exit_base_name = -5,     // base name too long for the derived file names
    exit_non_finite = 3,     // a calculation stage ended on a non-finite solution (after its outputs)
    exit_out_of_balance = 4, // a Newton-Raphson stage committed a step out of equilibrium
};

// A candidate's run: only the files that the coordinator reads (the
// triaxial table, the control file, the monitored nodes' files), each
// the same to the byte as a full run writes it, and only the summary lines
// on the console.
constexpr const char* lean_option = "--lean";

// Many candidates' runs in one process: see serve_mode.h.
constexpr const char* serve_option = "--serve";

int run_solver(int argc, const char* const* argv);

// Derives the file names from the base name and reads every input (the
// second-stage files checked in a two-stage run), reporting on the console;
// returns exit_ok or the exit code of the first rejection, whose reason is
// then in read_problem(). remove_reports: the numbered reports of an
// earlier run are removed first.
int read_run_inputs(const char* base, bool remove_reports);

} // namespace kestrin
