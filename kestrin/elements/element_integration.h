// Element-level operations shared by every kind: the integrals over the
// Gauss points (stiffness, internal forces), the Gauss-point stress and
// viscoplastic updates, and the gather / scatter between element and global
// degrees of freedom. B matrices are row-major 4 x 2n (row stride 2n).
//
// Every integral is a sum of (integrand) x w_g x det J_g x r_g: quantities
// per radian of circumference, no factor 2 pi.
#pragma once

#include "material/tensor4.h"

namespace kestrin {

// Largest element matrix: 9 nodes x 2 unknowns.
constexpr int max_element_dofs = 18;

// Rule for the yield flag of a Gauss point.
enum class yield_flag_rule {
    beyond_tolerance, // plastic when F > -CritLimit (strict)
    non_negative,     // plastic when F >= 0 (four-node quadrilateral)
};

// Material matrix of point g for the element stiffness: elasto-plastic only
// with DEPuse = 1 at a yielded point, at the current stress (committed stress
// plus the step's increment so far; effective with a pore-fluid term).
mat4 stiffness_material_matrix(int e, int g);

// Ke (2n x 2n, row stride 2n) += factor * B^T D B.
void add_btdb(int n, const double* B, const mat4& D, double factor, double* Ke);

// Adds Ke into Km through the element's node numbers.
void assemble_element_matrix(int e, int n, const double* Ke);

// Element displacement vector from the global du (2n values).
void gather_du(int e, int n, double* u);

// B u at one point.
vec4 strain_from_b(int n, const double* B, const double* u);

// Stress update of point g by the strain increment deps computed from the
// current du, in Newton-Raphson mode (vp = 0: increments accumulate over the
// iterations of the step) or viscoplastic mode (vp != 0: each pass solves
// the whole step, so increments replace). Sets yield value, yield flag,
// pore pressure and position (r_g, z_g).
void update_gauss_point(int e, int g, const vec4& deps, int vp, yield_flag_rule rule, double r_g, double z_g);

// The pseudo-time step that would take point g to its yield surface as its
// last pseudo-time step of the increment measured its response: that step
// relaxed it by the multiplier m_prev (negative where it took back an
// overshoot), and F went from F_prev to F, so F falls with the stiffness
// S = (F_prev - F) / m_prev, the hardening and the boundary's response
// included; the step is 1 / S. 0 when there is no such measure (the point did
// not flow at its last pseudo-time step, or S is not positive).
double secant_relaxation_step(int e, int g);

// The plastic multiplier that point g has taken in the current step (the
// growth of its hardening parameter since the step began).
double step_multiplier(int e, int g);

// Viscoplastic strain and relaxation stress of point g over the pseudo-time
// step Dt (De: elastic matrix of the element's material): the multiplier
// Dt F at a point beyond its surface (F > 0); at a point that the step's own
// flow carried inside it (F < 0 with a positive step multiplier), Dt F takes
// back that overshoot, at most the step's multiplier. Keeps the yield value
// and the multiplier for secant_relaxation_step.
void visco_update_point(int e, int g, const mat4& De);
// The same for a point whose stiffness follows its mean effective stress
// (material/stiffness_law.h): the stage's stiffness matrix holds the point's
// E where the matrix was formed times model.matrix_modulus_scale, E_K, while
// its stress follows the law's secant
// E_s, so the relaxation stress is De_K dvp plus the change of the shortfall
// (De_K - De_s)(deps - eps_vp) since the last pseudo-time step; a change
// beyond CritLimit flags the point unbalanced (the step iterates on).
// While model.law_linear_step holds, the point's stress was formed with its
// linear E (gp_linear_modulus, the step's secant as predicted), which takes
// the place of E_s: the step is linear in the strain, and the shortfall's
// share 1 - E_s / E_K stays as it is over the step.
void visco_update_law_point(int e, int g);

// While model.law_linear_step holds: the law's secant E_s of every law
// point's elastic strain in the step (read back from its skeleton's stress
// change, dp' / K of its linear E), kept as its step secant; returns how many
// points the secant would move by more than the yield tolerance CritLimit,
// (E_s / E_lin - 1) dsig, and by more than the share ErrTol of their
// stress change (the iterations' own tolerance on the step's increment).
int check_law_secants();

// At the end of a step formed linear in the strain (model.law_linear_step):
// every law point's skeleton stress change becomes the law's (the pore
// fluid's part stays), De(E_s) (deps - eps_vp)
// = (E_s / E_lin) De_lin (deps - eps_vp), within the tolerances of
// check_law_secants of the one that balanced the step.
void commit_law_secants();

// Every law point takes the law's secant of its last check as its linear E
// (gp_linear_modulus) for a step begun again; returns the factor on the
// formed matrix that stands for them, the middle of the range of E_s / E_K
// over the law's points (E_K as formed), 0 without such a point.
double take_law_secants();

// At the start of a viscoplastic step: every point whose stiffness follows
// the stress takes its E at the committed effective stress, for the step's
// stress updates; true when one of them differs from its E in the stiffness
// matrix by more than reform_share of that, so the matrix is formed again.
// With scalable (a matrix whose every entry follows the law: no pore fluid,
// no element of constant E) the matrix times one factor stands for the
// points' E instead (model.matrix_modulus_scale, the middle of the range of
// E / E_K): a specimen whose stiffness grows alike everywhere keeps its
// matrix, and it is formed again only when a point's E differs from E_K times
// the factor by more than reform_share of that. The factor is 1 otherwise,
// and 1 when the function returns true.
bool begin_law_step(double reform_share, bool scalable);

// Stress whose work equivalent the internal forces carry at point g: the
// relaxation stress in viscoplastic mode, else the current stress.
vec4 internal_force_stress(int e, int g, int vp);

// f (2n) += factor * B^T s.
void add_bt_s(int n, const double* B, const vec4& s, double factor, double* f);

// Adds the element force vector into f_int through add_internal_force.
void scatter_internal_forces(int e, int n, const double* f);

} // namespace kestrin
