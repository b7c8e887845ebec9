// Scratch folders for solver runs that go on side by side.
//
// The solver names its files after its base name and writes some into its
// working folder (the bitmap check, the error report), so two runs in FEM/
// at once would write over each other. Each concurrent run gets its own
// folder FEM/.jobs/<slot>/ holding links to the unchanging inputs (mesh,
// bitmap, second-stage loads and displacements) and the candidate's trial
// input. Once a run is scored, whatever it left is moved up into FEM/ in
// candidate order, so FEM/ ends as a one-at-a-time loop leaves it.
#pragma once

#include "korvo_state.h"

#include <array>
#include <string>

namespace korvo {

// The five files whose joint existence marks the end of a solver run, in the
// order they are waited for: nodal results, triaxial table, control file,
// first monitor file, load-displacement file.
using WatchedFiles = std::array<std::string, 5>;

// The watched files of a run in FEM/ itself.
WatchedFiles watched_files(const FileNames& names);
// The watched files of a run in a job folder.
WatchedFiles watched_files(const FileNames& names, const std::string& folder);

// "<dir>/FEM/.jobs/<slot>/"
std::string job_folder(const FileNames& names, int slot);

// Creates the folder if need be and links (or copies) the solver's unchanging
// inputs into it; removes watched files left by an interrupted run. Raises
// KorvoError naming the folder or file when that fails.
void prepare_job_folder(const FileNames& names, const std::string& folder);

// Moves what a scored run left in its folder into FEM/: the trial input over
// FEM/NAME.INP, the files the solver recreates on every run over their
// namesakes, and the lines of the monitor files (which the solver appends
// to) onto the end of theirs; the post-processing file, which names results
// by its own path, gets the FEM/ path back. The linked inputs stay. Raises
// KorvoError.
void collect_job_outputs(const FileNames& names, const std::string& folder);

// Removes FEM/.jobs/ and everything in it (nothing else).
void remove_job_folders(const FileNames& names);

} // namespace korvo
