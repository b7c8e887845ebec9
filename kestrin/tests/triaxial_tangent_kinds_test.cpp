// Confined compression with the tangent-stiffness Newton-Raphson procedure,
// meshed with every element kind: from zero stress a lateral pressure grows
// with the load factor to s3 = 100 kPa while the top is pushed down 2 %. The
// specimen strains uniformly, which every kind represents exactly, so every
// Gauss point must end on the Mohr-Coulomb strength at s3:
//   q_f = 2 (c cos(phi) + s3 sin(phi)) / (1 - sin(phi)) = 203.46 kPa
// for c = 1 kPa, phi = 30 degrees.
#include "triaxial_run.h"

namespace {

using namespace triaxial;

constexpr double s3 = 100.0;

struct tangent_case {
    mesh_layout mesh;
    int steps;
};

std::vector<tangent_case> tangent_cases() {
    std::vector<tangent_case> out;
    for (const mesh_layout& m : every_kind())
        for (int steps : {20, 100}) out.push_back({m, steps});
    return out;
}

class TangentStiffnessKinds : public ::testing::TestWithParam<tangent_case> {};

TEST_P(TangentStiffnessKinds, ConfinedCompressionReachesTheFailureDeviator) {
    const tangent_case& c = GetParam();
    setup s;
    s.mesh = &c.mesh;
    s.mat.c0 = s.mat.cp = s.mat.cr = 1.0;
    s.ConsStress = 0.0;
    s.lateral_pressure = s3;
    s.ViscoFlag = 0;
    s.DEPuse = 1;
    s.ErrTol = 1.0e-6;
    s.ITmax = 200;
    s.ViolCrit = 1.0;
    s.dLoad = 1.0 / c.steps;
    s.top_displacement_per_step = -0.02 * height / c.steps;
    fs::path dir;
    const run_result r = run(s, dir);
    ASSERT_EQ(r.exit_code, 0) << r.console;
    EXPECT_EQ(r.console.find("System collapsed!"), std::string::npos) << "no step may diverge";

    const double q_f = failure_deviator(s3, s.mat.cp, s.mat.phip);
    const std::vector<point_state> points = read_points(report_path(dir, 1 + c.steps));
    ASSERT_EQ(points.size(),
              static_cast<std::size_t>(c.mesh.points) * (c.mesh.kind == 3 || c.mesh.kind == 4 ? 4
                                                         : c.mesh.kind == 6                   ? 2
                                                                                              : 1));
    for (std::size_t g = 0; g < points.size(); ++g) {
        const point_state& p = points[g];
        EXPECT_NEAR(p.stress[0] - p.stress[1], q_f, 0.005 * q_f) << "point " << g;
        EXPECT_NEAR(-p.stress[0], s3, 0.005 * s3) << "point " << g << ": lateral stress is the cell pressure";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, TangentStiffnessKinds, ::testing::ValuesIn(tangent_cases()),
                         [](const auto& info) {
                             return std::string(info.param.mesh.name) + "_" +
                                    std::to_string(info.param.steps) + "Steps";
                         });

} // namespace
