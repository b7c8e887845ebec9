// Replacing an output file without ever losing the previous one: the new text
// goes to "<name>.tmp" and takes the place of the old file only after it has
// been written and closed completely. A run that fails half-way, or a full
// disk, leaves the previous phenotype or environment file intact, so the
// failed run can simply be repeated.
#pragma once

#include <cstdio>

namespace dorn {

constexpr int path_capacity = 256;

struct ReplacementFile {
    char target[path_capacity] = {};
    char temporary[path_capacity + 8] = {};
    std::FILE* file = nullptr;
};

// Opens the temporary file; false when it cannot be created.
bool BeginReplacement(ReplacementFile& out, const char* path);

// Closes the temporary file and renames it over the target; false (and the
// target untouched) when any write, the close or the rename failed.
bool CommitReplacement(ReplacementFile& out);

// Closes and removes the temporary file; the target stays as it was.
void AbandonReplacement(ReplacementFile& out);

} // namespace dorn
