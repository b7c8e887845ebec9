/*
 * Writes new text beside the target and swaps it in by renaming. A successful BeginReplacement is
 * followed by writes to out.file, then by either CommitReplacement or AbandonReplacement.
 */
#include "replacement_file.h"

#include <cstring>

namespace dorn {

bool BeginReplacement(ReplacementFile& out, const char* path) {
    const int written = std::snprintf(out.temporary, sizeof out.temporary, "%s.tmp", path);
    if (written < 0 || written >= static_cast<int>(sizeof out.temporary) ||
        std::strlen(path) >= sizeof out.target) {
        return false;
    }
    std::memcpy(out.target, path, std::strlen(path) + 1);
    out.file = std::fopen(out.temporary, "w");
    return out.file != nullptr;
}

bool CommitReplacement(ReplacementFile& out) {
    if (out.file == nullptr) return false;
    // The error flag must be read before fclose, which ends the stream; fclose can itself fail
    // while flushing buffered text, so both results count.
    const bool write_failed = std::ferror(out.file) != 0;
    const bool close_failed = std::fclose(out.file) != 0;
    out.file = nullptr;
    if (write_failed || close_failed || std::rename(out.temporary, out.target) != 0) {
        std::remove(out.temporary);
        return false;
    }
    return true;
}

void AbandonReplacement(ReplacementFile& out) {
    if (out.file != nullptr) std::fclose(out.file);
    out.file = nullptr;
    std::remove(out.temporary);
}

} // namespace dorn
