// POSIX implementations of the host interfaces, usable by the batch mode and
// the window alike.
#pragma once

#include "platform.h"

#include <initializer_list>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace korvo {

// Starts `program` with the argument vector program, args... (never through
// a shell) and the caller's file actions, in a process group of its own and
// with `default_signals` back at their default dispositions, whatever this
// process catches or ignores. Returns posix_spawn's result (0: started, pid
// set).
int spawn_in_own_group(const std::string& program, const std::vector<std::string>& args,
                       const posix_spawn_file_actions_t& actions, std::initializer_list<int> default_signals,
                       pid_t& pid);

class SteadyClock : public Clock {
  public:
    void sleep_ms(int ms) override;
    double now_seconds() override;
};

// Starts children with posix_spawn from an argument vector, in their own
// working directory and process group; never through a shell. The own group
// keeps a Ctrl-C on the terminal from reaching the engine in the middle of
// writing its files: the coordinator ends its children itself (see
// catch_stop_signals).
class PosixProcessLauncher : public ProcessLauncher {
  public:
    explicit PosixProcessLauncher(bool quiet = true) : quiet_(quiet) {}
    ~PosixProcessLauncher() override;
    int start(const LaunchRequest& request, std::string& error) override;
    ChildStatus status(int id) override;
    ChildStatus wait(int id, int timeout_ms) override;
    // Blocks until one of the children has ended, one of the `readable`
    // descriptors (a solver server's answers) can be read, or timeout_ms has
    // passed.
    void wait_any(const std::vector<int>& ids, int timeout_ms, const std::vector<int>& readable = {});
    void kill(int id) override;
    // Asks a child to stop (SIGTERM) without waiting for it: a child korvo
    // then ends its own children and leaves its files ready to continue.
    void request_stop(int id);
    int exit_code(int id) override;
    void set_quiet(bool quiet) { quiet_ = quiet; }

  private:
    bool quiet_;
    void reaped(int id, int wait_status);

    std::map<int, pid_t> children_;
    std::map<int, int> exit_codes_; // of the children already reaped
};

// Stop requests: SIGINT (Ctrl-C), SIGTERM (kill, a scheduler at the end of
// the time limit) and SIGUSR1 / SIGHUP (a scheduler's warning signal) are
// only recorded; stop_signal() then gives the signal's number (0: none), and
// the caller ends its children and leaves the files in a state to continue
// from.
void catch_stop_signals();
int stop_signal();
// A stop asked for by the program itself (the window's Stop while the steps
// after the search run on a thread of their own), seen as a SIGTERM would
// be; and its end, before the next identification.
void request_stop();
void clear_stop_request();
// Raised by a loop of solver runs that saw a stop request, after it ended
// its runs.
struct StopRequest {
    int signal_number = 0;
};

// Folder of the running program (from /proc/self/exe), with a trailing '/'.
std::string own_program_dir();

// True when path names a regular file that may be executed.
bool is_executable_file(const std::string& path);

} // namespace korvo
