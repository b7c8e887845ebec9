// Entry of the coordinator's window, called by korvo's main when no batch
// option is given.
//
//   korvo [--classic] [--open EXP.exp.txt FEM/NAME.INP GA/NAME.GA [--start]]
//         [--seed N] [--jobs N] [--quit-when-done] [--identifiability]
//         [--screenshot FILE.png SECONDS|done]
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

#include <string>

int run_window(int argc, char** argv);
