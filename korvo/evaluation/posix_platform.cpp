#include "posix_platform.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace korvo {

namespace {
// Polling step where process descriptors are not available: a solver run
// of the specimen takes about a tenth of a second, so a step well below that
// keeps the loop's idle share small.
constexpr std::chrono::microseconds poll_step(500);

// Lock-free, so that the signal handler and the threads that ask may all write it.
std::atomic<int> stop_requested{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void record_stop_signal(int signal_number) {
    stop_requested = signal_number;
}
} // namespace

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = record_stop_signal;
    sigemptyset(&action.sa_mask);
    // Reads and writes go on where they were; poll(), which waits for the
    // children, is never restarted and so returns at once.
    action.sa_flags = SA_RESTART;
    for (int signal_number : {SIGINT, SIGTERM, SIGUSR1, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

int stop_signal() {
    return stop_requested;
}

void request_stop() {
    stop_requested = SIGTERM;
}

void clear_stop_request() {
    stop_requested = 0;
}

void SteadyClock::sleep_ms(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double SteadyClock::now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

PosixProcessLauncher::~PosixProcessLauncher() {
    // Children keep running (the coordinator never stops a running child when
    // it ends); only reap those that have already ended.
    for (auto& child : children_) waitpid(child.second, nullptr, WNOHANG);
}

int spawn_in_own_group(const std::string& program, const std::vector<std::string>& args,
                       const posix_spawn_file_actions_t& actions, std::initializer_list<int> default_signals,
                       pid_t& pid) {
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal_number : default_signals) sigaddset(&defaults, signal_number);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    const int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return result;
}

int PosixProcessLauncher::start(const LaunchRequest& request, std::string& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!request.work_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.work_dir.c_str());
    if (!request.log_path.empty()) {
        // What the child says, kept for the user: its reason for failing is there.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, request.log_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else if (quiet_) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // A child starts with the default dispositions, whatever this process catches.
    pid_t pid = 0;
    const int result =
        spawn_in_own_group(request.program, request.args, actions, {SIGINT, SIGTERM, SIGUSR1, SIGHUP}, pid);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        error = request.program + ": cannot start: " + std::strerror(result);
        return 0;
    }
    children_[static_cast<int>(pid)] = pid;
    return static_cast<int>(pid);
}

ChildStatus PosixProcessLauncher::status(int id) {
    auto found = children_.find(id);
    if (found == children_.end()) return ChildStatus::unknown;
    int code = 0;
    const pid_t done = waitpid(found->second, &code, WNOHANG);
    if (done == 0) return ChildStatus::running;
    reaped(id, done == found->second ? code : 0);
    return ChildStatus::exited;
}

void PosixProcessLauncher::reaped(int id, int wait_status) {
    children_.erase(id);
    int code = 0;
    if (WIFEXITED(wait_status))
        code = WEXITSTATUS(wait_status);
    else if (WIFSIGNALED(wait_status))
        code = 128 + WTERMSIG(wait_status);
    exit_codes_[id] = code;
}

int PosixProcessLauncher::exit_code(int id) {
    const auto found = exit_codes_.find(id);
    return found == exit_codes_.end() ? 0 : found->second;
}

ChildStatus PosixProcessLauncher::wait(int id, int timeout_ms) {
    if (children_.count(id) == 0) return ChildStatus::unknown;
    wait_any({id}, timeout_ms);
    // Reaped during the wait: it ended.
    return children_.count(id) == 0 ? ChildStatus::exited : status(id);
}

void PosixProcessLauncher::wait_any(const std::vector<int>& ids, int timeout_ms,
                                    const std::vector<int>& readable) {
    using namespace std::chrono;
    const auto until = steady_clock::now() + milliseconds(timeout_ms);
    // A process descriptor becomes readable when its process ends, so the
    // wait wakes at the exit itself rather than at the next polling step.
    std::vector<pollfd> exits;
    std::vector<pollfd> answers;
    for (int fd : readable) answers.push_back({fd, POLLIN, 0});
    for (int id : ids) {
        if (status(id) != ChildStatus::running) {
            for (const pollfd& p : exits) close(p.fd);
            return;
        }
        const auto found = children_.find(id);
        const int fd = static_cast<int>(syscall(SYS_pidfd_open, found->second, 0));
        if (fd >= 0) exits.push_back({fd, POLLIN, 0});
    }
    const bool every_child_watched = exits.size() == ids.size();
    const std::size_t watched_exits = exits.size();
    // Descriptors that become readable when an answer arrives are watched
    // with the exits.
    exits.insert(exits.end(), answers.begin(), answers.end());
    for (;;) {
        const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
        if (left <= 0) break;
        if (every_child_watched) {
            if (poll(exits.data(), exits.size(), static_cast<int>(left)) != 0) break;
        } else {
            if (!answers.empty() && poll(exits.data() + watched_exits, answers.size(), 0) > 0) break;
            // Without process descriptors (an old kernel): poll the exits.
            bool ended = false;
            for (int id : ids) ended = ended || status(id) != ChildStatus::running;
            if (ended) break;
            std::this_thread::sleep_for(poll_step);
        }
    }
    for (std::size_t k = 0; k < watched_exits; ++k) close(exits[k].fd);
}

void PosixProcessLauncher::kill(int id) {
    auto found = children_.find(id);
    if (found == children_.end()) return;
    ::kill(found->second, SIGKILL);
    int code = 0;
    waitpid(found->second, &code, 0);
    reaped(id, code);
}

void PosixProcessLauncher::request_stop(int id) {
    auto found = children_.find(id);
    if (found != children_.end()) ::kill(found->second, SIGTERM);
}

std::string own_program_dir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = '\0';
    std::string text(path);
    const std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

bool is_executable_file(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace korvo
