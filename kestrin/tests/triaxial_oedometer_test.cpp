// The oedometer on the one-element specimen: the lateral face held radially
// (nodes 4, 5, 6 by the prescribed-displacements file), the top loaded by a
// pressure that the loads file's path raises, lowers and raises again.
//
// Closed forms, c = 0, no hardening (phi constant), psi = 0:
//   elastic:   d sigma_r / d sigma_z = nu / (1 - nu) and
//              d eps_z = d sigma_z (1 + nu)(1 - 2 nu) / (E (1 - nu));
//   loading:   once the ratio sigma_r'/sigma_z' falls to the active limit
//              (1 - sin(phi)) / (1 + sin(phi)) it stays there;
//   unloading: sigma_r' falls by nu / (1 - nu) of sigma_z' until the ratio
//              reaches the passive limit (1 + sin(phi)) / (1 - sin(phi)).
// The strain of the plastic loading is not recovered on unloading.
#include "triaxial_run.h"

namespace {

using namespace triaxial;

constexpr double pi = 3.14159265358979323846;
constexpr double start = 10.0;  // isotropic initial stress [kPa]
constexpr double added = 300.0; // top pressure of load factor 1 [kPa]

// Rows of the table: axial displacement, then sigma_r, sigma_z of the first
// point (the element stays homogeneous), compression positive.
struct oedometer_row {
    double dz, sr, sz;
};

std::vector<oedometer_row> oedometer_rows(const fs::path& dir) {
    std::vector<oedometer_row> out;
    for (const std::vector<double>& row : read_triax(dir / "sample.triax.txt"))
        if (row.size() >= 3) out.push_back({row[0], -row[1], -row[2]});
    return out;
}

setup oedometer_setup(double phi_deg, double nu, const std::string& path) {
    setup s;
    s.mat.phi0 = s.mat.phip = s.mat.phir = phi_deg;
    s.mat.c0 = s.mat.cp = s.mat.cr = 0.0;
    s.mat.nu = nu;
    s.ConsStress = -start;
    s.dLoad = 0.01;
    s.LoadEnd = 3.0;
    s.load_text = load_file(added) + path;
    s.displacement_text = "3\n4 0.0 20.0\n5 0.0 20.0\n6 0.0 20.0\n";
    return s;
}

const std::string load_unload_reload = "PATH\n3\n1.0 1.0\n2.0 -1.0\n3.0 1.0\n";

TEST(Oedometer, ElasticPathFollowsTheConstrainedModulusBothWays) {
    setup s = oedometer_setup(60.0, 0.3, load_unload_reload); // phi 60: never yields here
    fs::path dir;
    const run_result r = run(s, dir);
    ASSERT_EQ(r.exit_code, 0) << r.console;
    const std::vector<oedometer_row> rows = oedometer_rows(dir);
    ASSERT_EQ(rows.size(), 301u);
    const double E = 1000.0 * s.mat.E, nu = s.mat.nu;
    const double modulus = E * (1.0 - nu) / ((1.0 + nu) * (1.0 - 2.0 * nu));
    for (std::size_t i : {50u, 100u, 150u, 200u, 250u, 300u}) {
        const oedometer_row& row = rows[i];
        const double lambda = 0.01 * static_cast<double>(i);
        const double load = added * (lambda <= 1.0 ? lambda : lambda <= 2.0 ? 2.0 - lambda : lambda - 2.0);
        EXPECT_NEAR(row.sz, start + load, 1e-6 * added) << "row " << i;
        EXPECT_NEAR(row.sr, start + nu / (1.0 - nu) * load, 1e-6 * added) << "row " << i;
        EXPECT_NEAR(-row.dz / height, load / modulus, 1e-6 * added / modulus) << "row " << i;
    }
}

TEST(Oedometer, PlasticLoadingAndUnloadingEndOnTheActiveAndPassiveLimits) {
    // Elastic ratio nu/(1 - nu) = 0.11, below the active limit 1/3: the
    // loading yields from 40 kPa, the unloading below 24 kPa.
    const double phi = 30.0, nu = 0.1;
    setup s = oedometer_setup(phi, nu, load_unload_reload);
    fs::path dir;
    const run_result r = run(s, dir);
    ASSERT_EQ(r.exit_code, 0) << r.console;
    const std::vector<oedometer_row> rows = oedometer_rows(dir);
    ASSERT_EQ(rows.size(), 301u);
    const double sine = std::sin(phi * pi / 180.0);
    const double active = (1.0 - sine) / (1.0 + sine), passive = 1.0 / active;
    // Loaded to 310 kPa (row 100) and reloaded (row 300): on the active limit.
    for (std::size_t i : {100u, 300u}) {
        EXPECT_NEAR(rows[i].sz, start + added, 1e-6 * added) << "row " << i;
        EXPECT_NEAR(rows[i].sr / rows[i].sz, active, 0.01 * active) << "row " << i;
    }
    // Unloaded to 10 kPa (row 200): the locked-in radial stress on the passive limit.
    EXPECT_NEAR(rows[200].sz, start, 1e-6 * added);
    EXPECT_NEAR(rows[200].sr / rows[200].sz, passive, 0.01 * passive);
    // Elastic from the top of the loading until the ratio has risen past 1.
    const double elastic = nu / (1.0 - nu);
    const double dsr = rows[110].sr - rows[100].sr, dsz = rows[110].sz - rows[100].sz;
    EXPECT_NEAR(dsr / dsz, elastic, 1e-3);
    // Plastic loading on the active limit K = (1 - sin(phi))/(1 + sin(phi)),
    // flow d eps_p = d lambda (1, -1/2, -1/2) in (z, r, theta) for psi = 0 and
    // eps_r = 0: d eps_z / d sigma_z = (1 - 2 nu K + 2 (K (1 - nu) - nu)) / E.
    const double E = 1000.0 * s.mat.E;
    const double compliance = (1.0 - 2.0 * nu * active + 2.0 * (active * (1.0 - nu) - nu)) / E;
    const double strain = -(rows[100].dz - rows[50].dz) / height;
    EXPECT_NEAR(strain / (rows[100].sz - rows[50].sz), compliance, 0.01 * compliance);
}

TEST(Oedometer, PathsThatCannotBeUsedAreRefusedNamingTheFile) {
    const std::string paths[] = {"PATH\n0\n", "PATH\n2\n1.0 1.0\n0.5 -1.0\n", "PATH\n1\n1.0 0.0\n",
                                 "PATH\n1\n1.0 nan\n", "TRACK\n1\n1.0 1.0\n"};
    for (const std::string& path : paths) {
        setup s = oedometer_setup(30.0, 0.3, path);
        fs::path dir;
        const run_result r = run(s, dir);
        EXPECT_NE(r.exit_code, 0) << path;
        EXPECT_NE(r.console.find("sample.LOAD.INP"), std::string::npos) << path << r.console;
    }
}

} // namespace
