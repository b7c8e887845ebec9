// korvo: the coordinator of the identification. With --batch it runs the
// loop without a window; --make-exp writes a synthetic experimental file;
// --import turns a laboratory table into one; --new-test makes a working
// folder for a measured test; --estimate reads first estimates off one;
// --collect tabulates the results of many working folders; otherwise it
// opens the main window. --help and --version answer without a window, so
// they work where there is no display.
#include "batch_mode.h"
#include "collect.h"
#include "estimate_command.h"
#include "import_table.h"
#include "make_exp.h"
#include "new_test.h"

#include <cstdio>
#include <cstring>

#ifdef KORVO_HAS_WINDOW
#include "chart_pictures.h"
#include "report_file.h"
#include "run_window.h"
#endif

namespace {

// The build tag the window shows in its title.
constexpr const char* korvo_version = "020809.1749";

void print_usage(std::FILE* out) {
    std::fputs("usage: korvo [--classic] [--open EXP.exp.txt FEM/NAME.INP GA/NAME.GA [--start]]\n"
               "             [--seed N] [--jobs N] [--quit-when-done] [--identifiability]\n"
               "             [--screenshot FILE.png SECONDS|done]    the workbench (--classic: the form)\n"
               "       korvo --batch --exp FILE.exp.txt --fem FEM/NAME.INP --ga GA/NAME.GA\n"
               "             [--effective] [--continue | --best | --fresh] [--seed N]\n"
               "             [--timeout SECONDS] [--jobs N] [--plot FILE.png|.svg|.pdf] [--volumetric]\n"
               "             [--profile NAME] [--no-identifiability] [--no-polish]\n"
               "             [--polish-runs N] [--starts K] [--no-serve]\n"
               "             [--report FILE.html|.pdf]                     without a window\n"
               "             (--exp A.exp.txt --fem FEM/A.INP --exp B.exp.txt --fem FEM/B.INP ...:\n"
               "             a series of tests of one material, identified jointly)\n"
               "       korvo --make-exp FEM/NAME.triax.txt HEIGHT_MM RADIUS_MM OUT.exp.txt\n"
               "             [--noise REL --seed N] [--monitor FEM/NAME.<node>.TXT]\n"
               "                                                       a synthetic measured test\n"
               "       korvo --import TABLE OUT.exp.txt --height MM --radius MM\n"
               "             [--back-pressure KPA|first] [--map QUANTITY=HEADING]...\n"
               "             [--every N | --rows N] [--strain-unit fraction|percent]\n"
               "             [--stress-unit kPa|MPa] [--compression-negative]\n"
               "                                                       a laboratory table [%, kPa]\n"
               "       korvo --new-test DIR MEASURED.exp.txt [--undrained] [--clay] [--steps N]\n"
               "                                                       a working folder for a test\n"
               "       korvo --new-test DIR --widen NAME               widen a range in DIR/GA/*.GA\n"
               "       korvo --estimate MEASURED.exp.txt [--undrained | --drained] [--clay]\n"
               "                                                       first estimates and ranges\n"
               "       korvo --collect [--list LIST] FOLDER...         results of many folders (CSV)\n"
               "       korvo --help | --version\n"
               "exit codes: 0 done; 1 file error; 2 usage error; 3 the engine reported a failed step;\n"
               "            4 no candidate scored above 0.01, or the best candidate's solver run failed;\n"
               "            128 + N when stopped by signal N (Ctrl-C: 130), to be continued\n",
               out);
}

} // namespace

int main(int argc, char** argv) {
#ifdef KORVO_HAS_WINDOW
    korvo::set_plot_writer(&korvo::window::write_chart_picture); // the window's chart drawing, for --plot
    korvo::set_envelope_writer(&korvo::window::write_envelope_picture);
    korvo::set_report_writer(&korvo::window::write_report);
#endif
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--batch") == 0) return korvo::run_batch(argc, argv);
        if (std::strcmp(argv[i], "--make-exp") == 0) return korvo::run_make_exp(argc - i - 1, argv + i + 1);
        if (std::strcmp(argv[i], "--import") == 0) return korvo::run_import(argc - i - 1, argv + i + 1);
        if (std::strcmp(argv[i], "--new-test") == 0) return korvo::run_new_test(argc - i - 1, argv + i + 1);
        if (std::strcmp(argv[i], "--estimate") == 0) return korvo::run_estimate(argc - i - 1, argv + i + 1);
        if (std::strcmp(argv[i], "--collect") == 0) return korvo::run_collect(argc, argv);
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            print_usage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("korvo %s\n", korvo_version);
            return 0;
        }
    }
#ifdef KORVO_HAS_WINDOW
    // Options are checked before the window's toolkit starts, which needs a
    // display; the toolkit's own single-dash options pass through.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) != 0) continue;
        static const char* const window_options[] = {
            "--open", "--start",          "--screenshot",      "--classic",  "--seed",
            "--jobs", "--quit-when-done", "--identifiability", "--no-serve", "--add"};
        bool known = false;
        for (const char* option : window_options) known = known || std::strcmp(argv[i], option) == 0;
        if (!known) {
            std::fprintf(stderr, "korvo: unknown option \"%s\"\n", argv[i]);
            print_usage(stderr);
            return 2;
        }
    }
    return run_window(argc, argv);
#else
    if (argc > 1) {
        std::fprintf(stderr, "korvo: unknown option \"%s\"\n", argv[1]);
        print_usage(stderr);
        return 2;
    }
    std::fprintf(stderr, "korvo: the window is not built in this program; use korvo --batch (see --help)\n");
    return 2;
#endif
}
