// Console lines that follow the progress of a run (the input report, the
// load of each step, every iteration) as against its summary (the totals of
// each stage, warnings and errors). A lean run prints the summary only: the
// coordinator that starts it for every candidate discards the console, and
// formatting the per-iteration lines costs more than some of the physics.
#pragma once

#include <cstdio>

namespace kestrin {

// Where every console line goes: standard output, except in a server, whose
// standard output carries the answers (there the console is standard error).
std::FILE* console();
void set_console(std::FILE* stream);

// Shown unless switched off (by the lean option of the command line).
void show_progress_lines(bool shown);
bool progress_lines_shown();

// printf of a progress line: nothing when progress lines are off.
void progress_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace kestrin
