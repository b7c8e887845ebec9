// Several independent searches of one identification (--starts K).
//
// The answer of one genetic search moves with its seed; K searches with
// different seeds, each polished, show whether they end at the same fit and
// give the best of them. Each start works in a copy of the working folder,
// DIR/starts/<k>/ (the measured files, the solver inputs of FEM/, the GA file
// with its number of generations set to the start's share), where a child
// `korvo --batch` runs the search and the polish exactly as a single
// identification would, its output in DIR/starts/<k>/korvo.log. Starts run
// side by side as far as --jobs allows (each with its share of the jobs).
// The seed of start k is the --seed value (1 without one) plus 1000 (k - 1).
//
// Afterwards every start's objective and free parameters are printed, the
// best start's record is appended to DIR/GA/NAME.best.txt (so --best, The
// Best, --collect and the identifiability analysis see it), and the
// identifiability analysis reports, beside the local standard errors, the
// spread of the starts that ended within a tolerance of the best objective.
#pragma once

#include "series_batch.h"

#include <string>

namespace korvo {

constexpr int max_starts = 20;

// The share of the GA file's generations a start is given: the whole
// identification costs about what one search of GenMax generations costs.
// (GenMax - polish_generations K) / K, at least 2 generations.
int generations_per_start(int generations, int starts, int population, int free_parameters);

// Runs the starts and the analysis after them; returns the exit code.
// argv0: this program (the children are the same program).
int run_several_starts(const SeriesBatchOptions& options, const char* argv0);

// The GA file's text with its number of engine runs (line 4N + 13, N the
// variables) replaced.
std::string with_generations(const std::string& ga_text, int generations);

} // namespace korvo
