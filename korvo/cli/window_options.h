// The option table of the workbench (korvo with no mode word, or --window)
// and what it reads: the hand-over to the window (window/run_window.h).
#pragma once

#include "option_table.h"

#include <string>
#include <utility>
#include <vector>

namespace korvo {

struct WindowOptions {
    std::string exp, fem, ga, screenshot;
    std::string folder; // --open DIR: a folder made by --new-test, its first measured test
    bool start = false;
    bool classic = false;
    bool quit_when_done = false;
    bool screenshot_when_done = false;
    bool identifiability = false;
    double screenshot_after_s = 0.0;
    long long seed = -1;
    int jobs = 0;
    bool serve = true;                                        // --no-serve: a solver process per candidate
    std::vector<std::pair<std::string, std::string>> further; // --add EXP FEM
    // Single-dash words for the window's toolkit (-platform offscreen, ...).
    std::vector<std::string> toolkit;
};

} // namespace korvo

namespace korvo::cli {

void declare_window_options(OptionTable& table, WindowOptions& w);

// Reads the words after "korvo" (without "--window"); as read_batch_arguments.
// An unknown option may be a slip of one of `mode_words`, and is said to be.
Outcome read_window_options(const std::vector<std::string>& words, WindowOptions& w, std::string& text,
                            const std::vector<std::string>& mode_words = {});

// The workbench's usage lines, for the overview of the modes.
const char* window_synopsis();

} // namespace korvo::cli
