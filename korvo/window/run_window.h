// Entry of the coordinator's window, called by korvo's main when no batch
// option is given, with the options read by the workbench's option table
// (cli/window_options.h) and the toolkit's own words (-platform offscreen,
// ...), which Qt takes out of toolkit_argv.
//
// Without --classic the workbench opens (workbench_window.h); --classic
// opens the fixed 568 x 543 form of the original program. --open reads the
// three files as the open buttons would, --start then presses Start; --seed
// is handed to the engine; --jobs sets the candidates run side by side (the
// workbench's default: the usable cores; the form's: one); --quit-when-done
// ends the program when the identification ends; --identifiability runs the
// identifiability analysis after it (or at once, without --start);
// --screenshot saves a picture of the window after SECONDS, or when the
// identification (and the analysis) ends, and ends the program (for the
// documentation).
#pragma once

#include "korvo_state.h"
#include "window_options.h"

#include <string>

int run_window(const korvo::WindowOptions& options, int toolkit_argc, char** toolkit_argv);
