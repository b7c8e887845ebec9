#include "driver/solver_run.h"

#include "build_version.h"

#include <cstdio>
#include <cstring>

#include "driver/calculation_stages.h"
#include "driver/serve_mode.h"
#include "driver/settings_report.h"
#include "io/bitmap_map.h"
#include "io/console_problems.h"
#include "io/main_input.h"
#include "io/mesh_file.h"
#include "io/progress_console.h"
#include "io/run_files.h"
#include "io/second_stage_files.h"
#include "model/model_store.h"

namespace kestrin {

namespace {

void print_reason_and_exit_line() {
    if (read_problem()[0] != '\0') std::fprintf(console(), "%s\n", read_problem());
    std::fprintf(console(), "Exit.\n");
}

// Numbered reports of an earlier run, as far as their numbering is contiguous from 001.
void remove_old_reports() {
    progress_line("Removing old files... ");
    char name[max_path];
    for (int k = 1; k <= 1000; ++k) {
        report_name(k, name, sizeof name);
        if (std::remove(name) != 0) break;
    }
    progress_line("OK\n\n");
}

bool read_and_report_main_input() {
    progress_line("Reading data: \n");
    progress_line("Reading main input data : %s\n", files.inp);
    const int sets = read_main_input(files.inp);
    if (sets < 1) {
        std::fprintf(console(), "Error in INP reading (%d) :(\n", sets);
        // A file read to its end with a set count below 1 has no other reason recorded.
        if (read_problem()[0] == '\0') {
            set_read_problem("%s: the number of material sets must be at least 1.", files.inp);
        }
        print_reason_and_exit_line();
        return false;
    }
    report_and_correct_settings(sets);
    return true;
}

bool read_and_report_bitmap() {
    // Read before the mesh, which looks materials up in it.
    progress_line("Reading bmp             : %s ", files.bmp);
    const int status = read_bitmap(files.bmp);
    if (status != bmp_ok) {
        std::fprintf(console(), "Error in BMP reading (%d) :(\n", status);
        print_reason_and_exit_line();
        return false;
    }
    progress_line("(%d)\n", status);
    progress_line("Width of BMP data       : %d\n", model.bmp_width);
    progress_line("Height of BMP data      : %d\n", model.bmp_height);
    progress_line("\n");
    return true;
}

bool read_and_report_mesh() {
    progress_line("Reading mesh            : %s", files.msh);
    const int status = read_mesh(files.msh);
    if (status != msh_ok) {
        std::fprintf(console(), "Error in MSH reading (%d) :(\n", status);
        std::fprintf(console(), "%s", mesh_status_line(status));
        print_reason_and_exit_line();
        return false;
    }
    progress_line("(%d)\n", status);
    progress_line("Nodes                   : %d\n", model.node_count);
    progress_line("Nodes to monitor        : %d\n", model.monitor_count);
    progress_line("Unknowns created        : %d\n", model.dof_count);
    progress_line("Elements                : %d\n", model.element_count);
    progress_line("Boundary conditions     : %d\n", model.constraint_count);
    progress_line("Consolidation stress    : %.0lf\n", model.settings.ConsStress);
    return true;
}

// The second-stage files are read between the stages, but checked now so that
// an unusable one stops the run before any result file is written. A missing
// one is only warned about when the second stage reads it.
bool check_second_stage_files() {
    const int loads = read_loads(files.load, false);
    if (loads != stage_file_ok && loads != stage_file_missing) {
        std::fprintf(console(), "Error in LOAD reading (%d) :(\n", loads);
        print_reason_and_exit_line();
        return false;
    }
    const int disp = read_prescribed_displacements(files.disp, false);
    if (disp != stage_file_ok && disp != stage_file_missing) {
        std::fprintf(console(), "Error in DISP reading (%d) :(\n", disp);
        print_reason_and_exit_line();
        return false;
    }
    return true;
}

// The usage, the same words on the console of a call without arguments and
// for --help.
void print_usage(std::FILE* out) {
    std::fprintf(out, "Syntax : program.exe input_file [K0]\n");
    std::fprintf(out, "K0 : reads stress state calculated previously.\n");
    std::fprintf(out,
                 "%s (anywhere) : writes only the triaxial table, the control file and the\n"
                 "  monitored nodes' files, and prints only the totals (a candidate's run).\n",
                 lean_option);
    std::fprintf(out,
                 "%s (anywhere) : reads the inputs once, then runs the candidates' material\n"
                 "  lines read from standard input and answers on standard output.\n",
                 serve_option);
    std::fprintf(out, "--help : this text; --version : the release and the commit.\n"
                      "Exit codes: 0 run completed; 3 a stage ended on a non-finite solution; 4 a step\n"
                      "  was committed out of equilibrium; 255, 254, 253, 252 the .INP, .BMP, .MSH.INP,\n"
                      "  .LOAD.INP or .DISP.INP rejected; 251 base name too long; 2 unknown option.\n");
}

} // namespace

int read_run_inputs(const char* base, bool remove_reports) {
    progress_line("\nInput data file : %s \n", base);
    progress_line("\nGeostatic stress calculated: %s", model.two_stage ? "YES \n\n" : "NO \n\n");
    if (!derive_file_names(base)) {
        set_read_problem("The base name is too long for the derived file names (at most %d characters).",
                         static_cast<int>(max_path) - 20);
        std::fprintf(console(), "%s\nExit.\n", read_problem());
        return exit_base_name;
    }
    if (remove_reports) remove_old_reports();

    if (!read_and_report_main_input()) return exit_main_input;
    if (!read_and_report_bitmap()) return exit_bitmap;
    if (!read_and_report_mesh()) return exit_mesh;
    if (model.two_stage && !check_second_stage_files()) return exit_stage_files;
    progress_line("\nAll data read.\n\n");
    std::fflush(console());
    return exit_ok;
}

int run_solver(int argc, const char* const* argv) {
    // The lean and serve options may stand anywhere after the program name;
    // the other arguments keep their places and meanings.
    const char* args[3] = {argc > 0 ? argv[0] : "kestrin", nullptr, nullptr};
    int arg_count = 1;
    bool lean = false;
    bool serve = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            print_usage(stdout);
            return exit_ok;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kestrin %s, %s\n", build_version::release, build_version::commit);
            return exit_ok;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], lean_option) == 0) {
            lean = true;
        } else if (std::strcmp(argv[i], serve_option) == 0) {
            serve = true;
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            // No base name starts with "--": a mistyped option is not taken for a file.
            std::fprintf(stderr, "kestrin: unknown option \"%s\" (kestrin --help: the usage)\n", argv[i]);
            return exit_usage;
        } else if (arg_count < 3) {
            args[arg_count] = argv[i];
            ++arg_count;
        } else {
            ++arg_count; // counted only: more than two arguments select neither stage count
        }
    }
    if (serve) start_serving();
    show_progress_lines(!lean && !serve);
    model.lean_output = lean || serve;
    model.served_output = serve;

    progress_line("Kestrin - finite-element simulation of the triaxial test\n");
    progress_line("Axisymmetric analysis, double precision\n");
    if (arg_count < 2) {
        print_usage(console());
        return exit_ok;
    }
    // A second argument, whatever it says, asks for the geostatic stage first.
    model.two_stage = (arg_count == 3);
    reset_model();

    const int read = read_run_inputs(args[1], !serve);
    if (serve) return serve_requests(read, stdin, stdout);
    if (read != exit_ok) return read;
    return run_calculation();
}

} // namespace kestrin
