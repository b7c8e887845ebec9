#include "io/progress_console.h"

#include <cstdarg>
#include <cstdio>

namespace kestrin {

namespace {
bool progress_shown = true;
}

void show_progress_lines(bool shown) {
    progress_shown = shown;
}

bool progress_lines_shown() {
    return progress_shown;
}

void progress_line(const char* format, ...) {
    if (!progress_shown) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
}

} // namespace kestrin
