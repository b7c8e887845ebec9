// kestrin <base name> [K0]: axisymmetric finite-element simulation of one
// triaxial test, from the files base name + ".INP", ".BMP", ".MSH.INP" (and
// ".LOAD.INP", ".DISP.INP" for the loading stage after the geostatic one).
#include "driver/solver_run.h"

int main(int argc, char** argv) {
    const int code = kestrin::run_solver(argc, argv);
    // Without arguments the usage is all it prints: the call was wrong.
    return argc < 2 ? 2 : code;
}
