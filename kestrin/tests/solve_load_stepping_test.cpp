// Load stepping of the Newton-Raphson and viscoplastic procedures on a
// scripted two-spring model, so that the step counts, halvings and failure
// paths can be provoked exactly where a test needs them.
//
// Unknowns: node 0 (r = 0, z = 1), node 1 (r = 2, z = 3). Spring S1 joins
// z0 and z1 with force k d + a d^3 (d = z1 - z0); spring S2 holds z1 to the
// ground with force k z1. The radial unknowns are supported. The element's
// Gauss point 0 carries the two displacements as its "strain" so that the
// procedures' begin/commit bookkeeping moves them like real state.
#include "io/run_files.h"
#include "model/model_store.h"
#include "solve/element_loops.h"
#include "solve/solve_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace kestrin;
namespace fs = std::filesystem;

struct spring_script {
    double k = 100.0;
    double a = 0.0;
    int fail_increment = 0; // increment whose first attempts cannot converge
    int fail_attempts = 0;  // how many attempts of it fail
    int attempts_seen = 0;
    int nan_from_iteration = 0; // viscoplastic: relaxation load turns NaN
    int nan_at_increment = 0;   // Newton-Raphson: internal force turns NaN from iteration 2
} script;

double z0_total(const element_record& el) {
    return el.gp_strain[0][0] + el.gp_dstrain[0][0];
}
double z1_total(const element_record& el) {
    return el.gp_strain[0][1] + el.gp_dstrain[0][1];
}

void chain_stiffness(int) {
    double k1 = script.k;
    if (model.settings.DEPuse == 1) {
        const element_record& el = model.elements[0];
        const double d = z1_total(el) - z0_total(el);
        k1 += 3.0 * script.a * d * d;
    }
    const double k = script.k;
    model.Km[0][0] += k;
    model.Km[2][2] += k;
    model.Km[1][1] += k1;
    model.Km[1][3] -= k1;
    model.Km[3][1] -= k1;
    model.Km[3][3] += k1 + k;
}

void chain_stress(int e, int vp) {
    element_record& el = model.elements[e];
    if (vp == 0) {
        if (model.iteration_no == 1 && model.increment_no == script.fail_increment) ++script.attempts_seen;
        el.gp_dstrain[0][0] += model.du[1];
        el.gp_dstrain[0][1] += model.du[3];
        el.gp_yield_value[0] = -1.0;
        el.gp_plastic[0] = 0;
    } else {
        el.gp_dstrain[0][0] = model.du[1];
        el.gp_dstrain[0][1] = model.du[3];
        el.gp_yield_value[0] = 1.0; // beyond CritLimit: keeps the step iterating
        el.gp_plastic[0] = 1;
    }
}

void chain_visco(int e) {
    model.elements[e].gp_vp_stress[0][1] = 0.1;
}

void chain_internal_forces(int e, int vp) {
    const element_record& el = model.elements[e];
    if (vp == 1) {
        const bool broken = script.nan_from_iteration > 0 && model.iteration_no >= script.nan_from_iteration;
        model.f_int[3] += broken ? std::nan("") : el.gp_vp_stress[0][1];
        return;
    }
    const double z0 = z0_total(el), z1 = z1_total(el), d = z1 - z0;
    const double s1 = script.k * d + script.a * d * d * d;
    model.f_int[1] -= s1;
    model.f_int[3] += s1 + script.k * z1;
    const bool failing =
        model.increment_no == script.fail_increment && script.attempts_seen <= script.fail_attempts;
    // an out-of-balance force that grows with every iteration: no correction removes it
    if (failing) model.f_int[3] += 1.0e3 * model.iteration_no;
    if (model.increment_no == script.nan_at_increment && model.iteration_no >= 2)
        model.f_int[3] = std::nan("");
}

const kind_routines chain{chain_stiffness, chain_stress, chain_visco, chain_internal_forces};

} // namespace

// The model's one element kind for these tests.
const kestrin::kind_routines* kestrin::routines_of_kind(int) {
    return &chain;
}

namespace {

class ChainModel : public ::testing::Test {
  protected:
    fs::path dir;
    fs::path old_cwd;
    std::string console;

    void SetUp() override {
        script = spring_script{};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::path(::testing::TempDir()) / ("kestrin_solve_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        old_cwd = fs::current_path();
        fs::current_path(dir); // "Errors.txt" goes to the working folder
        ASSERT_TRUE(derive_file_names((dir / "chain").c_str()));

        reset_model();
        add_node(0, 0.0, 0.0);
        add_node(1, 0.0, 1.0);
        model.element_count = 1;
        model.elements[0].type = kind_Q8;
        model.gauss_point_count = 1;
        model.monitor_count = 1;
        model.monitor_nodes[0] = 1;
        run_settings& s = model.settings;
        s = run_settings{};
        s.dLoad = 0.25;
        s.LoadEnd = 1.0;
        s.AutoStep = 1;
        s.ViolCrit = 1.0;
        s.CritLimit = 0.01;
        s.ErrTol = 1.0e-9;
        s.ITmax = 60;
        s.OverRelax = 1.0;
        s.CollapseErr = 0.1;
        for (int i = 0; i < max_dofs; ++i) {
            model.f_ext[i] = model.u_act[i] = model.u_ela[i] = model.du_ela[i] = 0.0;
            model.f_step[i] = 0.0;
        }
        model.increment_no = 0;
        model.error_measure = 0.0;
    }
    void TearDown() override { fs::current_path(old_cwd); }

    void support(double z0_value) {
        add_constraint(0, 0.0, z0_value);
        add_constraint(1, 0.0, free_component);
    }
    int run() {
        ::testing::internal::CaptureStdout();
        const int code = solve_stage();
        std::fflush(stdout);
        console = ::testing::internal::GetCapturedStdout();
        if (std::getenv("SHOW_CONSOLE")) std::fputs(console.c_str(), stderr);
        return code;
    }
    bool printed(const char* text) const { return console.find(text) != std::string::npos; }
    bool report_exists(int increment) const {
        char name[max_path];
        report_name(increment, name, sizeof name);
        return fs::exists(name);
    }
};

struct SteppingCase {
    const char* name;
    int depuse; // 0 constant stiffness, 1 tangent stiffness
    int auto_step;
    int fail_attempts; // failing attempts of increment 2
    int increments;    // increment_no at the end of the stage
    int halvings;
    bool halved_text;
    int code; // what the stage returns: 4 when a step was committed out of balance
};

class LoadStepping : public ChainModel, public ::testing::WithParamInterface<SteppingCase> {};

TEST_P(LoadStepping, StepsHalvingsAndCollapseHandling) {
    const SteppingCase& c = GetParam();
    model.settings.DEPuse = c.depuse;
    model.settings.AutoStep = c.auto_step;
    script.fail_increment = c.fail_attempts > 0 ? 2 : 0;
    script.fail_attempts = c.fail_attempts;
    support(free_component);
    const double total_load = 10.0;
    model.f_step[3] = total_load * model.settings.dLoad;

    ASSERT_EQ(run(), c.code);
    EXPECT_EQ(model.increment_no, c.increments);
    EXPECT_EQ(model.total_increments, c.increments);
    EXPECT_EQ(model.halvings, c.halvings);
    EXPECT_EQ(printed("1 : Decreasing step size."), c.halved_text);
    EXPECT_EQ(printed("System collapsed!"), c.fail_attempts > 0);
    EXPECT_TRUE(report_exists(c.increments));
    EXPECT_FALSE(report_exists(c.increments + 1));
    EXPECT_TRUE(printed("Total increments: "));
    if (c.fail_attempts == 0 || (c.halvings > 0 && c.increments == 7)) {
        // Every accepted step balanced: the whole load is on and taken up.
        EXPECT_NEAR(model.f_ext[3], total_load, 1e-12);
        EXPECT_NEAR(model.u_act[3], total_load / script.k, 1e-9);
        EXPECT_NEAR(model.load_factor, 1.0, 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadStepping,
    ::testing::Values(SteppingCase{"FourQuarterStepsConstant", 0, 1, 0, 4, 0, false, 0},
                      SteppingCase{"FourQuarterStepsTangent", 1, 1, 0, 4, 0, false, 0},
                      // step 2 halved: 0.25, then six steps of 0.125
                      SteppingCase{"HalvingInStepTwoConstant", 0, 1, 1, 7, 1, true, 0},
                      SteppingCase{"HalvingInStepTwoTangent", 1, 1, 1, 7, 1, true, 0},
                      // no automatic steps: the collapse is reported, the stage goes on and
                      // returns that a step was committed out of balance
                      SteppingCase{"CollapseWithoutAutoStepContinues", 0, 0, 1, 4, 0, false, 4},
                      // the repeated step fails again: accepted, and the stage ends there
                      SteppingCase{"HalvingsUsedUpEndStage", 0, 1, 2, 2, 1, true, 4}),
    [](const auto& info) { return std::string(info.param.name); });

class PrescribedDisplacement : public ChainModel, public ::testing::WithParamInterface<int> {};

TEST_P(PrescribedDisplacement, MovesByItsValueOncePerStep) {
    // No load at all: the stage is driven by z0 alone, and the nonlinear
    // spring needs several iterations per step.
    model.settings.DEPuse = GetParam();
    script.a = 1.0e7;
    const double v = 0.001;
    support(v);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(model.increment_no, 4);
    EXPECT_NEAR(model.u_act[1], 4.0 * v, 1e-15);
    // equilibrium of the unloaded node 1: S1 + S2 = 0
    const double z1 = model.u_act[3], d = z1 - model.u_act[1];
    const double s1 = script.k * d + script.a * d * d * d;
    EXPECT_NEAR(s1, -script.k * z1, 1e-6 * script.k * z1);
    EXPECT_GT(model.total_iterations, 4); // the nonlinearity was iterated
    EXPECT_FALSE(printed("nan"));
    EXPECT_FALSE(printed("System collapsed!"));
}

INSTANTIATE_TEST_SUITE_P(Stiffness, PrescribedDisplacement, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Constant" : "Tangent"; });

TEST_F(ChainModel, ViscoplasticNonFiniteSolutionStopsWithReport) {
    model.settings.ViscoFlag = 1;
    script.nan_from_iteration = 2;
    support(free_component);
    model.f_step[3] = 2.5;
    ASSERT_EQ(run(), stage_non_finite); // the run exits with its own code for this
    EXPECT_TRUE(fs::exists(dir / "Errors.txt"));
    EXPECT_TRUE(printed("Error! Numerical instability."));
    EXPECT_EQ(model.increment_no, 1); // the stage ended after the broken step
    EXPECT_TRUE(report_exists(1));
    // committed with the last finite solution: step load plus one relaxation load
    for (int i = 0; i < model.dof_count; ++i) EXPECT_TRUE(std::isfinite(model.u_act[i])) << i;
    EXPECT_NEAR(model.u_act[3], (2.5 + 0.1) / script.k, 1e-12);
}

TEST_F(ChainModel, ViscoplasticStepWithoutViolationTakesOnePseudoTimeStep) {
    model.settings.ViscoFlag = 1;
    model.settings.CritLimit = 2.0; // the scripted yield value 1.0 is within the tolerance
    support(free_component);
    model.f_step[3] = 2.5;
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(model.increment_no, 4);
    EXPECT_EQ(model.total_iterations, 4);
    EXPECT_TRUE(printed("I/P/V/T/dt : 1/1/0/1/1.000000E+000"));
    EXPECT_FALSE(printed("I/P/V/T/dt/E"));
    EXPECT_NEAR(model.u_act[3], 10.0 / script.k, 1e-12);
}

TEST_F(ChainModel, IterationLimitEndsStepAfterOneMoreIteration) {
    // A stiff nonlinear spring converging slowly with the constant stiffness:
    // the limit test iteration_no > ITmax ends the step after iteration 6.
    script.a = 1.0e8;
    model.settings.ITmax = 5;
    model.settings.ErrTol = 1.0e-14;
    model.settings.CollapseErr = 1.0e9;
    model.settings.LoadEnd = 0.25;
    support(0.001);
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(printed("I/P/V/T/E/C1/C2 : 6/"));
    EXPECT_FALSE(printed("I/P/V/T/E/C1/C2 : 7/"));
    EXPECT_EQ(model.total_iterations, 6);
}

TEST_F(ChainModel, ViolationWithoutPlasticPointsReportsFullShare) {
    // A negative CritLimit counts the elastic point as violated but not plastic.
    model.settings.CritLimit = -2.0;
    model.settings.LoadEnd = 0.25;
    support(free_component);
    model.f_step[3] = 2.5;
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(printed("Maximum number of violated points (100.00%) exceeded 100.00%"));
    EXPECT_FALSE(printed("inf"));
    EXPECT_FALSE(printed("nan"));
}

TEST_F(ChainModel, ViscoplasticPersistentViolationChangesStepSizeAndStops) {
    // The scripted point never returns to the yield surface and ViolCrit 0
    // keeps every step iterating: the step runs to ITmax + 1 iterations,
    // halves dLoad from iteration 18 (> 0.85 x 20) until AutoStep changes are
    // made, and the stage stops after this step.
    run_settings& s = model.settings;
    s.ViscoFlag = 1;
    s.ViolCrit = 0.0;
    s.ITmax = 20;
    s.AutoStep = 2;
    support(free_component);
    model.f_step[3] = 2.5;
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(model.increment_no, 1);
    EXPECT_EQ(model.total_iterations, 21);
    EXPECT_TRUE(printed("I/P/V/T/dt/E : 21/"));
    EXPECT_TRUE(printed("%\nChanging step size: 1\nI/P/V/T/dt/E : 19/"));
    EXPECT_TRUE(printed("%\nChanging step size: 2\nI/P/V/T/dt/E : 20/"));
    EXPECT_FALSE(printed("Changing step size: 1\nI/P/V/T/dt/E : 18/")) << "not before iteration 18";
    EXPECT_FALSE(printed("Changing step size: 3"));
    EXPECT_DOUBLE_EQ(s.dLoad, 0.0625);
    EXPECT_DOUBLE_EQ(model.f_step[3], 2.5 / 4.0);
    EXPECT_TRUE(printed("Maximum number of violated points (100.00%) exceeded 0.00%"));
}

TEST_F(ChainModel, ViscoplasticNonFiniteFirstSolutionEndsStageWithMessage) {
    model.settings.ViscoFlag = 1;
    support(free_component);
    model.f_step[3] = std::nan("");
    ASSERT_EQ(run(), stage_non_finite); // the run exits with its own code for this
    EXPECT_EQ(model.increment_no, 1);
    EXPECT_TRUE(printed("Error! Numerical instability."));
    EXPECT_FALSE(report_exists(1)) << "the broken step is neither committed nor written";
    EXPECT_FALSE(fs::exists(dir / "Errors.txt"));
    EXPECT_TRUE(printed("Total increments: 1"));
}

TEST_F(ChainModel, NonPositiveLoadStepEndsStageInsteadOfLoopingForever) {
    model.settings.dLoad = 0.0;
    support(free_component);
    model.f_step[3] = 1.0;
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(model.increment_no, 0);
    EXPECT_TRUE(printed("Error! Load step dLoad must be positive."));
    EXPECT_FALSE(report_exists(1));
}

TEST_F(ChainModel, NonFiniteErrorEndsIterationsAndCountsAsCollapse) {
    // NaN compares false with every limit: without a guard each step would
    // run to ITmax and be accepted without a collapse message.
    model.settings.AutoStep = 0;
    model.settings.ITmax = 50;
    script.a = 1.0e7;
    script.nan_at_increment = 2;
    support(0.001);
    ASSERT_EQ(run(), stage_non_finite); // the run exits with its own code for this
    // The broken step ends the stage: nothing after it is solved.
    EXPECT_EQ(model.increment_no, 2);
    EXPECT_TRUE(printed("Error! Numerical instability."));
    EXPECT_FALSE(printed("Load : 75.00%"));
    const std::size_t from = console.find("Load : 50.00%");
    ASSERT_NE(from, std::string::npos);
    const std::string step2 = console.substr(from);
    EXPECT_NE(step2.find("I/P/V/T/E/C1/C2 : 2/"), std::string::npos);
    EXPECT_EQ(step2.find("I/P/V/T/E/C1/C2 : 3/"), std::string::npos) << step2;
    EXPECT_TRUE(step2.find("System collapsed! Error (nan%)") != std::string::npos ||
                step2.find("System collapsed! Error (-nan%)") != std::string::npos)
        << step2;
}

struct SingularCase {
    const char* name;
    int visco_flag;
    int depuse;
    const char* message;
};

class SingularStiffness : public ChainModel, public ::testing::WithParamInterface<SingularCase> {};

TEST_P(SingularStiffness, StageStopsWithExitCodeOneAndNoSummary) {
    const SingularCase& c = GetParam();
    model.settings.ViscoFlag = c.visco_flag;
    model.settings.DEPuse = c.depuse;
    model.iteration_no = 3; // left by earlier work; the message shows it
    script.k = 0.0;         // no stiffness at all
    support(free_component);
    model.f_step[3] = 1.0;
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(printed(c.message)) << console;
    EXPECT_FALSE(printed("Total increments"));
    EXPECT_FALSE(report_exists(1));
}

INSTANTIATE_TEST_SUITE_P(
    Procedures, SingularStiffness,
    ::testing::Values(SingularCase{"ConstantStiffness", 0, 0,
                                   "Inverting stiffness matrix: Error!\n Iter: 3. KmINVERSE exitcode : \n"},
                      SingularCase{"TangentStiffness", 0, 1,
                                   "Gauss elimination process: Error!\n Iter: 1. GAUSS exitcode : \n"},
                      SingularCase{"Viscoplastic", 1, 0,
                                   "Inverting stiffness matrix: Error!\nKmINVERSE exitcode : \n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A smaller step applies a proportionally smaller support movement, so the
// stage still ends with the support moved by (LoadEnd / input dLoad) x v.
TEST_F(ChainModel, HalvedStepMovesPrescribedSupportByHalfTheValue) {
    script.fail_increment = 2;
    script.fail_attempts = 1;
    const double v = 0.001;
    support(v);
    model.f_step[3] = 2.5; // a load as well, against which the failure is measured
    ASSERT_EQ(run(), 0);
    ASSERT_EQ(model.increment_no, 7);
    EXPECT_NEAR(model.u_act[1], 4.0 * v, 1e-15);
}

TEST_F(ChainModel, ViscoplasticStepChangeMovesPrescribedSupportByHalfTheValue) {
    // Iteration 2 exceeds 0.85 x ITmax: dLoad is halved for the later steps.
    run_settings& s = model.settings;
    s.ViscoFlag = 1;
    s.ITmax = 2;
    s.CollapseErr = 1.0e9;
    const double v = 0.001;
    support(v);
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(printed("Changing step size: 1"));
    EXPECT_EQ(model.increment_no, 1 + 6); // 0.25, then six steps of 0.125
    EXPECT_NEAR(model.u_act[1], 4.0 * v, 1e-15);
}

} // namespace
