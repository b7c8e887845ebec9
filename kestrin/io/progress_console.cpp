/*
 * Routes console output through one replaceable stream, with a process-wide switch that
 * progress_line tests before it does any formatting.
 */
#include "io/progress_console.h"

#include <cstdarg>
#include <cstdio>

namespace kestrin {

namespace {
bool progress_shown = true;
std::FILE* console_stream = nullptr; // standard output until set
} // namespace

std::FILE* console() {
    return console_stream != nullptr ? console_stream : stdout;
}

// The earlier stream is not closed here, and passing null restores standard output.
void set_console(std::FILE* stream) {
    console_stream = stream;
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
    std::vfprintf(console(), format, args);
    va_end(args);
}

} // namespace kestrin
