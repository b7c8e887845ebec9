// Working folders for a measured test:
//
//   korvo --new-test DIR MEASURED.exp.txt [--undrained] [--clay] [--steps N]
//
// writes, for the test NAME (MEASURED without ".exp.txt"),
//   DIR/NAME.exp.txt                 a copy of the measured file
//   DIR/FEM/NAME.INP                 main input: two stages, viscoplastic
//                                    procedure, the confining stress of the
//                                    first measured row (tension positive),
//                                    monitored node 4 (outer top corner)
//   DIR/FEM/NAME.MSH.INP             one eight-node element of the measured
//                                    height and radius, axis and base supported
//   DIR/FEM/NAME.BMP                 8-bit palette map, one pixel per cm,
//                                    material set 1 over the whole specimen
//   DIR/FEM/NAME.LOAD.INP            no forces
//   DIR/FEM/NAME.DISP.INP            the top moved down in N equal steps to the
//                                    last measured axial strain
//   DIR/GA/NAME.GA                   search ranges for sand (or clay), a
//                                    population and generation count of about
//                                    a minute's identification
// ready for korvo --batch or the window. Several tests share a folder under
// distinct names; no existing file is ever replaced.
#pragma once

#include <string>

namespace korvo {

struct NewTestRequest {
    std::string dir;
    std::string measured_path;
    bool undrained = false;
    bool clay = false;
    int steps = 100;
};

// The search range of one of the 18 material parameters (equal bounds: held
// fixed), in the units of the solver's material line.
struct ParameterRange {
    const char* name;
    double min, max;
};

// The ranges --new-test writes for the soil and drainage asked for.
void search_ranges(bool clay, bool undrained, ParameterRange (&ranges)[18]);

// Pore-fluid stiffness of an undrained test [kPa]: 100 times the skeleton's
// bulk modulus E / (3 (1 - 2 nu)) at the centres of the E [MPa] and nu
// ranges, so that the specimen's volume changes by about 1 % of what the
// skeleton alone would allow.
double undrained_fluid_stiffness(double young_mpa, double poisson);

// Returns "" on success, else the error text; `report` says what was chosen.
std::string make_new_test(const NewTestRequest& request, std::string& report);

// argv after "--new-test"; prints usage or errors to stderr.
int run_new_test(int argc, char** argv);

} // namespace korvo
