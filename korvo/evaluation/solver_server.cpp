/*
 * Keeps a solver running as a child process behind a socket pair and turns its line-based replies
 * into ServedAnswer records. start() spawns the child and checks its greeting; send_line() writes
 * one "run" line and sets busy_; collect() gathers bytes in buffer_ until parse_answer() finds a
 * whole answer. Once a line is on its way, failures do not throw: lose() reaps the child and
 * leaves a failed answer, so the next send starts a new server. The free functions at the end set
 * up a server for one test, load an answer into KorvoState and word a failure.
 */
#include "solver_server.h"

#include "child_log.h"
#include "korvo_error.h"
#include "number_text.h"
#include "plain_text_records.h"
#include "posix_platform.h"
#include "simulated_results.h"
#include "solver_command.h"
#include "volumetric_strain.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio_ext.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvo {

namespace {

// This greeting must match the whole line, while the two below are only heads of a line.
// greeting_any is also the beginning of the other two, so it has to be tested last.
constexpr const char* greeting_ready = "kestrin-serve 1 ready";
constexpr const char* greeting_failed = "kestrin-serve 1 failed ";
constexpr const char* greeting_any = "kestrin-serve ";
// Reading the template takes milliseconds; a server that says nothing for
// this long (without a time limit of the user's) is taken as broken.
constexpr double greeting_limit_seconds = 60.0;

double now() {
    SteadyClock clock;
    return clock.now_seconds();
}

// Waits until fd is readable or `seconds` have passed (never less than 0).
void wait_readable(int fd, double seconds) {
    pollfd p{fd, POLLIN, 0};
    // The added millisecond rounds up, so a wait of 0.0004 s becomes 1 ms and not a busy loop of
    // zero waits. The cap of one hour keeps the conversion to int in range.
    const int ms = seconds <= 0.0 ? 0 : (seconds > 3600.0 ? 3600000 : static_cast<int>(seconds * 1000.0) + 1);
    // The result is not needed: callers try recv afterwards and look at the clock themselves, so
    // an early return only costs another round.
    poll(&p, 1, ms);
}

std::string end_status_text(int wait_status) {
    if (WIFEXITED(wait_status)) {
        const int code = WEXITSTATUS(wait_status);
        std::string text = "exit status " + std::to_string(code);
        // An exit status holds only the low 8 bits, so a negative code comes back above 128:
        // exit(-6) arrives as 250 and is shown as "250 (-6)".
        if (code > 128) text += " (" + std::to_string(code - 256) + ")";
        return text;
    }
    if (WIFSIGNALED(wait_status)) return "signal " + std::to_string(WTERMSIG(wait_status));
    return "an unknown end";
}

// A read-only stream over a text held in memory.
class TextStream {
  public:
    TextStream(const std::string& text, const std::string& name) {
        if (text.empty()) fail_file(name, "the solver did not write it (it is empty in the server's answer)");
        // The stream reads the string's own memory: the text must outlive this object and stay
        // unchanged. Mode "r" never writes to it, which is what makes the const_cast permissible.
        file_ = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        if (file_ == nullptr)
            fail_file(name, std::string("cannot read the served text: ") + std::strerror(errno));
        // Only this thread reads it: the reader's character-by-character
        // calls need not take the stream's lock.
        __fsetlocking(file_, FSETLOCKING_BYCALLER);
    }
    ~TextStream() { std::fclose(file_); }
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;
    std::FILE* get() const { return file_; }

  private:
    std::FILE* file_ = nullptr;
};

// The line starting at pos (without its LF); pos moves past it. False when
// no complete line is left.
bool next_line(const std::string& text, std::size_t& pos, std::string& line) {
    const std::size_t end = text.find('\n', pos);
    // On false, pos and line are left as they were.
    if (end == std::string::npos) return false;
    line.assign(text, pos, end - pos);
    pos = end + 1;
    return true;
}

// n complete lines from pos, as one text with their LFs.
bool take_lines(const std::string& text, std::size_t& pos, long n, std::string& out) {
    // Works on a copy of pos, so a text with too few lines changes neither pos nor out. With n = 2
    // and "a\nb\nc\n" from 0, out is "a\nb\n" and pos becomes 4; n = 0 gives an empty text.
    std::size_t end = pos;
    for (long i = 0; i < n; ++i) {
        end = text.find('\n', end);
        if (end == std::string::npos) return false;
        ++end;
    }
    out.assign(text, pos, end - pos);
    pos = end;
    return true;
}

std::string in_quotes(const std::string& text) {
    std::string quoted(1, '"');
    quoted += text;
    quoted += '"';
    return quoted;
}

bool starts_with(const std::string& text, const char* head) {
    // Searching backwards from position 0 can match only at the start, so a long text is not
    // scanned.
    return text.rfind(head, 0) == 0;
}

} // namespace

SolverServer::SolverServer(SolverServerOptions options) : options_(std::move(options)) {}

SolverServer::~SolverServer() {
    stop();
}

// Ends and reaps the child, if there is one; a second call does nothing. busy_ decides how:
// callers that want no grace period set it to true first and reset it afterwards, since it is not
// changed here.
void SolverServer::stop() {
    if (fd_ >= 0) {
        // Closing comes before waiting because this is what the idle server sees as the end of its
        // input; the other way round the grace period would always run out.
        close(fd_);
        fd_ = -1;
    }
    if (pid_ > 0) {
        // An idle server ends at the end of its input; one busy with a
        // candidate (or deaf) is ended at once.
        int status = 0;
        pid_t done = 0;
        if (!busy_) {
            const double until = now() + 1.0;
            while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && now() < until) usleep(1000);
        }
        // waitpid gives 0 while the child still runs, and done is also still 0 when the grace
        // period was skipped. A child already reaped must not be signalled, as its pid may belong
        // to another process.
        if (done == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = 0;
    }
    buffer_.clear();
    scanned_ = 0;
}

void SolverServer::start() {
    if (pid_ > 0) return;
    int ends[2];
    // Close-on-exec keeps these descriptors out of other children; an inherited copy would hold
    // the connection open and hide its end. The copies made by dup2 for the child's input and
    // output do not carry the flag.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw KorvoError(options_.base + ": cannot connect to the solver: " + std::strerror(errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so the child is already in work_dir when it
    // opens the log: a relative log_path counts from there.
    if (!options_.work_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options_.work_dir.c_str());
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    if (!options_.log_path.empty()) {
        // The first server of a log starts it anew; a restarted one adds to
        // it, after what the one before said on ending.
        const int flags = O_WRONLY | O_CREAT | (starts_ == 0 ? O_TRUNC : O_APPEND);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options_.log_path.c_str(), flags, 0644);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int result =
        spawn_in_own_group(options_.program, solver_arguments(options_.base, SolverRunKind::serve), actions,
                           {SIGINT, SIGTERM, SIGUSR1, SIGHUP, SIGPIPE}, pid);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copy of the child's end, or recv would never report that the
    // child has gone.
    close(ends[1]);
    // The error number is the returned value itself, not errno.
    if (result != 0) {
        close(ends[0]);
        throw KorvoError(options_.program + ": cannot start: " + std::strerror(result));
    }
    pid_ = pid;
    fd_ = ends[0];
    // Only this end becomes non-blocking. The two ends of a socket pair have separate status
    // flags, so the child still reads and writes in the ordinary blocking way.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    // Counted before the greeting is read, so a server that fails to greet counts too and the next
    // one appends to its log.
    ++starts_;
    buffer_.clear();
    scanned_ = 0;
    const double limit = options_.timeout_seconds > 0.0 ? options_.timeout_seconds : greeting_limit_seconds;
    // False means silence up to the deadline or a closed connection; a greeting that arrives but
    // does not fit throws from read_greeting() itself.
    if (!read_greeting(now() + limit)) {
        const std::string said =
            options_.log_path.empty() ? std::string() : first_error_line(options_.log_path, "kestrin");
        busy_ = true; // ended at once
        stop();
        busy_ = false;
        throw KorvoError(options_.base + ": the solver server did not start" +
                         (said.empty() ? std::string() : ": \"" + said + "\""));
    }
}

// Collects bytes until the first LF and judges that line. The deadline is a fixed point in time,
// so a server sending single bytes cannot extend it.
bool SolverServer::read_greeting(double deadline) {
    for (;;) {
        const std::size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            const std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            if (line == greeting_ready) return true;
            // Set only so that stop() kills the child without the grace period.
            busy_ = true;
            stop();
            busy_ = false;
            if (starts_with(line, greeting_failed))
                throw KorvoError(options_.base + ": the solver refuses the template: " +
                                 line.substr(std::strlen(greeting_failed)));
            if (starts_with(line, greeting_any))
                throw KorvoError(options_.base + ": the solver answers in another line format (\"" + line +
                                 "\"); this korvo reads \"" + greeting_ready + "\"");
            throw KorvoError(options_.base + ": the solver does not answer as a server (" +
                             in_quotes(line.substr(0, 80)) + ")");
        }
        const double left = deadline - now();
        if (left <= 0.0) return false;
        wait_readable(fd_, left);
        char chunk[4096];
        // The descriptor does not block, so a wait that ended early shows up as EAGAIN and leads
        // to another round.
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0)
            buffer_.append(chunk, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return false;
    }
}

void SolverServer::send(const std::array<double, material_values>& values) {
    send_line(values.data(), values.size());
}

void SolverServer::send(const std::vector<double>& line_values) {
    send_line(line_values.data(), line_values.size());
}

// Common path of both send() forms. A start that fails throws before busy_ is set, so the object
// can be used again.
void SolverServer::send_line(const double* values, std::size_t count) {
    if (busy_) throw KorvoError(options_.base + ": a candidate was sent to a busy solver server");
    start();
    // References handed out earlier by answer() or evaluate() see this reset: an answer must be
    // used or taken before the next send.
    answer_ = ServedAnswer{};
    // The number keeps counting across restarts, so no two candidates of this object share an id.
    expected_id_ = std::to_string(++sequence_);
    answer_.id = expected_id_;
    // The values as a trial input holds them ("%12.3f", the optional ones
    // "%12.6f"), without the padding.
    std::string line = "run " + expected_id_;
    for (std::size_t i = 0; i < count; ++i) {
        // The first material_values numbers get three decimals and later ones six: 0.25 becomes
        // "0.250" or "0.250000" once the leading blanks are cut.
        std::string text = fixed_width(values[i], 12, i < material_values ? 3 : 6);
        text.erase(0, text.find_first_not_of(' '));
        line += ' ' + text;
    }
    line += '\n';
    busy_ = true;
    sent_at_ = now();
    std::size_t sent = 0;
    while (sent < line.size()) {
        // Without MSG_NOSIGNAL, writing to a server that has gone would raise SIGPIPE, which by
        // default ends korvo. A partial write continues from sent.
        const ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            // No exception here: lose() clears busy_, so the next collect() returns true at once
            // with the failed answer.
            lose("the solver server ended before it read the candidate", true);
            return;
        }
    }
}

// Turns the current candidate into a failed answer and clears the server's state. With closed
// false there is a single check for an exit before the kill; with true the child gets up to two
// seconds.
void SolverServer::lose(const std::string& why, bool closed) {
    int status = 0;
    bool ended = false;
    if (pid_ > 0) {
        // A server that closed its end is ending: give it a moment to do so,
        // so that its exit status can be told.
        const double until = now() + (closed ? 2.0 : 0.0);
        for (;;) {
            ended = waitpid(pid_, &status, WNOHANG) == pid_;
            if (ended || now() >= until) break;
            usleep(1000);
        }
        // ended stays false after a kill, so the exit status and the log's error line are told
        // only for a server that ended by itself.
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = 0;
    }
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    buffer_.clear();
    scanned_ = 0;
    busy_ = false;
    std::string message = why;
    if (ended) {
        message += " (" + end_status_text(status) + ")";
        const std::string said =
            options_.log_path.empty() ? std::string() : first_error_line(options_.log_path, "kestrin");
        if (!said.empty()) message += ": \"" + said + "\"";
    }
    answer_ = ServedAnswer{};
    answer_.id = expected_id_;
    answer_.status = served_status_lost;
    answer_.message = message;
}

// The order of checks matters: a complete answer counts even if the server closed right after it
// or the limit has just passed. Only then are a closed connection and the time limit considered.
bool SolverServer::collect(double now_seconds) {
    if (!busy_) return true;
    bool at_end = false;
    for (;;) {
        char chunk[65536];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        // An interrupted read says nothing about the connection, so it is repeated before errno is
        // judged.
        if (n < 0 && errno == EINTR) continue;
        at_end = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    if (parse_answer()) {
        busy_ = false;
        return true;
    }
    if (!busy_) return true; // parse_answer lost the server
    if (at_end) {
        lose("the solver server ended before it answered", true);
        return true;
    }
    if (options_.timeout_seconds > 0.0 && now_seconds - sent_at_ > options_.timeout_seconds) {
        lose("the solver ran longer than " + shortest(options_.timeout_seconds) + " s and was ended");
        return true;
    }
    return false;
}

// False has two meanings, told apart by busy_: still true, more bytes are needed; cleared, the
// answer was unreadable and lose() has already recorded that.
bool SolverServer::parse_answer() {
    // The answer is complete once its "end" line has arrived; no line of a
    // table, control or monitor text starts so.
    const std::string marker = "\nend ";
    const std::size_t found = buffer_.find(marker, scanned_);
    if (found == std::string::npos) {
        // Steps back by the marker's length so that a marker split between two reads is still
        // found: with 100 bytes held, the next search starts at 95. Long answers are thus not
        // searched again from the start each time.
        scanned_ = buffer_.size() > marker.size() ? buffer_.size() - marker.size() : 0;
        return false;
    }
    scanned_ = found;
    // Skips the marker's own leading LF; the "end" line may have arrived only in part, and the
    // next call then resumes at found.
    if (buffer_.find('\n', found + 1) == std::string::npos) return false;

    ServedAnswer a;
    std::size_t pos = 0;
    std::string line;
    auto broken = [&](const std::string& what) {
        lose("the solver server's answer is not readable (" + what + ")");
        return false;
    };
    if (!next_line(buffer_, pos, line) || !starts_with(line, "answer ")) return broken("no answer line");
    {
        char id[128] = {};
        int status = 0, used = 0;
        // %n stores the characters consumed and does not count towards the 2. For "answer 7 3 no
        // convergence" used is 10, and the message starts at 11, after the blank. The width 127
        // leaves room for the terminating zero in id.
        if (std::sscanf(line.c_str(), "answer %127s %d%n", id, &status, &used) != 2)
            return broken(in_quotes(line.substr(0, 80)));
        a.id = id;
        a.status = status;
        if (used < static_cast<int>(line.size())) a.message = line.substr(static_cast<std::size_t>(used) + 1);
    }
    if (a.id != expected_id_) return broken("answer " + a.id + " for candidate " + expected_id_);
    for (;;) {
        if (!next_line(buffer_, pos, line)) return broken("cut short");
        if (line == "end " + a.id) break;
        long count = 0;
        int node = 0;
        int used = 0;
        std::string* target = nullptr;
        // A blank in a sscanf format also matches no blank at all, so "table5" would pass;
        // starts_with insists on the exact word and blank.
        if (std::sscanf(line.c_str(), "table %ld%n", &count, &used) == 1 && starts_with(line, "table ")) {
            target = &a.table;
            a.has_results = true;
        } else if (std::sscanf(line.c_str(), "control %ld%n", &count, &used) == 1 &&
                   starts_with(line, "control ")) {
            target = &a.control;
        } else if (std::sscanf(line.c_str(), "monitor %d %ld%n", &node, &count, &used) == 2 &&
                   starts_with(line, "monitor ")) {
            a.monitors.emplace_back(node, std::string());
            // Adding another monitor may move the strings, so this pointer is good only for the
            // current round.
            target = &a.monitors.back().second;
        } else {
            return broken(in_quotes(line.substr(0, 80)));
        }
        if (count < 0 || !take_lines(buffer_, pos, count, *target)) return broken("a section cut short");
    }
    // Only the bytes of this answer are removed, and not before it has been read in full.
    buffer_.erase(0, pos);
    scanned_ = 0;
    answer_ = std::move(a);
    return true;
}

const ServedAnswer& SolverServer::evaluate(const std::array<double, material_values>& values) {
    return evaluate(std::vector<double>(values.begin(), values.end()));
}

// Alternates collect() with a wait for the time left. Without a limit the 3600 s merely bound one
// wait, after which the loop goes on.
const ServedAnswer& SolverServer::evaluate(const std::vector<double>& line_values) {
    send(line_values);
    while (!collect(now())) {
        const double left =
            options_.timeout_seconds > 0.0 ? options_.timeout_seconds - (now() - sent_at_) : 3600.0;
        wait_readable(fd_, left > 0.0 ? left : 0.0);
    }
    return answer_;
}

std::unique_ptr<SolverServer> start_test_server(const FileNames& names, std::size_t test, int k,
                                                const std::string& program, double timeout_seconds) {
    // CurrentDir is joined without a separator and so must end in one. Test 0 with k = 2 gets
    // "FEM/.serve/1-2/"; servers with different pairs do not share a folder or log.
    const std::string folder =
        names.CurrentDir + "FEM/.serve/" + std::to_string(test + 1) + "-" + std::to_string(k) + "/";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that already exists is no error, so a later run can use it again.
    if (error) throw KorvoError(folder + ": cannot make the solver server's folder: " + error.message());
    SolverServerOptions options;
    options.program = program;
    options.base = names.CurrentDir + "FEM/" + names.FEMname;
    options.work_dir = folder;
    options.log_path = solver_log_name(folder, names.FEMname);
    options.timeout_seconds = timeout_seconds;
    auto server = std::make_unique<SolverServer>(options);
    // Started here and not at the first candidate, so that a refused template is reported at once.
    server->start();
    return server;
}

void read_served_results(KorvoState& s, const ServedAnswer& a, const std::string& base_name) {
    if (!a.has_results) fail_file(base_name, "the solver server's answer holds no results");
    // The plain reader is tried first; when it declines the text, the stream reader goes through
    // the same text from its beginning.
    if (!read_plain_triax_text(s, a.table)) {
        const std::string name = base_name + ".triax.txt";
        TextStream table(a.table, name);
        read_triax_table(s, table.get(), name);
    }
    {
        const std::string name = base_name + ".CTR";
        TextStream control(a.control, name);
        read_control_count(s, control.get(), name);
    }
    // The monitor texts are needed for the volumetric strain alone, so an answer without them is
    // fine otherwise.
    if (!s.VolumetricAnalysis) return;
    fill_simulated_volumetric(s, base_name + "." + std::to_string(s.MonitorNode) + ".TXT", [&](int node) {
        const std::string name = base_name + "." + std::to_string(node) + ".TXT";
        for (const auto& [monitored, text] : a.monitors) {
            if (monitored != node) continue;
            std::vector<std::pair<double, double>> displacements;
            // As with the table, the stream reader takes over only when the plain one declines.
            if (plain_last_monitor_displacements(text, s.maxResults, displacements)) return displacements;
            TextStream lines(text, name);
            return last_monitor_displacements(lines.get(), name, s.maxResults);
        }
        // Reached only when no monitor section carries this node's number.
        fail_file(name, "the solver server's answer holds no lines of node " + std::to_string(node));
    });
}

std::string served_failure(const std::string& candidate, const ServedAnswer& a) {
    if (a.status == 0) return std::string();
    std::string text = candidate + ": ";
    // Tested before the mask below, which would turn -100 into 156 and present it as an exit
    // status.
    if (a.status == served_status_lost) return text + a.message + "; the candidate scored 0";
    // The exit status a plain run of the same trial input ends with.
    const int code = a.status & 0xff;
    text += "the solver ended with exit status " + std::to_string(code);
    if (code > 128) text += " (" + std::to_string(code - 256) + ")";
    if (code == solver_exit_non_finite) text += ", a stage ended on a non-finite solution";
    if (!a.message.empty()) text += ": \"" + a.message + "\"";
    return text + "; the candidate scored 0";
}

} // namespace korvo
