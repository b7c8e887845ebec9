// korvo: the coordinator of the identification. With --batch it runs the
// loop without a window; --make-exp writes a synthetic experimental file;
// --import turns a laboratory table into one; --new-test makes a working
// folder for a measured test; --collect tabulates the results of many
// working folders; otherwise it opens the main window.
#include "batch_mode.h"
#include "collect.h"
#include "import_table.h"
#include "make_exp.h"
#include "new_test.h"

#include <cstdio>
#include <cstring>

#ifdef KORVO_HAS_WINDOW
#include "run_window.h"
#endif

int main(int argc, char** argv) {
#ifdef KORVO_HAS_WINDOW
    korvo::set_plot_writer(&write_plot_png); // the window's chart drawing, for --plot
#endif
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--batch") == 0) return korvo::run_batch(argc, argv);
        if (std::strcmp(argv[i], "--make-exp") == 0) return korvo::run_make_exp(argc - i - 1, argv + i + 1);
        if (std::strcmp(argv[i], "--import") == 0) return korvo::run_import(argc - i - 1, argv + i + 1);
        if (std::strcmp(argv[i], "--new-test") == 0) return korvo::run_new_test(argc - i - 1, argv + i + 1);
        if (std::strcmp(argv[i], "--collect") == 0) return korvo::run_collect(argc, argv);
    }
#ifdef KORVO_HAS_WINDOW
    return run_window(argc, argv);
#else
    std::fprintf(stderr, "korvo: the window is not built in this program; use korvo --batch (see --help)\n");
    return 2;
#endif
}
