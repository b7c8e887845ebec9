// The pairs of an oedometer test: the axial strain against sigma1, on the
// branches of loading, unloading and reloading.
//
// The rows of a measured oedometer test and of its simulation (stress
// controlled along the loads file's path) go up and down in sigma1; a
// branch is a run of rows in one direction, numbered from 0 at the start
// and counted up at every turn (rows of equal sigma1 continue the branch
// they are on). Every measured row of sigma1 at or above the simulation's
// start is paired with the simulated step of its branch whose sigma1 spans
// the measured one: the simulated strain is interpolated linearly in sigma1
// within that step. A measured row below the start (the simulated specimen
// starts at a small isotropic stress) is not scored, and the measured
// strains count from the start: the simulated specimen has no strain there,
// the measured one the strain of its first loading up to that stress
// (interpolated in sigma1), which is taken off every measured row.
#pragma once

#include "korvo_state.h"

namespace korvo {

// sigma1 of a measured row: (s1+s3)/2 + (s1-s3)/2, sigma3 being 0 in the file.
double measured_axial_stress(const KorvoState& state, int row);

// The simulated axial strain [%] at the sigma1 of measured row
// `experimental`, interpolated within the simulated step that ends at row
// `simulated` (and starts at the row before it).
double oedometer_simulated_strain(const KorvoState& state, int experimental, int simulated);

// The measured axial strain [%] of row j as the simulation counts it: less
// the measured strain at the simulation's start on the first loading.
double oedometer_measured_strain(const KorvoState& state, int j);

// The simulated row ending the step of measured row j's branch that spans
// its sigma1; 0 when none does (the simulation did not reach it), -1 when
// row j lies below the simulation's start and is not scored.
int oedometer_partner(const KorvoState& state, int j);

} // namespace korvo
