// korvo's modes: the word that selects each (the first of them anywhere on
// the command line), what it does in one line, and its command. Without a
// mode word the workbench opens. --help without a mode word lists the
// modes; --version prints the release and the commit.
#pragma once

#include "window_options.h"

#include <string>

namespace korvo::cli {

// The window's entry, installed by main when korvo is built with the window:
// `toolkit_argv` is the program name and the toolkit's own words.
using WindowRunner = int (*)(const WindowOptions& options, int toolkit_argc, char** toolkit_argv);

// Runs the command line; returns the exit code.
int run_command_line(int argc, char** argv, WindowRunner window);

// The overview that korvo --help prints.
std::string modes_overview();
// "korvo 1.0.0, commit 1bcaafe" (or ", unknown commit").
std::string version_line();

} // namespace korvo::cli
