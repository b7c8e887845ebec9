// A drained triaxial compression of the specimen (radius 19 mm, height
// 76 mm), meshed once with each element kind and calculated by the program
// with the viscoplastic procedure: every mesh must level off at the same
// Mohr-Coulomb failure deviator. The specimen strains uniformly, which every
// kind represents exactly.
#include "elements/element_kinds.h"
#include "model/model_store.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double sigma3 = 100.0; // cell pressure, compression positive
constexpr double cohesion = 10.0;
constexpr double friction = 30.0; // degrees
constexpr int steps = 100;

// Quadratic meshes number their nodes 0 (0,0), 1 (0,H/2), 2 (0,H), 3 (R/2,H),
// 4 (R,H), 5 (R,H/2), 6 (R,0), 7 (R/2,0), 8 (R/2,H/2); linear ones 0 (0,0),
// 1 (0,H), 2 (R,H), 3 (R,0). Elements are listed clockwise (r right, z up).
// The axis is held radially, the base axially; the lateral face is free.
const char* const quadratic_nodes = "0 0\n0 0.038\n0 0.076\n0.0095 0.076\n0.019 0.076\n0.019 0.038\n"
                                    "0.019 0\n0.0095 0\n0.0095 0.038\n";
const char* const quadratic_constraints = "5\n0 0.0 0.0\n1 0.0 20.0\n2 0.0 20.0\n7 20.0 0.0\n6 20.0 0.0\n";
const char* const linear_mesh_nodes = "4\n0 0\n0 0.076\n0.019 0.076\n0.019 0\n";
const char* const linear_constraints = "3\n0 0.0 0.0\n1 0.0 20.0\n3 20.0 0.0\n";

struct mesh_case {
    const char* name;
    int kind;
    std::string mesh;
    std::vector<int> top_nodes; // moved down by the second stage
    int monitored;              // top node on the lateral face
};

std::string quadratic(int node_count, const char* elements) {
    std::string nodes = quadratic_nodes;
    if (node_count == 8) nodes = nodes.substr(0, nodes.rfind("0.0095 0.038\n"));
    return std::to_string(node_count) + "\n" + nodes + elements + quadratic_constraints;
}
std::string linear(const char* elements) {
    return std::string(linear_mesh_nodes) + elements + linear_constraints;
}

std::vector<mesh_case> mesh_cases() {
    return {
        {"Q8", kestrin::kind_Q8, quadratic(8, "1\n8 0 1 2 3 4 5 6 7\n"), {2, 3, 4}, 4},
        {"Q9", kestrin::kind_Q9, quadratic(9, "1\n9 0 1 2 3 4 5 6 7 8\n"), {2, 3, 4}, 4},
        {"Q4", kestrin::kind_Q4, linear("1\n4 0 1 2 3\n"), {1, 2}, 2},
        {"T3", kestrin::kind_T3, linear("2\n3 0 1 2\n3 0 2 3\n"), {1, 2}, 2},
        {"T6", kestrin::kind_T6, quadratic(9, "2\n6 0 1 2 3 4 8\n6 0 8 4 5 6 7\n"), {2, 3, 4}, 4},
    };
}

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
}

// An 8 x 8 eight-bit bitmap whose every pixel is material set 1.
void write_bitmap(const fs::path& p) {
    std::vector<unsigned char> b;
    auto u16 = [&](unsigned v) {
        b.push_back(v & 0xff);
        b.push_back((v >> 8) & 0xff);
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    const unsigned pixels_at = 14 + 40 + 256 * 4;
    b.push_back('B');
    b.push_back('M');
    u32(pixels_at + 64);
    u32(0);
    u32(pixels_at);
    u32(40);
    u32(8);
    u32(8);
    u16(1);
    u16(8);
    u32(0);
    u32(64);
    u32(3780);
    u32(3780);
    u32(256);
    u32(256);
    for (unsigned i = 0; i < 256; ++i) u32(i * 0x010101u);
    for (int i = 0; i < 64; ++i) b.push_back(1);
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::string main_input(int monitored) {
    std::ostringstream o;
    o << "FT09\nMATERIAL SETS\nSets MatIdent\n1 1\n"
      << "Set rho E nu Kw phi0 c0 kf1 kf2 phip kc1 kc2 cp kf3 phir kc3 cr psif psir\n"
      << "1 0 40 0.3 0 " << friction << ' ' << cohesion << " 100 200 " << friction << " 100 200 " << cohesion
      << " 300 " << friction << " 300 " << cohesion << " 0 0\n"
      << "LOAD STEPPING\ndLoad LoadEnd AutoStep RedFactor\n0.01 1.0 0 1.0\n"
      << "ITERATION CONTROL\nViolCrit CritLimit SStol SSmax ErrTol ITmax OverRelax\n"
      << "0.0 1.0E-002 1.0E-004 10 1.0E-004 500 1.0\n"
      << "CollapseErr DEPuse ViscoFlag VpStepOpt\n1.0 0 1 1\n"
      << "MONITORED NODES\nCount Nodes\n1 " << monitored << "\n"
      << "INITIAL STATE\nConsStress PoreP0 TriaxOut\n"
      << -sigma3 << " 0.0 1\n";
    return o.str();
}

std::string displacement_file(const std::vector<int>& top) {
    std::ostringstream o;
    o << top.size() << "\n";
    for (int n : top) o << n << " 20.0 -7.6E-005\n";
    return o.str();
}

// Numeric rows of the triaxial table (the header line is skipped).
std::vector<std::vector<double>> read_rows(const fs::path& p) {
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

// Deviator (compression positive) averaged over the points of a row:
// the load value, then (sr, sz, trz, st, u) per Gauss point.
double deviator(const std::vector<double>& row) {
    const int points = static_cast<int>(row.size() - 1) / 5;
    double q = 0.0;
    for (int g = 0; g < points; ++g) q += row[1 + 5 * g] - row[2 + 5 * g];
    return q / points;
}

double failure_deviator() {
    const double phi = friction * 3.14159265358979323846 / 180.0;
    return 2.0 * (cohesion * std::cos(phi) + sigma3 * std::sin(phi)) / (1.0 - std::sin(phi));
}

TEST(ElementKindsTriaxial, EveryKindReachesTheSameFailureDeviator) {
    const double qf = failure_deviator();
    for (const mesh_case& c : mesh_cases()) {
        ASSERT_TRUE(kestrin::kind_is_known(c.kind)) << c.name;
        const fs::path dir =
            fs::path(::testing::TempDir()) /
            (std::string("kestrin_kinds_triaxial_") + c.name + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        write_text(dir / "sample.INP", main_input(c.monitored));
        write_text(dir / "sample.MSH.INP", c.mesh);
        write_bitmap(dir / "sample.BMP");
        write_text(dir / "sample.LOAD.INP", "0\n");
        write_text(dir / "sample.DISP.INP", displacement_file(c.top_nodes));
        const std::string command = "cd '" + dir.string() + "' && '" + KESTRIN_BIN + "' '" +
                                    (dir / "sample").string() + "' K0 > console.txt 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.name << ": see " << (dir / "console.txt");

        const std::vector<std::vector<double>> rows = read_rows(dir / "sample.triax.txt");
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(steps + 1)) << c.name;
        const std::size_t points = static_cast<std::size_t>(kestrin::kind_gauss_count(c.kind));
        for (const auto& row : rows) ASSERT_EQ(row.size(), 1 + 5 * points) << c.name << ": complete lines";
        for (std::size_t i = rows.size() - 20; i < rows.size(); ++i)
            EXPECT_NEAR(deviator(rows[i]), qf, 0.01 * qf) << c.name << " row " << i;
    }
}

} // namespace
