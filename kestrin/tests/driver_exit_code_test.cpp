// The solver's exit code tells a run that ended on a non-finite solution (3,
// after writing its outputs) and a Newton-Raphson run that could not reach
// equilibrium (4, a step committed beyond the collapse limit) from one that
// ended normally (0).
#include "triaxial_run.h"

namespace {

using namespace triaxial;

struct exit_case {
    const char* name;
    double OverRelax, CollapseErr, ErrTol;
    int AutoStep;
    int exit_code;
    const char* console_line; // must appear on the console
};

// Over-relaxing the constant-stiffness residual by 10 multiplies the error by
// about 9 per iteration, so with no collapse limit in reach the state
// overflows to infinity and NaN. A collapse limit of 1e-12 instead ends the
// stage by the collapse criterion after one halving: that step is out of
// equilibrium, and the run says so.
const exit_case exit_cases[] = {
    {"NonFiniteSolution", 10.0, 1.0e300, 1.0e-12, 0, 3,
     "Error! A calculation stage ended on a non-finite solution (exit code 3)."},
    {"CollapseCriterion", 1.0, 1.0e-12, 1.0e-6, 1, 4,
     "Error! A calculation stage could not reach equilibrium"},
};

class SolverExitCode : public ::testing::TestWithParam<exit_case> {};

TEST_P(SolverExitCode, TellsAFailedEndFromANormalOne) {
    const exit_case& c = GetParam();
    setup s;
    s.ConsStress = 0.0;
    s.ViscoFlag = 0;
    s.DEPuse = 0;
    s.dLoad = 0.25;
    s.ITmax = 1000;
    s.OverRelax = c.OverRelax;
    s.CollapseErr = c.CollapseErr;
    s.ErrTol = c.ErrTol;
    s.AutoStep = c.AutoStep;
    fs::path dir;
    const run_result r = run(s, dir);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.console;
    EXPECT_NE(r.console.find(c.console_line), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("Numerical instability") != std::string::npos, c.exit_code == 3);
    // Written either way: the coordinator's watched files and the final stresses.
    for (const char* suffix : {".CTR", ".matlab.txt", ".LOAD.DISP.TXT", ".4.TXT", ".SIG.TXT"})
        EXPECT_TRUE(fs::exists(dir / (std::string("sample") + suffix))) << suffix;
}

INSTANTIATE_TEST_SUITE_P(Ends, SolverExitCode, ::testing::ValuesIn(exit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
