/*
 * Replaces the status file with a single line and reports success only when opening, writing and
 * closing all succeed.
 */
#include "status_file.h"

#include <cstdio>

namespace dorn {

bool WriteStatus(const char* path, int code, const char* step) {
    const char* state = code == 0 ? "OK" : (code > 0 ? "ERROR" : "RUN");
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) return false;
    std::fprintf(file, "%s %s\n", step, state);
    // The error flag is read before fclose, which ends the stream's life.
    const bool write_failed = std::ferror(file) != 0;
    return std::fclose(file) == 0 && !write_failed;
}

} // namespace dorn
