// Scratch folders for solver runs that go on side by side.
//
// The solver names its files after its base name and writes some into its
// working folder (the bitmap check, the error report), so two runs in FEM/
// at once would write over each other. Each concurrent run gets its own
// folder FEM/.jobs/<candidate>/ holding links to the unchanging inputs (mesh,
// bitmap, second-stage loads and displacements) and the candidate's trial
// input. Once the runs of a generation are scored, what they left is handed
// up to FEM/ as a one-at-a-time loop leaves it.
#pragma once

#include "korvo_state.h"

#include <array>
#include <string>
#include <vector>

namespace korvo {

// The five outputs of a solver run that the coordinator consumes and
// removes, in this order: nodal results, triaxial table, control file, first
// monitor file, load-displacement file.
using SolverOutputs = std::array<std::string, 5>;

// The outputs of a run in FEM/ itself.
SolverOutputs solver_outputs(const FileNames& names);
// The outputs of a run in a job folder.
SolverOutputs solver_outputs(const FileNames& names, const std::string& folder);

// The files whose joint existence marks the end of a run, in the order they
// are waited for: all five after a full run (the best candidate's); after a
// candidate's lean run (kestrin --lean) the three it writes, which are all
// that the coordinator reads: triaxial table, control file, first monitor file.
using WatchedFiles = std::vector<std::string>;
WatchedFiles watched_files(const SolverOutputs& outputs, bool lean_run);

// "<dir>/FEM/.jobs/<candidate>/": one folder per candidate, so a folder
// holds exactly the files of its run (and the links to the inputs).
std::string job_folder(const FileNames& names, int candidate);

// Creates the folder if need be and links (or copies) the solver's unchanging
// inputs into it; removes watched files left by an interrupted run. Raises
// KorvoError naming the folder or file when that fails.
void prepare_job_folder(const FileNames& names, const std::string& folder);

// The monitor files "NAME.<node>.TXT" and "NAME.LOAD.DISP.TXT" that are left
// once a run is scored (those of the monitored nodes after the first) hold
// that run's lines: they replace those in FEM/ (runs in candidate order, so
// FEM/ ends with the last run's, as runs in FEM/ leave them) and the job
// folder's copies are removed. Without this they would grow by a whole run
// per candidate. Raises KorvoError.
void hand_over_monitor_files(const FileNames& names, const std::string& folder);

// Hands the files of scored runs over to FEM/, folders given in candidate
// order, each run in a folder of its own: every file goes up from the last
// run that wrote it, as if the runs had written over each other in FEM/ (the
// trial input over FEM/NAME.INP, the reports over their namesakes). The
// post-processing file, which names its results by its own path, gets the
// FEM/ path back. The linked inputs stay. Raises KorvoError.
void hand_over_job_outputs(const FileNames& names, const std::vector<std::string>& folders);

// Empties the job folders but keeps them and their links to the unchanging
// inputs, for the next generation: removing a folder costs the file system
// more than emptying it. Raises KorvoError naming what cannot be removed.
void clear_job_folders(const FileNames& names);

// Removes FEM/.jobs/ and everything in it (nothing else).
void remove_job_folders(const FileNames& names);

} // namespace korvo
