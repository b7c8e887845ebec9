// What a series' joint fit costs each test: the RMS of the deviator (and of
// the volumetric strain where it is scored; of an oedometer test the axial
// strain) of each test under the one
// parameter set, beside what the same test reaches with a set of its own
// (the best record of its own GA file, GA/<test>.best.txt, as its own
// "Identify with" command leaves it), and how much of the joint misfit comes
// from sharing one set: the part no single parameter set can carry, the
// scatter of the specimens (or a dependence on the state that the laws do
// not follow), against the part each test leaves even alone.
#pragma once

#include "series_batch.h"

#include <string>
#include <vector>

namespace korvo {

// One test's figures, each RMS in % of the largest measured magnitude; NaN
// where a figure is not compared or a test has no fit of its own.
struct JointTestFit {
    std::string label;
    double deviator_joint = 0.0, volumetric_joint = 0.0;
    double deviator_alone = 0.0, volumetric_alone = 0.0;
    bool alone = false; // a fit of its own was found and run
    // An oedometer test: its axial strain's RMS stands in the deviator's place.
    bool oedometer = false;
};

// The RMS of the deviator and of eps_v of the state's last run in % of the
// largest measured; of an oedometer test the RMS of its axial strain in % of
// the largest measured strain as it is scored, counted from the simulation's
// start (in the deviator's place: the quantity it is scored on) and no eps_v. NaN where a figure is not compared.
void percent_figures(const KorvoState& state, double& deviator, double& volumetric);

// Sum over the tests of (RMS q)^2 + (RMS eps_v)^2, NaN terms left out.
double misfit_sum(const std::vector<JointTestFit>& fits, bool alone);

// The summary's text from the figures: the table and what share of the joint
// misfit one parameter set cannot carry.
std::string joint_summary_text(const std::vector<JointTestFit>& fits);

// Runs the series' best record for every test, and each test's own best
// record where its GA file has one, and prints joint_summary_text. A file
// that cannot be read is named on standard error; the summary is then left
// out (the identification's result stands).
void print_joint_summary(const SeriesBatchOptions& options);

} // namespace korvo
