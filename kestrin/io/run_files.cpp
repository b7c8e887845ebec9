#include "io/run_files.h"

#include <cstdio>
#include <cstring>

namespace kestrin {

run_files files;

namespace {

// The longest suffix appended to the base name: the report of the largest
// increment number an int can hold, "." + 10 digits + ".OUT.DAT".
constexpr std::size_t longest_suffix = 1 + 10 + 8;

void join(char* out, const char* base, const char* suffix) {
    std::snprintf(out, max_path, "%s%s", base, suffix);
}

} // namespace

bool derive_file_names(const char* base) {
    if (base == nullptr || std::strlen(base) + longest_suffix >= max_path) return false;
    join(files.base, base, "");
    join(files.inp, base, ".INP");
    join(files.msh, base, ".MSH.INP");
    join(files.bmp, base, ".BMP");
    join(files.load, base, ".LOAD.INP");
    join(files.disp, base, ".DISP.INP");
    join(files.ctr, base, ".CTR");
    join(files.triax, base, ".triax.txt");
    join(files.matlab, base, ".matlab.txt");
    join(files.sig, base, ".SIG.TXT");
    join(files.post, base, ".post.res");
    return true;
}

void report_name(int increment, char* out, std::size_t cap) {
    std::snprintf(out, cap, "%s.%03d.OUT.DAT", files.base, increment);
}

} // namespace kestrin
