// Names of every file the coordinator reads, writes or watches, derived by
// fixed suffixes from the three files the user opens. The engine and the
// solver derive theirs the same way from the base names they are given.
#pragma once

#include "korvo_state.h"

#include <string>

namespace korvo {

// Folder part of a path including its last '/' ("" when there is none).
std::string directory_of(const std::string& path);
// The part after the last '/'.
std::string bare_name(const std::string& path);
// The path without its last n characters (an extension), whatever they are.
std::string drop_last(const std::string& path, std::size_t n);

// Experimental file "<dir>/<name>.exp.txt".
void derive_experimental_names(FileNames& names, const std::string& path);
// Solver input "<dir>/FEM/<name>.INP"; FEMMonName needs the monitored node
// and is set by derive_monitor_name.
void derive_solver_names(FileNames& names, const std::string& path);
void derive_monitor_name(FileNames& names, long long node);
// GA parameter file "<dir>/GA/<name>.GA".
void derive_engine_names(FileNames& names, const std::string& path);

} // namespace korvo
