// Runs the korvo program as a user would, from a shell command line, and
// keeps its exit code and what it printed.
#pragma once

#include "test_files.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace korvo_test {

struct ProgramRun {
    int code;
    std::string out, err;
};

// `environment` comes before the program (variables, or a wrapper such as
// `timeout -s INT 2`); standard input is empty.
inline ProgramRun korvo_run(const std::string& arguments, const TempDir& scratch,
                            const std::string& environment = "") {
    const std::string out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    const std::string command =
        environment + " " + KORVO_BIN + " " + arguments + " >" + out + " 2>" + err + " </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

} // namespace korvo_test
