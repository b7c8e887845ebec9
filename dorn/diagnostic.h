// A short explanation of why a step failed ("<file>: <what is wrong>"), kept in
// a fixed buffer. The status file carries only the step's one-line status; the
// explanation goes to standard error for the person who runs the engine by hand.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace dorn {

struct Diagnostic {
    char text[768] = {};

    __attribute__((format(printf, 2, 3))) void set(const char* format, ...) {
        std::va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    bool empty() const { return text[0] == '\0'; }
};

} // namespace dorn
