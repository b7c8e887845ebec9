// The simulated specimen against the material's own response: an
// independent stress-point integration of the model (reference_point.h),
// itself checked against closed forms, and a table of triaxial tests
// (drained and undrained, hardening and softening, cell pressures 50 to
// 400) run on specimens of several element kinds with several procedures.
#include "reference_cap_point.h"
#include "reference_point.h"
#include "triaxial_run.h"

#include <algorithm>
#include <cstdio>

namespace {

using namespace triaxial;

// --- the reference against closed forms --------------------------------

reference::model perfectly_plastic(double phi, double c, double psi, double Kw) {
    reference::model m{};
    m.E = 40000.0;
    m.nu = 0.3;
    m.Kw = Kw;
    m.phi_deg = {1.0, 2.0, 3.0, phi, phi, phi};
    m.c = {1.0, 2.0, 3.0, c, c, c};
    m.psi_factor = psi / phi;
    m.psi_residual_deg = psi;
    return m;
}

struct closed_form_case {
    const char* name;
    double phi, c, psi, Kw, cell, strain;
    double q, u; // expected at the end; u as the fluid's pressure (compression positive)
};

// Drained: q_f = 2 (c cos(phi) + s3 sin(phi)) / (1 - sin(phi)). Undrained with
// psi = 0: p' stays put while the point flows, the skeleton's elastic share
// of the mean stress K'/(K' + Kw) sets it before (hand-derived figures for
// E 40 MPa, nu 0.3, p0' 100: Kw 5e6 gives q 120.32, u 39.84; Kw 1e5 gives
// 133.33, 33.33); with psi 10 degrees the dilation draws p' up to 314.14 /
// -57.07 (Kw 5e6) and 301.02 / -50.51 (Kw 1e5) at 2 % axial strain.
const closed_form_case closed_forms[] = {
    {"DrainedFrictional", 30.0, 0.0, 0.0, 0.0, 100.0, 0.02, 200.0, 0.0},
    {"DrainedCohesive", 25.0, 20.0, 5.0, 0.0, 200.0, 0.02, failure_deviator(200.0, 20.0, 25.0), 0.0},
    {"DrainedHighCellPressure", 35.0, 5.0, 10.0, 0.0, 400.0, 0.03, failure_deviator(400.0, 5.0, 35.0), 0.0},
    {"UndrainedStiffFluid", 30.0, 0.0, 0.0, 5.0e6, 100.0, 0.02, 120.32, 39.84},
    {"UndrainedSoftFluid", 30.0, 0.0, 0.0, 1.0e5, 100.0, 0.02, 133.33, 33.33},
    {"UndrainedDilatingStiffFluid", 30.0, 0.0, 10.0, 5.0e6, 100.0, 0.02, 314.14, -57.07},
    {"UndrainedDilatingSoftFluid", 30.0, 0.0, 10.0, 1.0e5, 100.0, 0.02, 301.02, -50.51},
};

class ReferencePoint : public ::testing::TestWithParam<closed_form_case> {};

TEST_P(ReferencePoint, ReproducesTheClosedForm) {
    const closed_form_case& c = GetParam();
    const auto r =
        reference::triaxial(perfectly_plastic(c.phi, c.c, c.psi, c.Kw), c.cell, c.strain, 200000, 200000);
    EXPECT_NEAR(r.back().q, c.q, 0.01);
    EXPECT_NEAR(-r.back().u, c.u, 0.01);
}

INSTANTIATE_TEST_SUITE_P(ClosedForms, ReferencePoint, ::testing::ValuesIn(closed_forms),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the specimen against the reference -------------------------------

// The one four-node element: corners 0 (0,0), 1 (0,H), 2 (R,H), 3 (R,0).
mesh_layout one_q4() {
    return {"Q4x1",
            4,
            4,
            "4\n0 0\n0 0.076\n0.019 0.076\n0.019 0\n1\n4 0 1 2 3\n3\n0 0.0 0.0\n1 0.0 20.0\n3 20.0 0.0\n",
            {1, 2},
            2,
            {{2, 0.5}, {3, 0.5}}};
}

// Outline nodes of a mesh in order around the specimen (axis, top, lateral
// face, base), for its volume as a solid of revolution.
std::vector<int> outline_of(const std::string& kind) {
    if (kind == "Q4x1") return {0, 1, 2, 3};
    if (kind == "Q4") return {0, 1, 2, 5, 8, 7, 6, 3};
    if (kind == "T3") return {0, 1, 2, 3};
    return {0, 1, 2, 3, 4, 5, 6, 7}; // Q8, Q9, T6
}

// Volume per radian of the solid of revolution of a polygon (r, z), the
// integral of r over its area by the divergence theorem, and its change to
// first order in the outline's displacements (ur, uz): the volumetric strain
// of a small-strain analysis, which the specimen's mean strain trace equals.
double revolved_volume(const std::vector<double>& r, const std::vector<double>& z) {
    double v = 0.0;
    const size_t n = r.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        v += (r[i] + r[j]) * (r[i] * z[j] - r[j] * z[i]);
    }
    return v / 6.0;
}
double revolved_volume_change(const std::vector<double>& r, const std::vector<double>& z,
                              const std::vector<double>& ur, const std::vector<double>& uz) {
    double dv = 0.0;
    const size_t n = r.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        dv += (ur[i] + ur[j]) * (r[i] * z[j] - r[j] * z[i]) +
              (r[i] + r[j]) * (ur[i] * z[j] + r[i] * uz[j] - ur[j] * z[i] - r[j] * uz[i]);
    }
    return dv / 6.0;
}

// Total displacements (ur, uz) of every node, from an increment report.
void node_displacements(const fs::path& report, std::vector<double>& ur, std::vector<double>& uz) {
    std::ifstream f(report);
    int nodes = 0;
    double skip;
    f >> nodes >> skip;
    ur.assign(nodes, 0.0);
    uz.assign(nodes, 0.0);
    for (int n = 0; n < nodes; ++n) {
        double v[9];
        for (double& x : v) f >> x;
        ur[n] = v[3];
        uz[n] = v[4];
    }
    EXPECT_TRUE(static_cast<bool>(f)) << report;
}

// Node coordinates of a mesh text (its node block).
void node_coordinates(const std::string& text, std::vector<double>& r, std::vector<double>& z) {
    std::istringstream in(text);
    int n = 0;
    in >> n;
    r.resize(n);
    z.resize(n);
    for (int i = 0; i < n; ++i) in >> r[i] >> z[i];
}

struct material_case {
    const char* name;
    material mat;
    double cell;
};

material hardening(double Kw) {
    material m;
    m.E = 40.0;
    m.nu = 0.3;
    m.Kw = Kw;
    m.phi0 = 25.0, m.phip = 35.0, m.phir = 35.0;
    m.kf1 = 0.5, m.kf2 = 1.5, m.kf3 = 6.0;
    m.c0 = 5.0, m.cp = 10.0, m.cr = 10.0;
    m.kc1 = 0.5, m.kc2 = 1.5, m.kc3 = 6.0;
    m.psif = 0.2, m.psir = 7.0;
    return m;
}
material softening(double Kw) {
    material m = hardening(Kw);
    m.phir = 28.0;
    m.c0 = 10.0, m.cp = 20.0, m.cr = 5.0;
    m.psif = 8.0 / 35.0, m.psir = 2.0;
    return m;
}

reference::model reference_of(const material& m) {
    reference::model r{};
    r.E = 1000.0 * m.E;
    r.nu = m.nu;
    r.Kw = m.Kw;
    r.phi_deg = {0.01 * m.kf1, 0.01 * m.kf2, 0.01 * m.kf3, m.phi0, m.phip, m.phir};
    r.c = {0.01 * m.kc1, 0.01 * m.kc2, 0.01 * m.kc3, m.c0, m.cp, m.cr};
    r.phi_deg.no_peak = m.phip == 0.0;
    r.psi_factor = m.psif;
    r.psi_residual_deg = m.psir;
    return r;
}

struct procedure_case {
    const char* name;
    int ViscoFlag, DEPuse, VpStepOpt;
};

struct deviations {
    double q, ev, u, spread; // % of the reference's peak q, largest |ev|, largest |u|; spread of q in %
    double corner; // the monitored corner's eps_a + 2 eps_r against the outline's, % of largest |ev|
};

constexpr double end_strain = 0.10;
constexpr int steps = 100;

deviations run_against_reference(const material_case& mc, const mesh_layout& mesh, const procedure_case& pc,
                                 const std::vector<reference::sample>& ref, int step_count = steps,
                                 double error_tolerance = 1.0e-3, double end = end_strain,
                                 int compared_steps = -1) {
    setup s;
    s.mat = mc.mat;
    s.mesh = &mesh;
    s.ConsStress = -mc.cell;
    s.dLoad = 1.0 / step_count;
    s.top_displacement_per_step = -end * height / step_count;
    s.ViscoFlag = pc.ViscoFlag;
    s.DEPuse = pc.DEPuse;
    s.VpStepOpt = pc.VpStepOpt;
    s.ErrTol = error_tolerance;
    s.ITmax = 300;
    s.CollapseErr = 1.0;
    fs::path dir;
    const run_result r = run(s, dir, "", std::string("_") + mesh.name + "_" + pc.name);
    EXPECT_EQ(r.exit_code, 0) << r.console;
    std::vector<double> r0, z0;
    node_coordinates(mesh.text, r0, z0);
    const std::vector<int> outline = outline_of(mesh.name);
    std::vector<double> ro, zo;
    for (int n : outline) ro.push_back(r0[n]), zo.push_back(z0[n]);
    const double v0 = revolved_volume(ro, zo);

    double peak_q = 0.0, peak_ev = 0.0, peak_u = 0.0;
    for (const auto& x : ref) {
        peak_q = std::max(peak_q, x.q);
        peak_ev = std::max(peak_ev, std::fabs(x.volumetric));
        peak_u = std::max(peak_u, std::fabs(x.u));
    }
    deviations d{0.0, 0.0, 0.0, 0.0, 0.0};
    for (int i = 1; i <= (compared_steps < 0 ? step_count : compared_steps); ++i) {
        const fs::path report = report_path(dir, 1 + i);
        if (!fs::exists(report)) {
            ADD_FAILURE() << "no report of step " << i;
            break;
        }
        const std::vector<point_state> pts = read_points(report);
        std::vector<double> ur, uz;
        node_displacements(report, ur, uz);
        double q = 0.0, u = 0.0, qmin = 1e300, qmax = -1e300;
        for (const point_state& p : pts) {
            const double qp = p.stress[0] - p.stress[1];
            q += qp / pts.size();
            u += p.pore_pressure / pts.size();
            qmin = std::min(qmin, qp);
            qmax = std::max(qmax, qp);
        }
        std::vector<double> uro, uzo;
        for (int n : outline) uro.push_back(ur[n]), uzo.push_back(uz[n]);
        const double ev = revolved_volume_change(ro, zo, uro, uzo) / v0;
        const reference::sample& x = ref[i];
        d.q = std::max(d.q, 100.0 * std::fabs(q - x.q) / peak_q);
        d.ev = std::max(d.ev, 100.0 * std::fabs(ev - x.volumetric) / peak_ev);
        if (peak_u > 0.0) d.u = std::max(d.u, 100.0 * std::fabs(u - x.u) / peak_u);
        d.spread = std::max(d.spread, 100.0 * (qmax - qmin) / peak_q);
        // What the coordinator reads: the monitored top corner's strains.
        const int m = mesh.monitored;
        const double ev_corner = uz[m] / height + 2.0 * ur[m] / radius;
        if (peak_ev > 0.0) d.corner = std::max(d.corner, 100.0 * std::fabs(ev_corner - ev) / peak_ev);
    }
    return d;
}

const material_case material_cases[] = {
    {"DrainedHardening50", hardening(0.0), 50.0},        {"DrainedHardening200", hardening(0.0), 200.0},
    {"DrainedHardening400", hardening(0.0), 400.0},      {"DrainedSoftening100", softening(0.0), 100.0},
    {"DrainedSoftening200", softening(0.0), 200.0},      {"DrainedSoftening400", softening(0.0), 400.0},
    {"UndrainedHardening100", hardening(3.33e6), 100.0}, {"UndrainedSoftening200", softening(3.33e6), 200.0},
};

const procedure_case procedures[] = {
    {"ViscoplasticStep0", 1, 0, 0}, {"ViscoplasticStep1", 1, 0, 1}, {"NewtonRaphsonTangent", 0, 1, 0}};

class SpecimenAgainstReference : public ::testing::TestWithParam<material_case> {};

bool softens(const material& m) {
    return m.phir < m.phip || m.cr < m.cp;
}

// Tolerances (in % as above) of a kind and procedure, or none where the
// specimen is known to part ways: a specimen with free axial displacements
// inside it (the midside and centre nodes of the quadratic kinds) can
// localise once the material softens, and the viscoplastic relaxation
// lets rounding start it. The figures are printed for the record.
struct tolerance {
    bool checked;
    double q, ev, u;
};
tolerance tolerance_of(const std::string& kind, const procedure_case& pc, const material& m) {
    const bool quadratic = kind == "Q8" || kind == "Q9" || kind == "T6";
    if (pc.ViscoFlag == 1 && quadratic && softens(m)) return {false, 0.0, 0.0, 0.0};
    // The time step of 1 relaxes by a fixed pseudo-time: first order in the
    // load step, it lags the material by about 2 % of the peak q (up to 4.4 %
    // of the largest |ev| and |u|) at 100 steps.
    if (pc.ViscoFlag == 1 && pc.VpStepOpt != 0) return {true, 3.0, 5.0, 5.0};
    // The default specimen and procedure: every point takes the step's
    // multiplier in the direction at the midpoint of its return, second order
    // in the load step (about 0.01 % of the peak q and 0.03 % of |ev| at 100
    // steps).
    if (kind == "Q4x1" && pc.ViscoFlag == 1) return {true, 0.1, 0.2, 0.2};
    return {true, 0.5, 2.0, 2.0};
}

// Axial strain to 10 % in 100 steps, as a new test is set up; the default
// specimen (one Q4) with the default procedure (viscoplastic, time step
// from the hardening modulus) is the first line of every case.
TEST_P(SpecimenAgainstReference, FollowsTheMaterialResponse) {
    const material_case& mc = GetParam();
    const auto ref = reference::triaxial(reference_of(mc.mat), mc.cell, end_strain, 2000 * steps, 2000);
    std::vector<mesh_layout> meshes = {one_q4()};
    for (const mesh_layout& m : every_kind()) meshes.push_back(m);
    for (const mesh_layout& m : meshes)
        for (const procedure_case& pc : procedures) {
            SCOPED_TRACE(std::string(m.name) + " " + pc.name);
            const deviations d = run_against_reference(mc, m, pc, ref);
            std::printf(
                "%-24s %-5s %-22s dq %7.3f %% dev %7.3f %% du %7.3f %% spread %7.3f %% corner %7.3f %%\n",
                mc.name, m.name, pc.name, d.q, d.ev, d.u, d.spread, d.corner);
            // On the default specimen the corner's volumetric strain is the
            // specimen's volume change: the lateral face stays straight.
            if (std::string(m.name) == "Q4x1") {
                EXPECT_LT(d.corner, 1.0e-3); // the reports' six digits
            }
            const tolerance t = tolerance_of(m.name, pc, mc.mat);
            if (!t.checked) continue;
            EXPECT_LE(d.q, t.q);
            EXPECT_LE(d.ev, t.ev);
            EXPECT_LE(d.u, t.u);
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecimenAgainstReference, ::testing::ValuesIn(material_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pseudo-time steps of the default specimen follow its measured
// response: a point's F falls by a factor of about 0.77 per step of the
// material's own size (some thirty steps per load step), the measured step
// takes it to its surface in one or two. Drained and undrained, hardening and
// softening, every load step is back on the surface within a few.
TEST(SpecimenPseudoTime, ReturnsWithinAFewStepsPerLoadStep) {
    const mesh_layout mesh = one_q4();
    for (const material_case& mc : material_cases) {
        SCOPED_TRACE(mc.name);
        setup s;
        s.mat = mc.mat;
        s.mesh = &mesh;
        s.ConsStress = -mc.cell;
        s.dLoad = 1.0 / steps;
        s.top_displacement_per_step = -end_strain * height / steps;
        s.VpStepOpt = 0;
        s.ErrTol = 1.0e-3;
        s.ITmax = 300;
        fs::path dir;
        const run_result r = run(s, dir, "", std::string("_") + mc.name);
        ASSERT_EQ(r.exit_code, 0) << r.console;
        // The loading stage's totals are the console's last.
        const std::string label = "Total iterations: ";
        const size_t at = r.console.rfind(label);
        ASSERT_NE(at, std::string::npos) << r.console;
        const int iterations = std::stoi(r.console.substr(at + label.size()));
        EXPECT_LE(iterations, 6 * steps);
    }
}

// --- a stiffness that follows p' and strengths that follow the state -------

// The state law's constants of a sand: the index void ratios and Bolton's
// Q, R of a quartz sand (e_max, e_min as for the database's sand), a_phi 3
// degrees per unit index (Bolton's triaxial slope) and a_psi 3.75 (his
// phi_max - phi_cv = 0.8 psi_max), at the void ratio e0.
std::vector<double> state_values(double e0) {
    return {e0, 1.054, 0.677, 10.0, 1.0, 3.0, 3.75};
}

material with_laws(material m, double exponent, double e0 = 0.0) {
    m.optional = {exponent, 100.0};
    if (e0 > 0.0) {
        const std::vector<double> state = state_values(e0);
        m.optional.insert(m.optional.end(), state.begin(), state.end());
    }
    return m;
}

// The reference of a material with the optional values: the exponent and
// p_ref, and the peak friction and dilatancy of Bolton's relative dilatancy
// index at the consolidation stress, I_R = I_D (Q - ln p0') - R (at most 4),
// phi_p = phi_r + a_phi max(I_R, 0), psi_p = a_psi I_R.
reference::model reference_with_laws(const material& m, double cell) {
    reference::model r = reference_of(m);
    r.m = m.optional.at(0);
    r.p_ref = m.optional.at(1);
    if (m.optional.size() == 9) {
        const double e0 = m.optional[2], e_max = m.optional[3], e_min = m.optional[4];
        const double Q = m.optional[5], R = m.optional[6], a_phi = m.optional[7], a_psi = m.optional[8];
        const double density_index = (e_max - e0) / (e_max - e_min);
        const double index = std::min(density_index * (Q - std::log(cell)) - R, 4.0);
        r.phi_deg.peak = r.phi_deg.residual + a_phi * std::max(index, 0.0);
        r.psi_factor = a_psi * index / r.phi_deg.peak;
    }
    return r;
}

const material_case law_cases[] = {
    {"DrainedHardeningM05At50", with_laws(hardening(0.0), 0.5), 50.0},
    {"DrainedHardeningM08At400", with_laws(hardening(0.0), 0.8), 400.0},
    {"DrainedSofteningM1At100", with_laws(softening(0.0), 1.0), 100.0},
    {"UndrainedHardeningM05At100", with_laws(hardening(3.33e6), 0.5), 100.0},
    {"UndrainedSofteningM08At200", with_laws(softening(3.33e6), 0.8), 200.0},
    // e0 0.75: I_R 3.35 at 100 kPa (peak 10 degrees above the residual), 2.23 at 400
    {"DenseSofteningStateAt100", with_laws(softening(0.0), 0.5, 0.75), 100.0},
    {"DenseHardeningStateAt400", with_laws(hardening(0.0), 0.5, 0.75), 400.0},
    // e0 1.0: I_R -0.33 at 200 kPa, a contractive loose sand
    {"LooseStateUndrainedAt200", with_laws(hardening(3.33e6), 0.5, 1.0), 200.0},
};

class LawsAgainstReference : public ::testing::TestWithParam<material_case> {};

// The homogeneous specimen (one Q4), 400 steps to 10 % axial strain,
// equilibrium to ErrTol 1e-5, against the reference's peak deviator, largest
// volumetric strain and largest pore pressure: the Newton-Raphson procedure
// and the drained viscoplastic one within 0.1 %. The undrained viscoplastic
// runs get 0.5 %: with m = 0 and no state law that procedure is itself 0.08 -
// 0.13 % of q and 0.20 - 0.33 % of eps_v and u from the reference in these
// cases at 200 kPa. The time step of 1 (VpStepOpt 1) lags by its own first
// order and is left to the cases above. The softening cases stay at 100 and
// 200 kPa: at 400 kPa the softening material with m = 0 and no state law is
// itself 0.16 % of q and 0.38 % of eps_v from the reference at 100 steps
// (Newton-Raphson, ErrTol 1e-3), a share that is not the laws'.
TEST_P(LawsAgainstReference, FollowsTheMaterialResponse) {
    const material_case& mc = GetParam();
    constexpr int law_steps = 400;
    const auto ref =
        reference::triaxial(reference_with_laws(mc.mat, mc.cell), mc.cell, end_strain, 500 * law_steps, 500);
    for (const procedure_case& pc : {procedures[2], procedures[0]}) {
        SCOPED_TRACE(pc.name);
        const deviations d = run_against_reference(mc, one_q4(), pc, ref, law_steps, 1.0e-5);
        std::printf("%-28s %-22s dq %7.4f %% dev %7.4f %% du %7.4f %%\n", mc.name, pc.name, d.q, d.ev, d.u);
        const double tolerance = pc.ViscoFlag == 1 && mc.mat.Kw > 0.0 ? 0.5 : 0.1;
        EXPECT_LE(d.q, tolerance);
        EXPECT_LE(d.ev, tolerance);
        EXPECT_LE(d.u, tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LawsAgainstReference, ::testing::ValuesIn(law_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class LawsAtTheTemplateSettings : public ::testing::TestWithParam<material_case> {};

// The run as an identification makes it: the default specimen, 100 steps to
// 10 % axial strain, ErrTol 1e-3, the viscoplastic procedure with its
// measured pseudo-time steps, whose steps are formed with each point's
// predicted secant and then checked against the law's. Measured: drained q
// within 0.003 - 0.011 % of the reference's peak, eps_v within 0.03 %;
// undrained q within 0.03 % (the softening material at m 0.8; the same
// material without the laws is 0.006 %), eps_v and u within 0.04 %. Held to
// 0.02 % of q drained, 0.05 % undrained, 0.05 % of eps_v and u.
TEST_P(LawsAtTheTemplateSettings, FollowsTheMaterialResponse) {
    const material_case& mc = GetParam();
    const auto ref =
        reference::triaxial(reference_with_laws(mc.mat, mc.cell), mc.cell, end_strain, 2000 * steps, 2000);
    const deviations d = run_against_reference(mc, one_q4(), procedures[0], ref);
    std::printf("%-28s template settings     dq %7.4f %% dev %7.4f %% du %7.4f %%\n", mc.name, d.q, d.ev,
                d.u);
    EXPECT_LE(d.q, mc.mat.Kw > 0.0 ? 0.05 : 0.02);
    EXPECT_LE(d.ev, 0.05);
    EXPECT_LE(d.u, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Cases, LawsAtTheTemplateSettings, ::testing::ValuesIn(law_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A loose sand sheared undrained with contractive flow: the friction hardens
// without a peak from 18 to 37 degrees while psi = -0.373 phi draws the pore
// pressure up, the values an identification of a flow liquefaction test
// found (E 14.4 MPa, nu 0.342, Kw 2.99 GPa, c 1 kPa at 300 kPa). With E
// constant the path meets the failure line and then slides down it at a
// constant rate of contraction: p' and q reach the apex (c cot phi, 1.3 kPa)
// near 8 % axial strain and, once kappa passes kf3, the small residual
// dilatancy draws them back up. With E = E_ref p'/p_ref (m = 1) the skeleton
// softens as p' falls, the fall of p' slows in proportion, and the path
// approaches the apex only by halves (the values of the same test with m
// free: E_ref 52.4 MPa, nu 0.096, psif -0.479, psir 7.8).
material contractive_loose_sand() {
    material m;
    m.E = 14.384;
    m.nu = 0.342;
    m.Kw = 2988889.0;
    m.phi0 = 18.065, m.phip = 0.0, m.phir = 37.001;
    m.kf1 = 40.319, m.kf2 = 59.51, m.kf3 = 59.51;
    m.c0 = m.cp = m.cr = 1.0;
    m.kc1 = 0.5, m.kc2 = 1.5, m.kc3 = 6.0;
    m.psif = -0.373, m.psir = 0.578;
    return m;
}
material contractive_loose_sand_softening_skeleton() {
    material m = contractive_loose_sand();
    m.E = 52.434;
    m.nu = 0.096;
    m.phi0 = 13.187, m.phir = 34.456;
    m.kf1 = 6.379, m.kf2 = 0.044, m.kf3 = 75.539;
    m.psif = -0.479, m.psir = 7.825;
    m.optional = {1.0, 100.0};
    return m;
}

// Whether the fall of such a path to the apex is the material's or the
// solver's: the specimen at the 100 load steps a new test is given, by the
// default procedure, against the independent integration at 200 increments
// per step. With E constant the reference itself falls to 27 % of its peak
// deviator by 6.6 % axial strain and reaches the apex before 8.25 %, where
// its corner formula has no direction left; the specimen follows it to
// within 1 % of the peak all the way down, so the fall is the material's,
// not the stepping's nor the return's. With the skeleton softening as p'
// falls the reference never comes near the apex (q at least 4 % of its peak
// to the end) and the specimen follows it along the whole path: within
// 0.5 % by Newton-Raphson (0.06 % measured), 4 % by the viscoplastic
// procedure (3.1 %), which with a stiffness law keeps its older pseudo-time
// step.
TEST(ContractiveUndrained, FallsToTheApexAsTheIndependentIntegrationFalls) {
    constexpr double cell = 300.2, end = 0.33;
    const material_case constant_e{"ConstantE", contractive_loose_sand(), cell};
    const auto ref = reference::triaxial(reference_of(constant_e.mat), cell, end, 200 * steps, 200);
    double peak = 0.0;
    int valid = 0; // samples before the apex, where the reference still has a direction
    for (int i = 1; i <= steps && std::isfinite(ref[i].q) && ref[i].q > 0.01 * peak; ++i)
        peak = std::max(peak, ref[i].q), valid = i;
    ASSERT_GT(valid, 10);
    EXPECT_LT(valid, 25);              // the apex comes before 8.25 % axial strain
    EXPECT_LT(ref[20].q, 0.3 * peak);  // 6.6 %: most of the peak is gone
    EXPECT_GT(-ref[20].u, 0.8 * cell); // and the pore pressure has taken most of the cell pressure
    const deviations d =
        run_against_reference(constant_e, one_q4(), procedures[0], ref, steps, 1.0e-3, end, valid);
    std::printf("ConstantE to %d of %d steps: dq %.3f %% du %.3f %%\n", valid, steps, d.q, d.u);
    EXPECT_LE(d.q, 1.0);
    EXPECT_LE(d.u, 1.0);

    const material_case softening{"SofteningSkeleton", contractive_loose_sand_softening_skeleton(), cell};
    const auto soft =
        reference::triaxial(reference_with_laws(softening.mat, cell), cell, end, 200 * steps, 200);
    double soft_peak = 0.0, soft_low = 1e300;
    for (const auto& x : soft) soft_peak = std::max(soft_peak, x.q);
    for (std::size_t i = 5; i < soft.size(); ++i) soft_low = std::min(soft_low, soft[i].q);
    EXPECT_GT(soft_low, 0.04 * soft_peak);
    for (const procedure_case& pc : {procedures[0], procedures[2]}) {
        SCOPED_TRACE(pc.name);
        const deviations e = run_against_reference(softening, one_q4(), pc, soft, steps, 1.0e-3, end);
        std::printf("SofteningSkeleton %-22s dq %.3f %% du %.3f %%\n", pc.name, e.q, e.u);
        EXPECT_LE(e.q, pc.ViscoFlag == 1 ? 4.0 : 0.5);
        EXPECT_LE(e.u, pc.ViscoFlag == 1 ? 4.0 : 0.5);
    }
}

// --- the compression cap -------------------------------------------------

// The stiffness law (p_ref 100), the state law off, and the cap's E_oed,ref
// (MPa, as E), K0nc = 1 - sin(phi_r), p_p0 from the first stress (normally
// consolidated at the cell pressure).
material with_cap(material m, double exponent, double Eoed) {
    m.optional = {exponent, 100.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, Eoed, 0.0, 0.0};
    return m;
}

const material_case cap_cases[] = {
    {"DrainedHardeningCapAt100", with_cap(hardening(0.0), 0.5, 15.0), 100.0},
    {"DrainedHardeningCapM0At100", with_cap(hardening(0.0), 0.0, 15.0), 100.0},
    {"DrainedHardeningCapAt300", with_cap(hardening(0.0), 0.5, 15.0), 300.0},
    {"DrainedSofteningCapAt100", with_cap(softening(0.0), 0.5, 15.0), 100.0},
    {"UndrainedHardeningCapAt200", with_cap(hardening(3.33e6), 0.5, 15.0), 200.0},
};

class CapAgainstReference : public ::testing::TestWithParam<material_case> {};

// The homogeneous specimen from a normally consolidated isotropic state:
// the drained path leaves the cap at once and meets the cone while the cap
// still flows (both surfaces active), the undrained one compacts the
// skeleton on the cap as the pore pressure rises. 400 steps to 10 % axial
// strain, ErrTol 1e-5, against the independent two-surface integration.
// Newton-Raphson (substeps and returns onto both surfaces) within 0.2 %
// (measured 0.02-0.09 % of q, 0.03-0.14 % of eps_v). The viscoplastic
// procedure lags: 0.3-2.1 % of q and 0.8-5.2 % of eps_v and u, falling with
// the load step as its first power (the drained case with m = 0: 1.06 % of q
// at 400 steps, 0.27 % at 1600), where without the cap it is second order;
// its tolerance is that measured lag, so that a larger fault still shows.
TEST_P(CapAgainstReference, FollowsTheMaterialResponse) {
    const material_case& mc = GetParam();
    constexpr int cap_steps = 400;
    reference::model rm = reference_of(mc.mat);
    rm.m = mc.mat.optional.at(0);
    rm.p_ref = mc.mat.optional.at(1);
    const reference::cap rc = reference::cap_of(rm, 1000.0 * mc.mat.optional.at(9), 0.0);
    const auto ref = reference::triaxial_with_cap(rm, rc, mc.cell, end_strain, 500 * cap_steps, 500);
    for (const procedure_case& pc : {procedures[2], procedures[0]}) {
        SCOPED_TRACE(pc.name);
        const deviations d = run_against_reference(mc, one_q4(), pc, ref, cap_steps, 1.0e-5);
        std::printf("%-28s %-22s dq %7.4f %% dev %7.4f %% du %7.4f %%\n", mc.name, pc.name, d.q, d.ev, d.u);
        const bool viscoplastic = pc.ViscoFlag == 1;
        EXPECT_LE(d.q, viscoplastic ? 2.5 : 0.2);
        EXPECT_LE(d.ev, viscoplastic ? 6.0 : 0.2);
        EXPECT_LE(d.u, viscoplastic ? 6.0 : 0.2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CapAgainstReference, ::testing::ValuesIn(cap_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Axial internal force per radian (f(int).y) of a monitored node, per line
// of its monitor file.
std::vector<double> axial_forces(const fs::path& monitor) {
    std::vector<double> out;
    std::ifstream f(monitor);
    std::string line;
    while (std::getline(f, line)) {
        const size_t at = line.find("f(int).y:");
        if (at != std::string::npos) out.push_back(std::stod(line.substr(at + 9)));
    }
    return out;
}

// The deviator that the specimen reports (the mean over its Gauss points)
// is the one a laboratory measures: the axial force on the top face over
// the face's area, less the cell pressure. In a small-strain analysis the
// face keeps its area pi R^2 in the equations (force per radian R^2 / 2 x
// sigma_z); a laboratory's area correction (R + ur)^2 / R^2 differs from it
// by the radial strain, which is of second order here. Softening material,
// drained, so the check covers the branch where a specimen would part ways.
TEST(SpecimenDeviator, EqualsTheTopForceOverTheArea) {
    const mesh_layout mesh = one_q4();
    setup s;
    s.mat = softening(0.0);
    s.mesh = &mesh;
    s.ConsStress = -200.0;
    s.dLoad = 1.0 / steps;
    s.top_displacement_per_step = -end_strain * height / steps;
    s.VpStepOpt = 0;
    s.ErrTol = 1.0e-3;
    s.ITmax = 300;
    s.second_monitored = 1; // both top nodes
    fs::path dir;
    const run_result r = run(s, dir);
    ASSERT_EQ(r.exit_code, 0) << r.console;
    const std::vector<double> corner = axial_forces(dir / "sample.2.TXT");
    const std::vector<double> axis = axial_forces(dir / "sample.1.TXT");
    ASSERT_EQ(corner.size(), static_cast<size_t>(steps + 1)); // the geostatic stage, then the steps
    ASSERT_EQ(axis.size(), corner.size());
    double peak = 0.0;
    for (int i = 1; i <= steps; ++i) {
        const std::vector<point_state> pts = read_points(report_path(dir, 1 + i));
        double q = 0.0;
        for (const point_state& p : pts) q += (p.stress[0] - p.stress[1]) / pts.size();
        const double sigma_z_face = 2.0 * (corner[i] + axis[i]) / (radius * radius);
        const double q_face = -200.0 - sigma_z_face;
        peak = std::max(peak, q);
        EXPECT_NEAR(q, q_face, 1.0e-6 * std::max(q, 1.0)) << "step " << i;
    }
    EXPECT_GT(peak, 400.0) << "the material was taken through its peak";
}

} // namespace
