/*
 * Throws file failures as KorvoError and owns a stdio stream, which is null after a failed open or
 * a close.
 */
#include "korvo_error.h"

#include <cerrno>
#include <cstring>

namespace korvo {

void fail_at(const std::string& path, int line, const std::string& what) {
    throw KorvoError(path + ": line " + std::to_string(line) + ": " + what);
}

void fail_file(const std::string& path, const std::string& what) {
    throw KorvoError(path + ": " + what);
}

OpenFile::OpenFile(const std::string& path, const char* mode) : file_(std::fopen(path.c_str(), mode)) {}

OpenFile::~OpenFile() {
    if (file_ != nullptr) std::fclose(file_);
}

bool OpenFile::close() {
    if (file_ == nullptr) return true;
    // Must precede fclose; an earlier write error counts even if the final flush succeeds.
    bool ok = std::ferror(file_) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
}

std::FILE* open_for_reading(OpenFile& file, const std::string& path) {
    // The reason is the errno left by the constructor's fopen, so call this before anything
    // overwrites it.
    if (!file) fail_file(path, std::string("cannot open: ") + std::strerror(errno));
    return file.get();
}

} // namespace korvo
