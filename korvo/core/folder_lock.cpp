#include "folder_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvo {

namespace {

// The process id the holder wrote into the lock file, "" when unreadable.
std::string holder_of(int fd) {
    char text[32] = {};
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    if (got <= 0) return std::string();
    std::string id(text, static_cast<std::size_t>(got));
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    for (char c : id)
        if (c < '0' || c > '9') return std::string();
    return id;
}

} // namespace

FolderLock::~FolderLock() {
    if (fd_ >= 0) close(fd_); // releases the lock
}

bool FolderLock::take(const std::string& folder, std::string& error) {
    std::string dir = folder.empty() ? std::string("./") : folder;
    if (dir.back() != '/') dir += '/';
    const std::string path = dir + folder_lock_name;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = path + ": cannot make the lock file of the working folder: " + std::strerror(errno);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        if (reason == EWOULDBLOCK) {
            const std::string holder = holder_of(fd);
            error = dir + ": another korvo run" +
                    (holder.empty() ? std::string() : " (process " + holder + ")") +
                    " is working in this folder; one run at a time: wait until it ends, or stop it "
                    "(Ctrl-C) and go on with --continue";
        } else {
            error = path + ": cannot lock the working folder: " + std::strerror(reason);
        }
        close(fd);
        return false;
    }
    // The holder's id, for the message of a run refused; a full disk may
    // leave the file empty, which only shortens that message.
    const std::string id = std::to_string(static_cast<long long>(getpid())) + "\n";
    if (ftruncate(fd, 0) == 0) {
        const ssize_t written = pwrite(fd, id.data(), id.size(), 0);
        (void)written;
    }
    fd_ = fd;
    return true;
}

} // namespace korvo
