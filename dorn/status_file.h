// The status file (problem + ".ERR"): always one line, the latest status of
// the run, "<step>: <state>". The coordinator treats a run as finished only
// when it reads exactly "Program: OK", which is written after every other
// output has been closed.
#pragma once

namespace dorn {

// code 0 writes "OK", a positive code "ERROR", a negative code "RUN".
// False when the file could not be written completely.
bool WriteStatus(const char* path, int code, const char* step);

constexpr int status_ok = 0;
constexpr int status_error = 1;
constexpr int status_run = -1;

} // namespace dorn
