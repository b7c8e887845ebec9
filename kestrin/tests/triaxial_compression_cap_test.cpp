// The compression cap through the whole solver: the oedometer on the
// one-element specimen (lateral face held radially, the top pressure raised
// from a 10 kPa isotropic start to 310 kPa and lowered to 70 kPa), a cone far
// from the path (c = 0, phi 50 degrees), E = E_ref (p'/p_ref)^m.
//
// Closed forms, from the laws alone:
//   - loading: the cap through the 10 kPa start hardens along the path, which
//     tends to normal consolidation, sigma_r'/sigma_z' -> K0nc, with the
//     tangent constrained modulus d sigma_z / d eps_z = E_oed,ref
//     (sigma_z / p_ref)^m;
//   - unloading inside the cap is elastic: d sigma_r / d sigma_z = nu / (1 -
//     nu), and eps_v = eps_z follows the stiffness law's closed form
//     p'^(1-m) = p0^(1-m) + (1 - m) k eps_v, k = E_ref / (3 (1 - 2 nu)) / p_ref^m;
//   - the strain of the loading on the cap is not recovered.
// Both procedures: the viscoplastic one and Newton-Raphson with the tangent.
#include "triaxial_run.h"

namespace {

using namespace triaxial;

constexpr double start = 10.0;  // isotropic initial stress [kPa]
constexpr double added = 300.0; // top pressure of load factor 1 [kPa]
constexpr double m = 0.5, nu = 0.2, E_ref = 60000.0, Eoed_ref = 15000.0, K0nc = 0.45, p_ref = 100.0;

struct oedometer_row {
    double eps, sr, sz; // axial strain and stresses, compression positive
};

// Row i: the state after load step i of the second stage (report 1 + i; the
// geostatic stage is report 1), the first Gauss point's stresses (the element
// stays homogeneous).
std::vector<oedometer_row> rows_of(const fs::path& dir, int steps) {
    std::vector<oedometer_row> out;
    for (int i = 0; i <= steps; ++i) {
        const report_state r = read_report(report_path(dir, 1 + i));
        out.push_back({-r.uz[top_corner] / height, -r.stress[0][0], -r.stress[0][1]});
    }
    return out;
}

setup cap_oedometer(int procedure) {
    setup s;
    s.mat.phi0 = s.mat.phip = s.mat.phir = 50.0;
    s.mat.c0 = s.mat.cp = s.mat.cr = 0.0;
    s.mat.nu = nu;
    s.mat.E = E_ref / 1000.0;
    // m p_ref, the state law off (e0 .. a_psi), then E_oed,ref (x 1000), K0nc, p_p0
    s.mat.optional = {m, p_ref, 0, 0, 0, 0, 0, 0, 0, Eoed_ref / 1000.0, K0nc, 0.0};
    s.ConsStress = -start;
    s.dLoad = 0.01;
    s.LoadEnd = 1.8;
    if (procedure == 0) s.ViscoFlag = 0, s.DEPuse = 1;
    s.load_text = load_file(added) + "PATH\n2\n1.0 1.0\n1.8 -1.0\n";
    s.displacement_text = "3\n4 0.0 20.0\n5 0.0 20.0\n6 0.0 20.0\n";
    return s;
}

double mean_of(const oedometer_row& r) {
    return (r.sz + 2.0 * r.sr) / 3.0;
}

TEST(CompressionCapOedometer, LoadingTendsToK0ncAndTheConstrainedModulusUnloadingIsTheStiffnessLaw) {
    for (int procedure : {1, 0}) {
        SCOPED_TRACE(procedure == 1 ? "viscoplastic" : "Newton-Raphson");
        const setup s = cap_oedometer(procedure);
        fs::path dir;
        const run_result r = run(s, dir);
        ASSERT_EQ(r.exit_code, 0) << r.console;
        ASSERT_TRUE(fs::exists(report_path(dir, 1 + 180))) << r.console;
        const std::vector<oedometer_row> rows = rows_of(dir, 180);
        // The top of the loading (row 100, 310 kPa): 31 times the start.
        const oedometer_row& top = rows[100];
        EXPECT_NEAR(top.sz, start + added, 1e-4 * added);
        EXPECT_NEAR(top.sr / top.sz, K0nc, 0.01 * K0nc);
        const double tangent = (rows[100].sz - rows[96].sz) / (rows[100].eps - rows[96].eps);
        const double mid = 0.5 * (rows[100].sz + rows[96].sz);
        const double Eoed = Eoed_ref * std::pow(mid / p_ref, m);
        EXPECT_NEAR(tangent, Eoed, 0.02 * Eoed);
        // Unloading: elastic all the way to 70 kPa.
        const double k = E_ref / (3.0 * (1.0 - 2.0 * nu)) / std::pow(p_ref, m);
        for (std::size_t i : {120u, 150u, 180u}) {
            const oedometer_row& row = rows[i];
            EXPECT_NEAR((row.sr - top.sr) / (row.sz - top.sz), nu / (1.0 - nu), 1e-3) << "row " << i;
            const double p0 = mean_of(top), p1 = mean_of(row);
            const double recovered = (std::pow(p0, 1.0 - m) - std::pow(p1, 1.0 - m)) / ((1.0 - m) * k);
            EXPECT_NEAR(top.eps - row.eps, recovered, 1e-3 * recovered) << "row " << i;
        }
        // Most of the loading's strain stays: the cap's compaction.
        EXPECT_GT(rows[180].eps, 0.5 * top.eps);
    }
}

} // namespace
