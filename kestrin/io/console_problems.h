// Problems that the readers and writers find, told to the user on the console.
//
// A reader that rejects its file leaves one line here that names the file and
// what is wrong; the driver prints it under the reader's status line. A writer
// whose file cannot be created says so once per file name, and the run goes on.
#pragma once

namespace kestrin {

// Records the explanation of the last rejection (printf-style, one line, no '\n').
void set_read_problem(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The explanation recorded last; empty when none.
const char* read_problem();
void clear_read_problem();

// Prints "Cannot create file <name>: <reason>" (the reason from errno, as the
// failed open, write or close left it) unless this name was already reported.
void report_unwritable(const char* file_name);

} // namespace kestrin
