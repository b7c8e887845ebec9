/*
 * Writes a file through a temporary sibling and swaps it in by rename. BeginReplacement or
 * BeginAppending opens the stream, the caller prints to out.file, FinishWriting closes it and
 * CommitReplacement renames it; AbandonReplacement is the way out at an earlier point. errno
 * carries state between these calls: it is cleared after opening, so a non-zero value at the
 * finish can explain a failed write.
 */
#include "replacement_file.h"

#include <cerrno>
#include <cstring>

namespace dorn {

bool BeginReplacement(ReplacementFile& out, const char* path) {
    out.written = false;
    out.error = 0;
    const int written = std::snprintf(out.temporary, sizeof out.temporary, "%s.tmp", path);
    // snprintf returns the length it needed, so a cut name shows up here. The longest path
    // accepted has 255 characters: 256 bytes in target, 260 of the 264 in temporary.
    if (written < 0 || written >= static_cast<int>(sizeof out.temporary) ||
        std::strlen(path) >= sizeof out.target) {
        out.error = ENAMETOOLONG;
        return false;
    }
    std::memcpy(out.target, path, std::strlen(path) + 1);
    errno = 0;
    out.file = std::fopen(out.temporary, "w");
    if (out.file == nullptr) out.error = errno;
    errno = 0; // from here a failed write's reason stays until the file is finished
    return out.file != nullptr;
}

bool BeginAppending(ReplacementFile& out, const char* path) {
    if (!BeginReplacement(out, path)) return false;
    errno = 0;
    std::FILE* old = std::fopen(path, "r");
    if (old == nullptr) {
        // Only a missing target counts as empty; going on after another failure would let the
        // rename replace old text that was not copied.
        if (errno != ENOENT) {
            out.error = errno;
            // The temporary is still open on this return and after a failed copy;
            // AbandonReplacement closes and removes it.
            return false;
        }
        errno = 0;
        return true; // a new report
    }
    char buffer[4096];
    bool copied = true;
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, old);
        if (got == 0) {
            // A count of 0 means end of file or a read error, and only ferror tells them apart.
            if (std::ferror(old) != 0) {
                out.error = errno != 0 ? errno : EIO;
                copied = false;
            }
            break;
        }
        errno = 0;
        if (std::fwrite(buffer, 1, got, out.file) != got) {
            out.error = errno != 0 ? errno : EIO;
            copied = false;
            break;
        }
    }
    std::fclose(old);
    if (copied) errno = 0;
    return copied;
}

bool FinishWriting(ReplacementFile& out) {
    // Makes a second call harmless: CommitReplacement gets the earlier result for a file already
    // finished.
    if (out.file == nullptr) return out.written;
    // A write that failed inside the text's fprintf calls (its buffer
    // flushed on the way) left its reason in errno; the stream then only
    // says that it failed.
    const int during_writes = errno;
    errno = 0;
    const bool flushed = std::fflush(out.file) == 0 && std::ferror(out.file) == 0;
    // The first recorded error wins, then the flush's errno, then the one left by earlier writes,
    // then EIO.
    if (!flushed && out.error == 0) out.error = errno != 0 ? errno : during_writes != 0 ? during_writes : EIO;
    errno = 0;
    const bool closed = std::fclose(out.file) == 0;
    if (!closed && out.error == 0) out.error = errno != 0 ? errno : EIO;
    out.file = nullptr;
    out.written = flushed && closed;
    return out.written;
}

bool CommitReplacement(ReplacementFile& out) {
    if (!FinishWriting(out)) {
        std::remove(out.temporary);
        return false;
    }
    errno = 0;
    if (std::rename(out.temporary, out.target) != 0) {
        out.error = errno;
        out.written = false;
        std::remove(out.temporary);
        return false;
    }
    out.written = false;
    return true;
}

void AbandonReplacement(ReplacementFile& out) {
    if (out.file != nullptr) std::fclose(out.file);
    out.file = nullptr;
    if (out.written || out.temporary[0] != '\0') std::remove(out.temporary);
    out.written = false;
}

} // namespace dorn
