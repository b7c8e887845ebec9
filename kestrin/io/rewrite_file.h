// Opening a result file that each run (or each increment) writes afresh.
//
// The file is overwritten in place and cut to its new length when it is
// closed, instead of being opened with truncation. The bytes left are the
// same, and so is the file (links, permissions). The reason is the cost of
// truncation on ext4: a file truncated to zero gets its blocks allocated at
// close (the file system's safeguard for programs that replace a file by
// truncating it), and when those blocks are released again - at the next
// truncation, or when the coordinator removes the file - a file system
// mounted with "discard" waits for the device to trim them. Side-by-side
// solver runs then queue on the disk.
#pragma once

#include <cstdio>

namespace kestrin {

// The file opened for writing from its start: the existing file, or a new
// one. Null when neither can be opened (nothing is reported).
std::FILE* open_rewrite(const char* file_name);

// Closes a file from open_rewrite, cutting off what is left of the old
// content beyond the position written last. False when the file could not
// be written or cut.
bool close_rewrite(std::FILE* f, const char* file_name);

} // namespace kestrin
