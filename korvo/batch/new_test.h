// Working folders for a measured test:
//
//   korvo --new-test DIR MEASURED.exp.txt [--undrained] [--clay] [--steps N]
//
// writes, for the test NAME (MEASURED without ".exp.txt"),
//   DIR/NAME.exp.txt                 a copy of the measured file
//   DIR/FEM/NAME.INP                 main input: two stages, viscoplastic
//                                    procedure, the confining stress of the
//                                    first measured row (tension positive),
//                                    monitored nodes 2 (outer top corner, the
//                                    triaxial table's) and 3 (outer base corner)
//   DIR/FEM/NAME.MSH.INP             one four-node element of the measured
//                                    height and radius, axis and base supported
//                                    (it stays homogeneous after the peak)
//   DIR/FEM/NAME.BMP                 8-bit palette map, one pixel per cm,
//                                    material set 1 over the whole specimen
//   DIR/FEM/NAME.LOAD.INP            no forces
//   DIR/FEM/NAME.DISP.INP            the top moved down in N equal steps to the
//                                    last measured axial strain
//   DIR/GA/NAME.GA                   search ranges for sand (or clay) built
//                                    from the test's first estimates, a
//                                    population and generation count of about
//                                    a minute's identification
//   DIR/NAME.estimates.txt           the first estimates (first_estimates.h)
// ready for korvo --batch or the window. Several tests share a folder under
// distinct names; no file of a test is ever replaced. A folder that holds
// tests of one material makes a series: DIR/GA/series.GA joins their ranges
// with the cohesions free (series_ranges), rewritten as tests are added (the
// one before kept as series.GA.previous); drained and undrained tests get a
// series file each (series.GA, series-undrained.GA), and an oedometer test
// joins the drained one (series_folder.h). An oedometer test gets its ring,
// its measured stress path and the ranges of oedometer_ranges.h.
//
//   korvo --new-test DIR --widen NAME
//
// widens the range of the parameter NAME in every GA file of DIR/GA (each
// file's previous text kept as FILE.previous).
#pragma once

#include "first_estimates.h"

#include <string>

namespace korvo {

// The independent searches (--starts) of the commands --new-test prints, for
// one test and for a series.
constexpr int new_test_starts = 6;
// An undrained test alone: its paths contract and dilate, and on the real
// extension tests TMU10 and TMU12 six starts ended in fits whose objectives
// lay 100 % and 70 % apart from seed to seed, eighteen within 3.7 % and
// 0.9 % (residual angles within 0.15 deg).
constexpr int new_undrained_test_starts = 18;

struct NewTestRequest {
    std::string dir;
    std::string measured_path;
    bool undrained = false;
    bool clay = false;
    int steps = 100;
};

// Generic ranges for the soil and drainage asked for, written when the
// measured file is too short for first estimates.
void search_ranges(bool clay, bool undrained, ParameterRange (&ranges)[18]);

// The ranges --new-test writes for a test with these estimates: those of
// ranges_from_estimates and, undrained, the pore-fluid stiffness.
void test_ranges(const FirstEstimates& estimates, bool clay, ParameterRange (&ranges)[18]);

// Writes the file through a temporary name; an existing one is kept as
// path + ".previous" (a user's own edits are never lost). Raises KorvoError.
void replace_file(const std::string& path, const std::string& bytes);

// A range widened by half its width on either side (a held value freed
// around itself), within the values the model admits. false for an unknown name.
bool widened_range(const std::string& name, double& min, double& max);

// Widens NAME in every GA file of DIR/GA; "" on success, else the error.
std::string widen_ranges(const std::string& dir, const std::string& name, std::string& report);

// Pore-fluid stiffness of an undrained test [kPa]: 100 times the skeleton's
// bulk modulus E / (3 (1 - 2 nu)) at the centres of the E [MPa] and nu
// ranges, so that the specimen's volume changes by about 1 % of what the
// skeleton alone would allow.
double undrained_fluid_stiffness(double young_mpa, double poisson);

// Returns "" on success, else the error text; `report` says what was chosen.
std::string make_new_test(const NewTestRequest& request, std::string& report);

// argv after "--new-test"; prints usage or errors to stderr. Its option table
// and the command: cli/tool_options.cpp, cli/tool_commands.cpp.
int run_new_test(int argc, char** argv);

} // namespace korvo
