// Replays a recorded identification with solver servers, for
// bench/throughput.sh: the engine runs as they came, and between them the
// candidates' solver runs, each sent to one of JOBS servers
// (`kestrin BASE K0 --serve`, one per job, kept for the whole replay) and
// its answer read into a state as the coordinator reads a run's files.
//
// usage: serve_replay KESTRIN BASE JOBS PLAN
//   PLAN: one line per recorded run, in the order of the identification:
//     E <shell command of the engine run>
//     S <trial input (.INP) of a candidate>
//   The candidates between two engine runs are one generation: they go to
//   the servers side by side, and the next engine run waits for all of them,
//   as in the coordinator's loop.
// Prints the number of candidates and of failed answers; the caller times it.
#include "korvo_error.h"
#include "posix_platform.h"
#include "simulated_results.h"
#include "solver_server.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Values = std::array<double, korvo::material_values>;

// The 18 values of a trial input's material line (line 6, after the set number).
Values material_line(const std::string& inp) {
    std::ifstream in(inp);
    std::string line;
    for (int n = 1; n <= 6; ++n) std::getline(in, line);
    std::istringstream words(line);
    double set = 0.0;
    words >> set;
    Values v{};
    for (double& x : v) words >> x;
    if (!words) {
        std::cerr << inp << ": line 6 is not a material line\n";
        std::exit(1);
    }
    return v;
}

struct Replay {
    std::vector<std::unique_ptr<korvo::SolverServer>> servers;
    korvo::KorvoState state;
    std::string base;
    int candidates = 0, failed = 0;

    void read(const korvo::ServedAnswer& a) {
        ++candidates;
        if (!korvo::served_failure("candidate", a).empty()) {
            ++failed;
            return;
        }
        try {
            korvo::read_served_results(state, a, base);
        } catch (const korvo::KorvoError& e) {
            std::cerr << e.what() << "\n";
            ++failed;
        }
    }

    // Runs one generation's candidates on the servers side by side.
    void generation(const std::vector<Values>& sets) {
        std::size_t next = 0, done = 0;
        korvo::SteadyClock clock;
        while (done < sets.size()) {
            for (auto& server : servers)
                if (!server->busy() && next < sets.size()) server->send(sets[next++]);
            std::vector<pollfd> fds;
            for (auto& server : servers)
                if (server->busy() && server->fd() >= 0) fds.push_back({server->fd(), POLLIN, 0});
            if (!fds.empty()) poll(fds.data(), fds.size(), 200);
            for (auto& server : servers) {
                if (!server->busy() || !server->collect(clock.now_seconds())) continue;
                read(server->answer());
                ++done;
            }
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: serve_replay KESTRIN BASE JOBS PLAN\n";
        return 2;
    }
    Replay replay;
    replay.base = argv[2];
    replay.state.h = 76.0;
    const int jobs = std::atoi(argv[3]);
    for (int k = 0; k < (jobs < 1 ? 1 : jobs); ++k) {
        korvo::SolverServerOptions o;
        o.program = argv[1];
        o.base = argv[2];
        o.log_path = std::string(argv[2]) + ".job" + std::to_string(k + 1) + ".kestrin.log";
        replay.servers.push_back(std::make_unique<korvo::SolverServer>(o));
    }
    std::ifstream plan(argv[4]);
    std::vector<Values> pending;
    std::string line;
    try {
        while (std::getline(plan, line)) {
            if (line.size() < 3) continue;
            if (line[0] == 'S') {
                pending.push_back(material_line(line.substr(2)));
                continue;
            }
            replay.generation(pending);
            pending.clear();
            if (std::system(line.substr(2).c_str()) != 0) {
                std::cerr << "failed: " << line.substr(2) << "\n";
                return 1;
            }
        }
        replay.generation(pending);
    } catch (const korvo::KorvoError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cout << replay.candidates << " candidates, " << replay.failed << " failed\n";
    return 0;
}
