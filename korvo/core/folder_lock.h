// One identification at a time in a working folder. Two runs in one folder
// would write the same engine and solver files in turn and leave records of
// both in the statistics and best files; the second run is refused before it
// reads or writes anything there.
//
// The lock is an advisory lock (flock) on the file ".korvo.lock" in the
// working folder. The kernel releases it when the process ends, however it
// ends, so a run that crashed or was killed never leaves the folder locked;
// the file itself stays and is harmless. Its text is the holder's process
// id, for the refusal message. The descriptor is closed on exec, so the
// engine and solver processes never hold the lock.
#pragma once

#include <string>

namespace korvo {

inline constexpr const char* folder_lock_name = ".korvo.lock";

class FolderLock {
  public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of `folder` (with or without a trailing '/'); false,
    // with `error` naming the folder and what holds it or why the lock file
    // cannot be made, when another run holds it or the file cannot be opened.
    bool take(const std::string& folder, std::string& error);

  private:
    int fd_ = -1;
};

} // namespace korvo
