/*
 * Turns void ratio and starting pressure into peak friction and a dilatancy factor, overwriting
 * both in the record.
 */
#include "material/state_law.h"

#include <cmath>

namespace kestrin {

// With emax 0.9, emin 0.5, e0 0.6, Q 10, R 1 and p0 100: 0.75 * 5.395 - 1 = 3.05.
double relative_dilatancy_index(const material_record& mat, double p0) {
    const double density_index = (mat[mat_emax] - mat[mat_e0]) / (mat[mat_emax] - mat[mat_emin]);
    const double index = density_index * (mat[mat_Q] - std::log(p0)) - mat[mat_R];
    return std::fmin(index, max_relative_dilatancy_index);
}

void apply_state_law(material_record& mat, double p0) {
    const double index = relative_dilatancy_index(mat, p0);
    const double phi_peak = mat[mat_phir] + mat[mat_aphi] * std::fmax(index, 0.0);
    const double psi_peak = mat[mat_apsi] * index;
    mat[mat_phip] = phi_peak;
    mat[mat_psif] = phi_peak != 0.0 ? psi_peak / phi_peak : 0.0;
}

} // namespace kestrin
