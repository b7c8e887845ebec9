// Runs the kestrin program on the one-element specimen of
// data/triaxial and reads back the files it writes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace triaxial {

namespace fs = std::filesystem;

constexpr double radius = 0.019;
constexpr double height = 0.076;
constexpr int top_corner = 4; // top node on the lateral face, monitored

// A mesh of the specimen: its file text, the top nodes that the second
// stage moves, the monitored top corner on the lateral face, and the nodes
// of the lateral face with their shares of the consistent radial load of a
// uniform pressure (force per radian = share x p R H). Axis held radially,
// base axially; elements listed clockwise (r right, z up).
struct mesh_layout {
    const char* name;
    int kind;
    int points; // Gauss points per element
    std::string text;
    std::vector<int> top_nodes;
    int monitored;
    std::vector<std::pair<int, double>> lateral_shares;
};

// Quadratic meshes number their nodes 0 (0,0), 1 (0,H/2), 2 (0,H), 3 (R/2,H),
// 4 (R,H), 5 (R,H/2), 6 (R,0), 7 (R/2,0), 8 (R/2,H/2).
inline std::string quadratic_mesh(int node_count, const char* elements) {
    std::string nodes = "0 0\n0 0.038\n0 0.076\n0.0095 0.076\n0.019 0.076\n0.019 0.038\n0.019 0\n0.0095 0\n";
    if (node_count == 9) nodes += "0.0095 0.038\n";
    return std::to_string(node_count) + "\n" + nodes + elements +
           "5\n0 0.0 0.0\n1 0.0 20.0\n2 0.0 20.0\n7 20.0 0.0\n6 20.0 0.0\n";
}

// The one eight-node element of data/triaxial, and every other kind: Q9, two
// T6, four Q4 on a 3 x 3 node grid, four T3 around a centre node.
inline std::vector<mesh_layout> every_kind() {
    const std::vector<std::pair<int, double>> quadratic_face = {
        {6, 1.0 / 6.0}, {5, 2.0 / 3.0}, {4, 1.0 / 6.0}};
    return {
        {"Q8", 8, 9, quadratic_mesh(8, "1\n8 0 1 2 3 4 5 6 7\n"), {2, 3, 4}, 4, quadratic_face},
        {"Q9", 9, 9, quadratic_mesh(9, "1\n9 0 1 2 3 4 5 6 7 8\n"), {2, 3, 4}, 4, quadratic_face},
        {"T6", 6, 3, quadratic_mesh(9, "2\n6 0 1 2 3 4 8\n6 0 8 4 5 6 7\n"), {2, 3, 4}, 4, quadratic_face},
        // node 3 i + j at r = i R/2, z = j H/2
        {"Q4",
         4,
         4,
         "9\n0 0\n0 0.038\n0 0.076\n0.0095 0\n0.0095 0.038\n0.0095 0.076\n0.019 0\n0.019 0.038\n"
         "0.019 0.076\n4\n4 0 1 4 3\n4 1 2 5 4\n4 3 4 7 6\n4 4 5 8 7\n"
         "5\n0 0.0 0.0\n1 0.0 20.0\n2 0.0 20.0\n3 20.0 0.0\n6 20.0 0.0\n",
         {2, 5, 8},
         8,
         {{6, 0.25}, {7, 0.5}, {8, 0.25}}},
        // corners 0 (0,0), 1 (0,H), 2 (R,H), 3 (R,0), centre 4
        {"T3",
         3,
         1,
         "5\n0 0\n0 0.076\n0.019 0.076\n0.019 0\n0.0095 0.038\n4\n3 0 1 4\n3 1 2 4\n3 2 3 4\n3 3 0 4\n"
         "3\n0 0.0 0.0\n1 0.0 20.0\n3 20.0 0.0\n",
         {1, 2},
         2,
         {{2, 0.5}, {3, 0.5}}},
    };
}

// One material line; the kappa thresholds kc*, kf* are given in percent.
struct material {
    double rho = 0.0, E = 40.0 /* x 1000 */, nu = 0.3, Kw = 0.0;
    double phi0 = 30.0, c0 = 10.0, kf1 = 100.0, kf2 = 200.0, phip = 30.0, kc1 = 100.0, kc2 = 200.0, cp = 10.0,
           kf3 = 300.0, phir = 30.0, kc3 = 300.0, cr = 10.0, psif = 0.0, psir = 0.0;
    // values 19 on: m, p_ref, then e0 e_max e_min Q R a_phi a_psi; none by default
    std::vector<double> optional;
};

struct setup {
    material mat;
    double dLoad = 0.01, LoadEnd = 1.0;
    int AutoStep = 0;
    double ViolCrit = 0.0, CritLimit = 1.0e-2, SStol = 1.0e-4;
    int SSmax = 10;
    double ErrTol = 1.0e-4;
    int ITmax = 500;
    double OverRelax = 1.0, CollapseErr = 1.0;
    int DEPuse = 0, ViscoFlag = 1, VpStepOpt = 1;
    double ConsStress = -100.0, PoreP0 = 0.0;
    // second stage: top moved axially by this per step (20 = free), and an
    // axial pressure on the top (reference load, compression positive)
    double top_displacement_per_step = -7.6e-5;
    double top_pressure = 0.0;
    int second_monitored = -1; // a second monitored node, when not negative
    // second stage: a radial pressure on the lateral face (reference load,
    // compression positive), so it grows with the load factor
    double lateral_pressure = 0.0;
    // nullptr: the eight-node specimen of data/triaxial
    const mesh_layout* mesh = nullptr;
    // When not empty, the second stage's files as given instead of the ones
    // made from the values above.
    std::string load_text, displacement_text;
};

inline void write_text(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
}

inline std::string main_input(const setup& s) {
    const material& m = s.mat;
    std::ostringstream o;
    o.precision(10);
    o << "FT09\nMATERIAL SETS\nSets MatIdent\n1 1\n"
      << "Set rho E nu Kw phi0 c0 kf1 kf2 phip kc1 kc2 cp kf3 phir kc3 cr psif psir\n"
      << "1 " << m.rho << ' ' << m.E << ' ' << m.nu << ' ' << m.Kw << ' ' << m.phi0 << ' ' << m.c0 << ' '
      << m.kf1 << ' ' << m.kf2 << ' ' << m.phip << ' ' << m.kc1 << ' ' << m.kc2 << ' ' << m.cp << ' ' << m.kf3
      << ' ' << m.phir << ' ' << m.kc3 << ' ' << m.cr << ' ' << m.psif << ' ' << m.psir;
    for (double v : m.optional) o << ' ' << v;
    o << "\n"
      << "LOAD STEPPING\ndLoad LoadEnd AutoStep RedFactor\n"
      << s.dLoad << ' ' << s.LoadEnd << ' ' << s.AutoStep << " 1.0\n"
      << "ITERATION CONTROL\nViolCrit CritLimit SStol SSmax ErrTol ITmax OverRelax\n"
      << s.ViolCrit << ' ' << s.CritLimit << ' ' << s.SStol << ' ' << s.SSmax << ' ' << s.ErrTol << ' '
      << s.ITmax << ' ' << s.OverRelax << "\n"
      << "CollapseErr DEPuse ViscoFlag VpStepOpt\n"
      << s.CollapseErr << ' ' << s.DEPuse << ' ' << s.ViscoFlag << ' ' << s.VpStepOpt << "\n"
      << "MONITORED NODES\nCount Nodes\n"
      << (s.second_monitored < 0 ? "1 " : "2 ") << (s.mesh != nullptr ? s.mesh->monitored : top_corner);
    if (s.second_monitored >= 0) o << ' ' << s.second_monitored;
    o << "\n"
      << "INITIAL STATE\nConsStress PoreP0 TriaxOut\n"
      << s.ConsStress << ' ' << s.PoreP0 << " 1\n";
    return o.str();
}

// Consistent nodal forces per radian of a uniform pressure p on the top edge
// (quadratic edge from r = 0 to R): p R^2 (0, 1/3, 1/6) at nodes 2, 3, 4.
inline std::string load_file(double p) {
    if (p == 0.0) return "0\n";
    std::ostringstream o;
    o.precision(12);
    const double f = p * radius * radius;
    o << "2\n3 0.0 " << -f / 3.0 << "\n4 0.0 " << -f / 6.0 << "\n";
    return o.str();
}

inline std::string displacement_file(double v) {
    if (std::fabs(v) >= 20.0) return "0\n";
    std::ostringstream o;
    o.precision(12);
    o << "3\n2 20.0 " << v << "\n3 20.0 " << v << "\n4 20.0 " << v << "\n";
    return o.str();
}

// The top nodes of a mesh moved axially by v per step.
inline std::string displacement_file(const mesh_layout& m, double v) {
    std::ostringstream o;
    o.precision(12);
    o << m.top_nodes.size() << "\n";
    for (int n : m.top_nodes) o << n << " 20.0 " << v << "\n";
    return o.str();
}

// Consistent radial loads of a lateral pressure p on a mesh's lateral face.
inline std::string lateral_load_file(const mesh_layout& m, double p) {
    std::ostringstream o;
    o.precision(12);
    o << m.lateral_shares.size() << "\n";
    for (const auto& [node, share] : m.lateral_shares)
        o << node << ' ' << -share * p * radius * height << " 0.0\n";
    return o.str();
}

struct run_result {
    int exit_code = -1;
    std::string console;
};

// Prepares a fresh folder named after the running test (and the suffix) and
// runs "kestrin <dir>/sample K0" in it, with the extra arguments after K0.
inline run_result run(const setup& s, fs::path& dir, const std::string& extra_args = "",
                      const std::string& folder_suffix = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    // The process id keeps two test runs at once (two build folders) apart.
    dir = fs::path(::testing::TempDir()) /
          ("kestrin_triaxial_" + name + folder_suffix + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path data = fs::path(KESTRIN_TEST_DATA) / "triaxial";
    fs::copy_file(data / "sample.BMP", dir / "sample.BMP");
    write_text(dir / "sample.INP", main_input(s));
    if (s.mesh == nullptr && s.lateral_pressure == 0.0) {
        fs::copy_file(data / "sample.MSH.INP", dir / "sample.MSH.INP");
        write_text(dir / "sample.LOAD.INP", load_file(s.top_pressure));
        write_text(dir / "sample.DISP.INP", displacement_file(s.top_displacement_per_step));
    } else {
        const mesh_layout m = s.mesh != nullptr ? *s.mesh : every_kind()[0];
        EXPECT_EQ(s.top_pressure, 0.0) << "a top pressure goes with the default mesh only";
        write_text(dir / "sample.MSH.INP", m.text);
        write_text(dir / "sample.LOAD.INP", lateral_load_file(m, s.lateral_pressure));
        write_text(dir / "sample.DISP.INP", displacement_file(m, s.top_displacement_per_step));
    }

    if (!s.load_text.empty()) write_text(dir / "sample.LOAD.INP", s.load_text);
    if (!s.displacement_text.empty()) write_text(dir / "sample.DISP.INP", s.displacement_text);

    const std::string command = "cd '" + dir.string() + "' && '" + KESTRIN_BIN + "' '" +
                                (dir / "sample").string() + "' K0 " + extra_args + " > console.txt 2>&1";
    run_result r;
    const int status = std::system(command.c_str());
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream c(dir / "console.txt");
    std::stringstream ss;
    ss << c.rdbuf();
    r.console = ss.str();
    return r;
}

// Rows of numbers of a table, header lines (starting with a letter) skipped.
inline std::vector<std::vector<double>> read_triax(const fs::path& p) {
    std::vector<std::vector<double>> rows;
    std::ifstream f(p);
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::vector<double> row;
        double v;
        while (in >> v) row.push_back(v);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// Stress state of one triaxial row at Gauss point g (from 0).
struct point_stress {
    double sr, sz, trz, st, u;
};
inline point_stress at_point(const std::vector<double>& row, int g) {
    const double* v = row.data() + 1 + 5 * g;
    return {v[0], v[1], v[2], v[3], v[4]};
}
// Deviator, compression positive, averaged over the nine points.
inline double deviator(const std::vector<double>& row) {
    double q = 0.0;
    for (int g = 0; g < 9; ++g) q += at_point(row, g).sr - at_point(row, g).sz;
    return q / 9.0;
}
inline double pore_pressure(const std::vector<double>& row) {
    double u = 0.0;
    for (int g = 0; g < 9; ++g) u += at_point(row, g).u;
    return u / 9.0;
}

// Total displacements (r, z) of the monitored node per increment, from its monitor file.
struct node_motion {
    int increment;
    double ur, uz;
};
inline std::vector<node_motion> read_monitor(const fs::path& p) {
    std::vector<node_motion> out;
    std::ifstream f(p);
    std::string line;
    while (std::getline(f, line)) {
        node_motion m{};
        if (std::sscanf(line.c_str(), "inc: %d u(act).x: %lf u(act).y: %lf", &m.increment, &m.ur, &m.uz) == 3)
            out.push_back(m);
    }
    return out;
}

// Committed stress of Gauss point g of element 0 and the total displacements
// of the nodes, from a numbered increment report.
struct report_state {
    std::vector<double> ur, uz;
    double stress[9][4];
};
inline report_state read_report(const fs::path& p) {
    report_state s{};
    std::ifstream f(p);
    int nodes = 0;
    double crit;
    f >> nodes >> crit;
    for (int n = 0; n < nodes; ++n) {
        double v[9];
        for (double& x : v) f >> x;
        s.ur.push_back(v[3]);
        s.uz.push_back(v[4]);
    }
    int elements = 0;
    f >> elements;
    double skip;
    for (int i = 0; i < 19 + 8; ++i) f >> skip; // element line, node list of the Q8
    for (int g = 0; g < 9; ++g) {
        double block[27];
        for (double& x : block) f >> x;
        for (int k = 0; k < 4; ++k) s.stress[g][k] = block[12 + k];
    }
    EXPECT_TRUE(static_cast<bool>(f)) << "report " << p << " shorter than expected";
    return s;
}

// State of one Gauss point in an increment report.
struct point_state {
    double stress[4]; // committed total stress (r, z, rz, theta), tension positive
    double yield_value;
    double pore_pressure;
    double hardening;
};

// Every Gauss point of every element of an increment report, in file order.
inline std::vector<point_state> read_points(const fs::path& p) {
    std::vector<point_state> out;
    std::ifstream f(p);
    int nodes = 0, elements = 0;
    double skip;
    f >> nodes >> skip;
    for (int i = 0; i < 9 * nodes; ++i) f >> skip;
    f >> elements;
    for (int e = 0; e < elements && f; ++e) {
        int number = 0, kind = 0;
        f >> number >> kind;
        for (int i = 0; i < 17; ++i) f >> skip;
        const int node_count = kind;
        const int point_count = kind == 3 ? 1 : kind == 4 ? 4 : kind == 6 ? 3 : 9;
        for (int i = 0; i < node_count; ++i) f >> skip;
        for (int g = 0; g < point_count; ++g) {
            double block[27];
            for (double& x : block) f >> x;
            point_state s{};
            for (int k = 0; k < 4; ++k) s.stress[k] = block[12 + k];
            s.yield_value = block[16];
            s.pore_pressure = block[25];
            s.hardening = block[26];
            out.push_back(s);
        }
    }
    EXPECT_TRUE(static_cast<bool>(f)) << "report " << p << " shorter than expected";
    return out;
}

// Mohr-Coulomb deviator at failure in triaxial compression for confining
// stress s3 (compression positive), cohesion c, friction angle phi (degrees).
inline double failure_deviator(double s3, double c, double phi_deg) {
    const double phi = phi_deg * 3.14159265358979323846 / 180.0;
    return 2.0 * (c * std::cos(phi) + s3 * std::sin(phi)) / (1.0 - std::sin(phi));
}

inline fs::path report_path(const fs::path& dir, int increment) {
    char name[32];
    std::snprintf(name, sizeof name, "sample.%03d.OUT.DAT", increment);
    return dir / name;
}

} // namespace triaxial
