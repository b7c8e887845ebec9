// The file names of one solver run, derived once from the base name of the
// command line (path included) by appending fixed suffixes.
#pragma once

#include <cstddef>

namespace kestrin {

constexpr std::size_t max_path = 1024;

struct run_files {
    char base[max_path];
    char inp[max_path];    // ".INP"        main input
    char msh[max_path];    // ".MSH.INP"    mesh
    char bmp[max_path];    // ".BMP"        bitmap material map
    char load[max_path];   // ".LOAD.INP"   second-stage loads
    char disp[max_path];   // ".DISP.INP"   second-stage prescribed displacements
    char ctr[max_path];    // ".CTR"        control file
    char triax[max_path];  // ".triax.txt"  triaxial table
    char matlab[max_path]; // ".matlab.txt" nodal results
    char sig[max_path];    // ".SIG.TXT"    Gauss-point stresses
    char post[max_path];   // ".post.res"   post-processing results
};

extern run_files files;

// Fills `files` from the base name. Returns false, touching nothing, when a
// derived name (the longest is the per-increment report) would not fit.
bool derive_file_names(const char* base);

// base + "." + increment (at least three digits, zero-padded) + ".OUT.DAT".
void report_name(int increment, char* out, std::size_t cap);

} // namespace kestrin
