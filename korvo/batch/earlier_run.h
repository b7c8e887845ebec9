// An identification that has begun in a working folder: a fresh run never
// writes over it (it is refused, or with --fresh its files are first moved
// to a dated archive folder), and a run that is stopped says how to go on.
#pragma once

#include <string>
#include <vector>

namespace korvo {

// A fresh identification never writes over one that has begun (the engine's
// files beside ga_path exist): without `fresh` it is refused with a message
// naming --continue and --fresh; with it the earlier run's files (the
// engine's, its log and exit record, each measured test's best-fit and
// identifiability files) are moved to GA/NAME.archive-YYYYMMDD-HHMMSS/
// first. False after the message.
bool ready_for_fresh_run(const std::string& ga_path, const std::vector<std::string>& exps, bool fresh);

// Says why the run stopped and how to go on (--continue, or --best again);
// returns 128 + signal_number.
// step: the step after the search that the stop came in ("polish",
// "identifiability analysis"), or nullptr during the search or the best run.
int report_interruption(int signal_number, const std::string& ga_path, bool best_run,
                        const char* step = nullptr);

} // namespace korvo
