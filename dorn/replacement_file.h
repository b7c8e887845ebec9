// Replacing an output file without ever losing the previous one: the new text
// goes to "<name>.tmp" and takes the place of the old file only after it has
// been written and closed completely. A run that fails half-way, or a full
// disk, leaves the previous phenotype, environment, statistics and best files
// intact, so the failed run can simply be repeated.
//
// A run writes all its outputs to temporaries first and renames them into
// place only when every one was written: a rename needs no free space, so a
// disk that fills up leaves either the whole previous state or the whole new
// one. The report files that only ever grow (statistics, best) are replaced
// the same way, by a copy of their text with the new lines after it.
#pragma once

#include <cstdio>

namespace dorn {

constexpr int path_capacity = 256;

struct ReplacementFile {
    char target[path_capacity] = {};
    char temporary[path_capacity + 8] = {};
    std::FILE* file = nullptr;
    bool written = false; // closed after a complete write, waiting for its rename
    int error = 0;        // errno of the first failure, 0 when none was recorded
};

// Opens the temporary file; false when it cannot be created.
bool BeginReplacement(ReplacementFile& out, const char* path);

// Opens the temporary file and copies the target's text into it (nothing
// when there is no target yet), so that what is written next is appended.
bool BeginAppending(ReplacementFile& out, const char* path);

// Flushes and closes the temporary file; false (error set) when any write
// or the close failed. The target is not touched yet.
bool FinishWriting(ReplacementFile& out);

// Renames a finished temporary file over the target (finishing it first
// when it is still open); false (and the target untouched, the temporary
// removed) when any write, the close or the rename failed.
bool CommitReplacement(ReplacementFile& out);

// Closes and removes the temporary file; the target stays as it was.
void AbandonReplacement(ReplacementFile& out);

} // namespace dorn
