// The solver's main input used as a template. Only line positions matter
// here (one material set):
//   lines 1..5   kept as text (line 1 is the file tag, shown as the version)
//   line 6       the material line: set number and 18 reals, rewritten for
//                every candidate
//   lines 7..21  kept as text
//   line 12      iteration control: real real real int real int real; the
//                sixth value is the solver's iteration limit
//   line 17      count of monitored nodes, then the monitored nodes (the
//                first is the triaxial table's node)
#pragma once

#include "korvo_state.h"

#include <string>
#include <vector>

namespace korvo {

struct TemplateRead {
    long long monitor_count = 0;
    long long monitor_node = 0;
    // Every monitored node, in the template's order (at most the solver's
    // ten; the first is monitor_node).
    std::vector<int> monitor_nodes;
};

// Fills FEMPassiveData, FEMActiveData, FEMOptionalData (the values after the
// 18 on the material line, which every trial input keeps: 6 decimals), ITRmax,
// MonitorNode and MonitorNodes.
// Raises KorvoError naming the file and line when line 6, 12 or 17 does not
// hold numbers.
TemplateRead read_solver_template(KorvoState& state, const std::string& path);

// The trial input's text: lines 1..5, the material line (set number "%3.0f",
// then each parameter "%12.3f", then the optional values "%12.6f"), lines
// 7..21, each ended by LF.
std::string trial_input_text(const KorvoState& state);

// The optional values after the 18 that a trial input carries: the
// template's, with the candidate's own (FEMActiveData past the 18, as many as
// FEMActiveCount says) in their place. The void ratio e0 is the specimen's:
// a template that gives one (above 0) keeps it; otherwise a candidate's e0
// above 0 stands for the void ratio the measured file records
// (MeasuredVoidRatio; 0, the state law off, when it records none).
std::vector<double> trial_optional_values(const KorvoState& state);

// Writes the trial input over `path` through a temporary file renamed into
// place, so an interrupted write never leaves a truncated input. Before the
// first write of an identification the caller keeps the template (see
// keep_original). Raises KorvoError when the file cannot be written.
void SaveINP(const KorvoState& state, const std::string& path);

// Copies `path` to `path`.orig unless that file exists, so the user's own
// material values survive the trial inputs written over the template.
void keep_original(const std::string& path);

} // namespace korvo
