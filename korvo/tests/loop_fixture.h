// A complete working folder for the identification loop: the measured test,
// the solver input with the stand-in solver as FEM/kestrin, and the GA
// parameter file with the real engine as GA/dorn.
//
// The stand-in answers with q = A e1 / (B + e1) from the candidate's E (A)
// and nu (B) columns; the measurement is that curve for A = 100, B = 1, so
// the two varied variables have a known optimum.
#pragma once

#include "test_files.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace korvo_test {

inline std::string solver_input() {
    return "FT09\n"
           "MATERIAL SETS\n"
           "Sets MatIdent\n"
           "1 1\n"
           "Set rho E nu Kw phi0 c0 kf1 kf2 phip kc1 kc2 cp kf3 phir kc3 cr psif psir\n"
           "  1       2.000      40.000       0.300       0.000      25.000       5.000       0.500       "
           "1.500"
           "      36.000       0.500       1.500      10.000       6.000      30.000       6.000       2.000"
           "       0.300       3.000\n"
           "LOAD STEPPING\n"
           "dLoad LoadEnd AutoStep RedFactor\n"
           "0.01 1.0 0 1.0\n"
           "ITERATION CONTROL\n"
           "ViolCrit CritLimit SStol SSmax ErrTol ITmax OverRelax\n"
           "0.0 1.0E-002 1.0E-004 10 1.0E-003 300 1.0\n"
           "CollapseErr DEPuse ViscoFlag VpStepOpt\n"
           "1.0 0 1 1\n"
           "MONITORED NODES\n"
           "Count Nodes\n"
           "1 4\n"
           "INITIAL STATE\n"
           "ConsStress PoreP0 TriaxOut\n"
           "-100.0 0.0 1\n";
}

// 18 variables in the order of the material line; only E (A) and nu (B) vary.
inline std::string ga_parameters(int generations, int population) {
    const char* names[18] = {"rho", "E",   "nu", "Kw",  "phi0", "c0",  "kf1", "kf2",  "phip",
                             "kc1", "kc2", "cp", "kf3", "phir", "kc3", "cr",  "psif", "psir"};
    const double fixed[18] = {2.0, 0,   0,    0.0, 25.0, 5.0, 0.5, 1.5, 36.0,
                              0.5, 1.5, 10.0, 6.0, 30.0, 6.0, 2.0, 0.3, 3.0};
    std::string t = "Triaxial test identification\nGA-settings\nVariables\n---------\nNVariabs   18\n";
    for (int i = 0; i < 18; ++i) {
        std::string min = std::to_string(fixed[i]), max = min, bits = "1", random_bits = "0";
        if (i == 1) min = "50.0", max = "150.0", bits = "8", random_bits = "2";
        if (i == 2) min = "0.5", max = "2.0", bits = "8", random_bits = "2";
        t += std::string(names[i]) + "_min " + min + "\n" + names[i] + "_max " + max + "\n" + names[i] +
             "_bits " + bits + "\n" + names[i] + "_rbits " + random_bits + "\n";
    }
    t += "Population\n----------\nsettings\nPopSize " + std::to_string(population) +
         "\nCoding 1\nRadiusFactor 0.5\nReserved 0\n";
    t += "GenMax     " + std::to_string(generations) + "\n";
    t += "RemoveFailed 1\nOperators\n---------\nsettings\nPCross 0.8\nPMutation 0.01\nReserved 0.0\n"
         "Selection\n---------\nsettings\nFMultiple 2.0\nGenGap 0.1\nSelection 4\nNXPoints 2\nStrategy 1\n"
         "DIperiod 0\nTelomerLength 10\nSharing\n-------\nsettings\nAlphaShare 1.0\nSigmaShare 0.0\n";
    return t;
}

struct LoopFolder {
    explicit LoopFolder(int generations, int population = 6) {
        namespace fs = std::filesystem;
        fs::create_directory(dir / "FEM");
        fs::create_directory(dir / "GA");
        write_file(exp(), measured_test());
        write_file(fem(), solver_input());
        write_file(ga(), ga_parameters(generations, population));
        fs::copy_file(STAND_IN_SOLVER_BIN, dir / "FEM/kestrin");
        fs::copy_file(DORN_BIN, dir / "GA/dorn");
    }
    std::string exp() const { return dir / "t.exp.txt"; }
    std::string fem() const { return dir / "FEM/tx.INP"; }
    std::string ga() const { return dir / "GA/p.GA"; }
    TempDir dir;
};

} // namespace korvo_test
