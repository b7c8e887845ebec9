// Gauss-point routine of the viscoplastic procedure (initial-strain method,
// fluidity 1): the stress of the step's strain increment less the
// viscoplastic strain accumulated so far, its yield value, the flow
// direction, and the stable pseudo-time step.
#pragma once

#include "material/tensor4.h"
#include "model/model_store.h"

namespace kestrin {

struct vp_point_result {
    vec4 dsig_out;    // De (deps - eps_vp)
    vec4 flow_vector; // plastic-potential gradient; zero for F < 0
    double F;         // yield value at sig0 + dsig_out
    double modulus;   // the skeleton's E of dsig_out
};

// deps: the strain increment of the step; sig0: committed stress; eps_vp:
// the point's viscoplastic strain of the step; kappa: hardening parameter.
//
// With a pore-fluid term (Kw != 0) sig0 is total and eps_v0 is the point's
// committed volumetric strain (since the start of the run): the skeleton's
// stress sig0 - Kw eps_v0 m + De' (deps - eps_vp) (De' with Kw = 0) gives F
// and the flow direction, and the returned increment is De' (deps - eps_vp)
// + Kw deps_v m: the fluid follows the total strain and is never relaxed.
// At such a point Dt is also held to 1 / (a^T De' b), the step that takes a
// volume-locked point exactly back to its surface. With Kw = 0, eps_v0 is
// not read.
// At a point with F >= 0 lowers model.Dt to the smaller of the explicit
// stability limit 4(1 + nu)(1 - 2 nu) / ((1 - 2 nu + sin^2 phi) E) and, with
// VpStepOpt = 0, 1 / (A + d0). A non-positive A + d0 (softening as stiff as
// the elastic response) gives no usable step and only the stability limit
// applies, so Dt never turns negative. A negative A + d0 at a point with
// F >= 0 leaves its consistency condition without a root (the flow would
// raise F): it is recorded (record_lost_root) and the flow direction is NaN,
// so the stage ends without a solution instead of relaxing away from the
// surface.
//
// With a stiffness law (material/stiffness_law.h) De is the law's secant of
// the elastic strain deps - eps_vp from the committed effective stress, whose
// E is start_modulus when that is above 0 (the point's E at the start of the
// step, the same for every pseudo-time step of it); the flow and the time
// step take the same secant. A linear_modulus above 0 forms the stress, the
// flow and the time step with that E instead (a step linear in the strain,
// whose caller checks the law's secant against it).
vp_point_result vp_stress_update(const vec4& deps, const vec4& sig0, const vec4& eps_vp, double kappa,
                                 const material_record& mat, double eps_v0 = 0.0, double start_modulus = 0.0,
                                 double linear_modulus = 0.0);

} // namespace kestrin
