// Synthetic experimental files from a solver's triaxial table:
//
//   korvo --make-exp TRIAX_TABLE HEIGHT_MM RADIUS_MM OUT.exp.txt
//                    [--noise REL --seed N] [--monitor FEM/NAME.<node>.TXT]
//
// Each table record (axial displacement and 5 values per stress point)
// becomes one row of the experimental file with the columns the objective
// compares: 3 u, 5 e1 [%], 10 (s1+s3)/2, 11 (s1-s3)/2, 12 (s1+s3)/2-u,
// 13 s1/s3, 14 s1'/s3', 15 s1-s3; the other columns are 0. Values carry 17
// significant digits, so they read back exactly. With --noise the
// stresses and the pore pressure are multiplied by (1 + REL * z), z a
// standard normal deviate from a generator seeded with N.
// With --monitor the volumetric strain of the first monitored node's monitor
// file (the specimen's outer top corner, volumetric_strain.h) goes into
// column 4, with its own noise drawn from a second generator, so that the
// other columns stay those made without it.
#pragma once

#include <string>

namespace korvo {

struct MakeExpRequest {
    std::string triax_path;
    double height_mm = 0.0;
    double radius_mm = 0.0;
    std::string out_path;
    double noise = 0.0;
    unsigned long long seed = 1;
    std::string monitor_path; // empty: column 4 stays 0
};

// Returns "" on success, else the error text (naming the file and line).
// An existing output file is never replaced.
std::string make_experimental_file(const MakeExpRequest& request);

// argv after "--make-exp"; prints usage or errors to stderr. Its option table
// and the command: cli/tool_options.cpp, cli/tool_commands.cpp.
int run_make_exp(int argc, char** argv);

} // namespace korvo
