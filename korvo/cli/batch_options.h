// The option table of the batch mode, korvo --batch: the identification
// without a window.
#pragma once

#include "batch_arguments.h"
#include "option_table.h"

#include <string>
#include <vector>

namespace korvo::cli {

// Declares every option of the batch mode into `table`, read into `a`.
void declare_batch_options(OptionTable& table, BatchArguments& a);

// What this program can draw: the window's chart and report writers.
struct Drawing {
    bool plot = false, report = false;
};

// Reads the words after "korvo" without "--batch". After Outcome::help
// `text` is the help, after Outcome::refused the message. The rules between
// options (--exp, --fem and --ga given; --continue, --best and --fresh
// exclusive, ...) are checked too; --plot and --report need their file
// kinds and the writers in `drawing`.
Outcome read_batch_arguments(const std::vector<std::string>& words, BatchArguments& a, Drawing drawing,
                             std::string& text);

// The batch mode's usage lines, for the overview of the modes.
const char* batch_synopsis();

} // namespace korvo::cli
