#include "io/console_problems.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "io/progress_console.h"
#include "io/run_files.h"

namespace kestrin {

namespace {

char problem_text[max_path + 256];

// Names of files already reported as not creatable. A run writes a handful of
// distinct files, so a small table is enough; past it, reports simply repeat.
constexpr int remembered_capacity = 32;
char remembered[remembered_capacity][max_path];
int remembered_count = 0;

} // namespace

void set_read_problem(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(problem_text, sizeof problem_text, format, args);
    va_end(args);
}

const char* read_problem() {
    return problem_text;
}

void clear_read_problem() {
    problem_text[0] = '\0';
}

void report_unwritable(const char* file_name) {
    const int reason = errno; // of the open, write or close that failed
    for (int i = 0; i < remembered_count; ++i) {
        if (std::strcmp(remembered[i], file_name) == 0) return;
    }
    if (remembered_count < remembered_capacity) {
        std::snprintf(remembered[remembered_count++], max_path, "%s", file_name);
    }
    // The reason tells a full disk ("No space left on device") from a
    // folder that is missing or write-protected.
    if (reason != 0) {
        std::fprintf(console(), "Cannot create file %s: %s\n", file_name, std::strerror(reason));
    } else {
        std::fprintf(console(), "Cannot create file %s\n", file_name);
    }
    std::fflush(console());
}

} // namespace kestrin
