// Peak friction and peak dilatancy that follow the state of the sand at the
// start of shearing, through Bolton's relative dilatancy index
//
//   I_D = (e_max - e0) / (e_max - e_min),   I_R = I_D (Q - ln p0') - R,
//
// with e0 the void ratio at the start of shearing and p0' the mean effective
// stress then (the consolidation stress, in kPa). Bolton's correlations are
// phi_max - phi_cv = 3 I_R and (-deps_v/deps_1)_max = 0.3 I_R in triaxial
// compression; here both slopes are material constants:
//
//   phi_p = phi_r + a_phi max(I_R, 0),   psi_p = a_psi I_R,
//
// and I_R is at most 4 (Bolton's limit, where grains crush). A sand looser
// than critical (I_R < 0) keeps its residual friction as peak and contracts:
// psi_p turns negative, the way a state parameter above the critical line
// makes a loose sand contract. psi_p replaces the dilatancy factor (psif =
// psi_p / phi_p), so the dilatancy keeps its course with the mobilised
// friction; the residual values and the hardening strains are the
// material's own.
//
// Bolton's index, and not a state parameter e - e_c(p'), because it needs
// only the index void ratios of the sand (measured by standard tests and
// published for the database's sands) besides the specimen's e0, where a
// critical-state line needs its own tests at several pressures; and it is
// the law that carried the joint fits of one sand at several pressures.
#pragma once

#include "model/model_store.h"

namespace kestrin {

// Bolton's upper limit of the index.
constexpr double max_relative_dilatancy_index = 4.0;

// A material with a void ratio at the start of shearing follows the law;
// without one it keeps its peak friction and dilatancy factor.
inline bool has_state_law(const material_record& mat) {
    return mat[mat_e0] != 0.0;
}

// I_R of the material's e0 at the mean effective stress p0 (compression
// positive, kPa, above 0).
double relative_dilatancy_index(const material_record& mat, double p0);

// Writes the peak friction angle and the dilatancy factor of the state at
// the mean effective stress p0 (compression positive, above 0) into mat.
void apply_state_law(material_record& mat, double p0);

} // namespace kestrin
