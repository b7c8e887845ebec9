/*
 * Pairs an open that keeps the old bytes with a close that trims the leftover tail, the stream
 * position at closing being the file's new length.
 */
#include "io/rewrite_file.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace kestrin {

std::FILE* open_rewrite(const char* file_name) {
    std::FILE* f = std::fopen(file_name, "r+");
    return f != nullptr ? f : std::fopen(file_name, "w");
}

bool close_rewrite(std::FILE* f, const char* file_name) {
    // Taken before the seek to the end moves it: 900 bytes written over an old 1200 are cut to
    // 900.
    const long written = std::ftell(f);
    long old_length = written;
    if (written >= 0 && std::fseek(f, 0, SEEK_END) == 0) old_length = std::ftell(f);
    if (std::fclose(f) != 0 || written < 0) return false;
    if (old_length <= written) return true;
    std::error_code error;
    std::filesystem::resize_file(file_name, static_cast<std::uintmax_t>(written), error);
    return !error;
}

} // namespace kestrin
