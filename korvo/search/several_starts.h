// Several independent searches of one identification (--starts K).
//
// The answer of one genetic search moves with its seed; K searches with
// different seeds, each polished, show whether they end at the same fit and
// give the best of them. Each start works in a copy of the working folder,
// DIR/starts/<k>/ (the measured files, the solver inputs of FEM/, the GA file
// with its number of generations set to the start's share), where a child
// `korvo --batch` runs the search and the polish exactly as a single
// identification would, its output in DIR/starts/<k>/korvo.log. Starts run
// side by side as far as --jobs allows (each with its share of the jobs;
// see starts_side_by_side). While the last starts run on fewer cores than
// there are, the best start so far is polished in rehearsal on the others
// (several_starts.cpp).
// The seed of start k is the --seed value (1 without one) plus 1000 (k - 1).
//
// Afterwards every start's objective and free parameters are printed, the
// best start's record is appended to DIR/GA/NAME.best.txt (so --best, The
// Best, --collect and the identifiability analysis see it), and the
// identifiability analysis reports, beside the local standard errors, the
// spread of the starts that ended within a tolerance of the best objective.
#pragma once

#include "identifiability_run.h"
#include "series_batch.h"

#include <string>
#include <vector>

namespace korvo {

constexpr int max_starts = 20;

// The generations a start is given, so that the K starts with their
// polishes cost about the solver runs of one search of GenMax generations:
// (0.7 PopSize GenMax / K - 0.85 polish cap) / (0.8 PopSize), at least 2
// (the shares are measured; see the source).
int generations_per_start(int generations, int starts, int population, int free_parameters);

// How many starts run side by side on a number of cores: all of them when
// they are no more than the cores; with more starts than cores, rounds of
// one start per core, except when one more round would be short (fewer
// starts than twice the cores and not a whole number of rounds: six starts
// on four or five cores), where all run at once and share the cores. Six
// starts on five cores took 13 % less time so than in a round of five and
// a round of one (bench/scaling.sh); on two cores, three rounds of two
// were as fast as or faster than six at once.
int starts_side_by_side(int starts, int cores);

// Without --starts an identification is one search, which --continue, a stop
// request and the cluster scripts can resume. Several starts are asked for:
// on the drained example 3 starts of 3 generations, polished, cost 354 to 430
// solver runs against 413 for one search of 30 generations and agree far
// closer across seeds, but on a real dense sand (TMD12) three short searches
// found worse fits than one long one.

// Runs the starts and the analysis after them; returns the exit code.
// With a plot path the best candidate's curves are drawn (one picture per
// test of a series, as there).
int run_several_starts(const SeriesBatchOptions& options, PlotWriter plot_writer);

// The starts that a several-start identification left in the working folder
// of ga_path (DIR/starts/<k>/GA/NAME.best.txt), in their order; those
// without a scored best record are left out. None when it ran one search.
std::vector<StartResult> finished_starts(const std::string& ga_path);

// The GA file's text with its number of engine runs (line 4N + 13, N the
// variables) replaced.
std::string with_generations(const std::string& ga_text, int generations);

} // namespace korvo
