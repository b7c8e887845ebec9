// The steps of one identification after its genetic search, as the batch
// mode and the workbench both run them: the polish of the search's best,
// then the identifiability analysis around the identification's answer
// (the last record of the best file). Each step's end is recorded in
// GA/NAME.ended (ended_steps.h), so that --continue takes up the first
// unfinished one. Several starts (several_starts.h) bring their own polish
// and analysis. Progress and results are printed on standard output, as
// the batch mode prints them.
#pragma once

#include "series_batch.h"

#include <array>

namespace korvo {

// After one search whose best scored search_objective with search_values:
// the polish (unless options.polish is false), the printed answer and its
// values at their bounds, and the record that the search and its polish
// have ended. 0, 1 after a message, or 128 + the signal of a stop request.
int polish_step(const SeriesBatchOptions& options, double search_objective, const double* search_values);

// The identifiability analysis around the best file's last record, recorded
// as ended once its table is written. 0, 1, or 128 + the signal of a stop.
int identifiability_step(const SeriesBatchOptions& options);

// --continue where the search and its polish have ended: the analysis if it
// had not ended, else nothing, and no file changes.
int continue_after_search(const SeriesBatchOptions& options, int generations);

// The identifiability table that identifiability_step writes, beside the
// first measured test.
std::string identifiability_table_path(const SeriesBatchOptions& options);

} // namespace korvo
