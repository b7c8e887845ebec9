/*
 * Builds the solver's launch request from a folder, a name and a run kind. solver_program() picks
 * the executable separately, and its path is passed in to solver_run_request().
 */
#include "solver_command.h"

#include "child_log.h"
#include "posix_platform.h"

namespace korvo {

namespace {

constexpr const char* stress_state_option = "K0"; // geostatic stage from the at-rest coefficient
constexpr const char* lean_option = "--lean";
constexpr const char* serve_option = "--serve";

} // namespace

std::vector<std::string> solver_arguments(const std::string& base, SolverRunKind kind) {
    std::vector<std::string> args{base, stress_state_option};
    // A full run adds no option, so it is what the two arguments alone mean.
    if (kind == SolverRunKind::lean) args.emplace_back(lean_option);
    if (kind == SolverRunKind::serve) args.emplace_back(serve_option);
    return args;
}

std::string solver_program(const std::string& working_folder, const std::string& program_dir) {
    const std::string local = working_folder + "FEM/kestrin";
    if (is_executable_file(local)) return local;
    const std::string dir = program_dir.empty() ? own_program_dir() : program_dir;
    // Adds the slash only where it is missing; an empty folder gives the bare name "kestrin".
    return dir.empty() || dir.back() == '/' ? dir + "kestrin" : dir + "/kestrin";
}

LaunchRequest solver_run_request(const std::string& program, const std::string& folder,
                                 const std::string& name, SolverRunKind kind) {
    LaunchRequest request;
    request.program = program;
    // Joined without a separator, so folder must end with '/': "FEM/" and "A" give "FEM/A".
    request.args = solver_arguments(folder + name, kind);
    request.work_dir = folder;
    request.log_path = solver_log_name(folder, name);
    return request;
}

} // namespace korvo
