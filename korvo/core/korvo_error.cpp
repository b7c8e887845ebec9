/*
 * Raises errors as KorvoError with the path in front, and replaces or extends whole files so that
 * a failed write is noticed. OpenFile keeps the first write error, and close reports it together
 * with what only flushing reveals. Appending goes through replacing, so in both cases the new text
 * gets its place by a rename.
 */
#include "korvo_error.h"

#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>

namespace korvo {

void fail_at(const std::string& path, int line, const std::string& what) {
    throw KorvoError(path + ": line " + std::to_string(line) + ": " + what);
}

void fail_file(const std::string& path, const std::string& what) {
    throw KorvoError(path + ": " + what);
}

OpenFile::OpenFile(const std::string& path, const char* mode) : file_(std::fopen(path.c_str(), mode)) {}

// Closes without reporting, so code that writes must call close itself to learn of a failure.
OpenFile::~OpenFile() {
    if (file_ != nullptr) std::fclose(file_);
}

bool OpenFile::close() {
    if (file_ == nullptr) return error_ == 0;
    errno = 0;
    bool ok = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    // The first error is kept, since later ones may only follow from it; EIO stands in when errno
    // was left at 0.
    if (!ok && error_ == 0) error_ = errno != 0 ? errno : EIO;
    errno = 0;
    if (std::fclose(file_) != 0) {
        ok = false;
        if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    }
    file_ = nullptr;
    return ok && error_ == 0;
}

bool OpenFile::put(const std::string& text) {
    if (file_ == nullptr) return false;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) == text.size()) return true;
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    return false;
}

std::string OpenFile::failure() const {
    return error_ != 0 ? std::strerror(error_) : "the write failed";
}

std::string no_space_note(const std::string& dir) {
    // Below a few blocks the engine cannot write its environment file.
    constexpr unsigned long long little = 64 * 1024;
    struct statvfs info {};
    if (statvfs(dir.c_str(), &info) != 0) return std::string();
    // Widened before multiplying, so the product cannot overflow a narrower type. 10 free blocks
    // of 4096 bytes make 40960, below 65536, and give the note; 16 blocks give an empty string.
    const unsigned long long free = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    if (free >= little) return std::string();
    return "no space left on the file system of " + dir + " (" + std::to_string(free) + " bytes free)";
}

void replace_file_text(const std::string& path, const std::string& text, const std::string& what) {
    const std::string temporary = path + ".tmp";
    {
        OpenFile file(temporary, "wb");
        if (!file) fail_file(path, "cannot " + what + ": " + std::strerror(errno));
        const bool written = file.put(text);
        // close stands first in the condition so that it runs even after a failed put, before the
        // temporary file is removed.
        if (!file.close() || !written) {
            const std::string reason = file.failure();
            std::remove(temporary.c_str());
            fail_file(path, "cannot " + what + ": " + reason);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved first, because remove may change errno.
        const int error = errno;
        std::remove(temporary.c_str());
        fail_file(path, "cannot " + what + ": " + std::strerror(error));
    }
}

void append_file_text(const std::string& path, const std::string& text, const std::string& what) {
    std::string whole;
    {
        OpenFile old(path, "rb");
        // A file that does not exist yet counts as empty. Any other failure must stop here, or the
        // old text would be replaced by the new text alone.
        if (!old && errno != ENOENT) fail_file(path, "cannot " + what + ": " + std::strerror(errno));
        char buffer[4096];
        for (std::size_t n; old && (n = std::fread(buffer, 1, sizeof buffer, old.get())) > 0;)
            whole.append(buffer, n);
        if (old && std::ferror(old.get()) != 0)
            fail_file(path, "cannot " + what + ": " + std::strerror(errno));
    }
    replace_file_text(path, whole + text, what);
}

std::FILE* open_for_reading(OpenFile& file, const std::string& path) {
    // Call this right after constructing the OpenFile, while errno is still the one fopen left.
    if (!file) fail_file(path, std::string("cannot open: ") + std::strerror(errno));
    return file.get();
}

} // namespace korvo
