// Hardening and softening of cohesion, friction and dilatancy with the
// hardening parameter kappa (the accumulated plastic multiplier). Each law is
// piecewise linear in h = |kappa|: initial -> peak up to threshold 1, peak
// plateau up to threshold 2, peak -> residual up to threshold 3, residual
// beyond. The thresholds are tested in that order, so a threshold of 0 skips
// its branch without a division. Angles are in degrees.
#pragma once

#include "model/model_store.h"

namespace kestrin {

double cohesion(double kappa, const material_record& mat);
double friction_angle(double kappa, const material_record& mat);
// psif times the friction law up to kf2, then linear to psir at kf3, psir beyond.
double dilatancy_angle(double kappa, const material_record& mat);

// Slopes with respect to h (no sign factor for negative kappa).
double dc_dkappa(double kappa, const material_record& mat);
// Radians per unit kappa.
double dphi_dkappa(double kappa, const material_record& mat);

} // namespace kestrin
