// korvo: the coordinator of the identification. Its modes (cli/modes.h):
// the workbench, --batch (the identification without a window), --make-exp,
// --import, --new-test, --estimate and --collect. --help and --version
// answer without a window, so they work where there is no display.
#include "batch_mode.h"
#include "modes.h"

#ifdef KORVO_HAS_WINDOW
#include "chart_pictures.h"
#include "report_file.h"
#include "run_window.h"
#endif

int main(int argc, char** argv) {
#ifdef KORVO_HAS_WINDOW
    korvo::set_plot_writer(&korvo::window::write_chart_picture); // the window's chart drawing, for --plot
    korvo::set_envelope_writer(&korvo::window::write_envelope_picture);
    korvo::set_report_writer(&korvo::window::write_report);
    return korvo::cli::run_command_line(argc, argv, &run_window);
#else
    return korvo::cli::run_command_line(argc, argv, nullptr);
#endif
}
