// The client of the solver server, against the real solver on the drained
// example: what it reads from an answer is what the readers of a run's files
// read; a server that ends or overruns is replaced and its candidate fails;
// several servers go on side by side; each one ends with its client.
#include "korvo_error.h"
#include "posix_platform.h"
#include "simulated_results.h"
#include "solver_server.h"
#include "solver_template.h"
#include "test_files.h"
#include "volumetric_strain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;
using Values = std::array<double, korvo::material_values>;

// Ends in a slash because file names are appended by plain concatenation; the folder strings
// passed to the helpers below must end in one too.
const std::string example_fem = std::string(KORVO_TEST_DATA) + "/../../../examples/drained/FEM/";

// The target must not hold these inputs yet: copy_file without options throws when the destination
// exists, so each run needs a folder of its own. Missing parent folders are created.
void copy_inputs(const std::string& to) {
    fs::create_directories(to);
    for (const char* suffix : {".INP", ".BMP", ".MSH.INP", ".LOAD.INP", ".DISP.INP"})
        fs::copy_file(example_fem + "triax" + suffix, to + "triax" + suffix);
}

// A state as the identification holds it: the template read, the specimen's size.
std::unique_ptr<korvo::KorvoState> example_state(const std::string& fem) {
    auto s = std::make_unique<korvo::KorvoState>();
    korvo::read_solver_template(*s, fem + "triax.INP");
    s->h = 76.0;
    s->r = 19.0;
    s->VolumetricAnalysis = true; // the first monitored node's lines give eps_v
    return s;
}

// Material value i sits at FEMActiveData[i + 2]: E, value 1, is element 3, and the eighteenth
// value, index 17, is element 19. read_file_run writes with the same shift, and the optional
// values follow from element 20.
Values values_of(const korvo::KorvoState& s) {
    Values v{};
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = s.FEMActiveData[i + 2];
    return v;
}

// The file path: the trial input korvo writes, one lean run in a fresh
// folder, the files read by korvo's readers.
void read_file_run(korvo::KorvoState& s, const Values& v, const std::string& dir) {
    copy_inputs(dir);
    // Only the eighteen material values are replaced. Optional values that the caller put in
    // elements 20 and 21 stay and go into the trial input, so they must be set before this call,
    // and all of them before SaveINP writes over the copied template.
    for (std::size_t i = 0; i < v.size(); ++i) s.FEMActiveData[i + 2] = v[i];
    korvo::SaveINP(s, dir + "triax.INP");
    const std::string command =
        "cd '" + dir + "' && '" KESTRIN_BIN "' '" + dir + "triax' K0 --lean > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    korvo::read_solver_results(s, dir + "triax.triax.txt", dir + "triax.CTR");
    korvo::read_simulated_volumetric(s, dir + "triax." + std::to_string(s.MonitorNode) + ".TXT");
}

// Four candidates: the template's own values first, then three variants. Each variant starts again
// from the base, so the changes do not add up and a mismatch points to the values changed in that
// one.
std::vector<Values> candidates(const Values& base) {
    std::vector<Values> list = {base};
    Values v = base;
    v[1] *= 1.5; // E
    list.push_back(v);
    v = base;
    v[8] += 4.0, v[11] *= 1.5; // phip, cp
    list.push_back(v);
    v = base;
    v[4] -= 5.0, v[16] = 0.6; // phi0, psif
    list.push_back(v);
    return list;
}

// Compares without tolerance, since both paths should carry the same numbers. Rows count from 1,
// so element 0 is left out. Demanding more than one row first keeps two empty results from passing
// as equal.
void expect_same_results(const korvo::KorvoState& served, const korvo::KorvoState& file,
                         const std::string& what) {
    ASSERT_GT(file.maxResults, 1) << what;
    EXPECT_EQ(served.maxResults, file.maxResults) << what;
    EXPECT_EQ(served.ITR, file.ITR) << what;
    for (int g = 1; g <= file.maxResults; ++g) {
        const auto k = static_cast<std::size_t>(g);
        EXPECT_EQ(served.Results[k], file.Results[k]) << what << " row " << g;
        EXPECT_EQ(served.SimulatedVolumetric[k], file.SimulatedVolumetric[k]) << what << " row " << g;
    }
}

korvo::SolverServerOptions options_for(const std::string& fem, double timeout = 0.0) {
    korvo::SolverServerOptions o;
    o.program = KESTRIN_BIN;
    // The base is the path without a suffix, the same form that read_file_run gives the solver on
    // its command line.
    o.base = fem + "triax";
    o.work_dir = fem;
    o.log_path = fem + "triax.kestrin.log";
    o.timeout_seconds = timeout;
    return o;
}

// One server answers all the candidates in turn while each file run is a new process, so a value
// left over from an earlier candidate would show up as a difference in a later one.
TEST(SolverServer, ReadsWhatTheFilesOfARunGive) {
    TempDir dir;
    const std::string fem = dir / "FEM/";
    copy_inputs(fem);
    auto served = example_state(fem);
    auto file = example_state(fem);
    korvo::SolverServer server(options_for(fem));
    const auto list = candidates(values_of(*served));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string what = "candidate " + std::to_string(i);
        const korvo::ServedAnswer& a = server.evaluate(list[i]);
        ASSERT_EQ(a.status, 0) << what << ": " << a.message;
        EXPECT_EQ(korvo::served_failure(what, a), "");
        korvo::read_served_results(*served, a, fem + "triax");
        // Each file run gets a sibling folder (file0/, file1/ and so on), never FEM/. Its tables
        // would otherwise land beside the template and spoil the check below that served runs
        // write nothing there.
        read_file_run(*file, list[i], dir / ("file" + std::to_string(i) + "/"));
        expect_same_results(*served, *file, what);
    }
    // Still the first process after four candidates: the server was neither replaced nor started
    // anew between requests.
    EXPECT_EQ(server.starts(), 1);
    // The candidates' runs wrote nothing beside the template.
    for (const char* name : {"triax.triax.txt", "triax.CTR", "triax.2.TXT"})
        EXPECT_FALSE(fs::exists(fem + name)) << name;
}

// A request of more than 18 values (a candidate that searches the stiffness
// law) answers what a trial input of the same values gives; m = 0 with
// p_ref = 100 answers what the 18 alone give, and m = 0.5 another curve.
TEST(SolverServer, ValuesAfterTheEighteenAnswerAsATrialInputOfThem) {
    TempDir dir;
    const std::string fem = dir / "FEM/";
    copy_inputs(fem);
    auto served = example_state(fem);
    auto file = example_state(fem);
    korvo::SolverServer server(options_for(fem));
    const Values base = values_of(*served);
    // Held by value because it is compared after two further calls of evaluate; the last answer,
    // `on`, can be a reference.
    const korvo::ServedAnswer eighteen = server.evaluate(base);
    ASSERT_EQ(eighteen.status, 0) << eighteen.message;
    std::vector<double> line(base.begin(), base.end());
    line.push_back(0.0);
    line.push_back(100.0);
    const korvo::ServedAnswer off = server.evaluate(line);
    ASSERT_EQ(off.status, 0) << off.message;
    EXPECT_EQ(off.table, eighteen.table);
    // Index 18 is the exponent m and index 19 is p_ref, which stays at 100, so the changed table
    // comes from m alone.
    line[18] = 0.5;
    const korvo::ServedAnswer& on = server.evaluate(line);
    ASSERT_EQ(on.status, 0) << on.message;
    EXPECT_NE(on.table, eighteen.table);
    korvo::read_served_results(*served, on, fem + "triax");
    // The same two values for the file path, shifted by 2: line[18] becomes element 20 and
    // line[19] element 21. The count rises to 20, the eighteen values plus these two.
    file->FEMActiveData[20] = 0.5;
    file->FEMActiveData[21] = 100.0;
    file->FEMActiveCount = 20;
    read_file_run(*file, base, dir / "file/");
    expect_same_results(*served, *file, "m = 0.5");
}

// Several servers side by side, driven by poll() as an event loop drives them.
TEST(SolverServer, ServersSideBySideAnswerAsOneAlone) {
    TempDir dir;
    const std::string fem = dir / "FEM/";
    copy_inputs(fem);
    auto state = example_state(fem);
    const auto list = candidates(values_of(*state));
    std::vector<korvo::ServedAnswer> alone;
    {
        // The inner block ends this server before the two others start, so the reference answers
        // come from a server that had no neighbour.
        korvo::SolverServer server(options_for(fem));
        for (const Values& v : list) alone.push_back(server.evaluate(v));
    }
    std::vector<std::unique_ptr<korvo::SolverServer>> servers;
    for (int k = 0; k < 2; ++k) {
        auto o = options_for(fem);
        o.log_path = fem + "job" + std::to_string(k) + ".log";
        servers.push_back(std::make_unique<korvo::SolverServer>(o));
    }
    std::vector<korvo::ServedAnswer> together(list.size());
    // -1 marks an idle server. Each server holds at most one candidate, and with four candidates
    // for two servers at least one of them has to take a second.
    std::vector<int> working(servers.size(), -1); // candidate per server
    std::size_t next = 0, done = 0;
    korvo::SteadyClock clock;
    while (done < list.size()) {
        for (std::size_t k = 0; k < servers.size(); ++k) {
            if (working[k] < 0 && next < list.size()) {
                servers[k]->send(list[next]);
                working[k] = static_cast<int>(next++);
            }
        }
        // Rebuilt on each pass, because only servers with a candidate under way are waited for and
        // that set changes.
        std::vector<pollfd> fds;
        for (std::size_t k = 0; k < servers.size(); ++k)
            if (working[k] >= 0) fds.push_back({servers[k]->fd(), POLLIN, 0});
        // The result is not needed: poll only saves a busy loop, for at most 200 ms. Whether an
        // answer is complete is decided by collect, which is called for each working server even
        // when the wait timed out.
        poll(fds.data(), fds.size(), 200);
        for (std::size_t k = 0; k < servers.size(); ++k) {
            if (working[k] < 0 || !servers[k]->collect(clock.now_seconds())) continue;
            // Stored under the candidate's index, so the order in which the servers finish does
            // not matter. The copy is taken before the next send to this server.
            together[static_cast<std::size_t>(working[k])] = servers[k]->answer();
            working[k] = -1;
            ++done;
        }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(together[i].status, 0) << i;
        EXPECT_EQ(together[i].table, alone[i].table) << i;
        EXPECT_EQ(together[i].control, alone[i].control) << i;
        EXPECT_EQ(together[i].monitors, alone[i].monitors) << i;
    }
    // Guards the comparisons above: if the candidates' tables were all alike, answers given to the
    // wrong candidate would go unnoticed.
    EXPECT_NE(alone[0].table, alone[1].table);
}

// A stand-in server: greets, then behaves as `script` says.
std::string stand_in(const TempDir& dir, const std::string& name, const std::string& script) {
    const std::string path = dir / name;
    write_file(path, "#!/bin/sh\necho 'kestrin-serve 1 ready'\n" + script);
    // The client runs this file as a program, so it needs the execute permission.
    chmod(path.c_str(), 0755);
    return path;
}

TEST(SolverServer, AServerThatEndsIsReplacedAndItsCandidateFails) {
    TempDir dir;
    korvo::SolverServerOptions o;
    o.program = stand_in(dir, "ends", "read line\necho 'Error! Numerical instability.' >&2\nexit 7\n");
    o.base = dir / "triax";
    o.log_path = dir / "triax.kestrin.log";
    korvo::SolverServer server(o);
    Values v{};
    // The second round shows the replacement: evaluate starts a new process without being asked,
    // so starts() goes from 1 to 2, and that one ends in the same way.
    for (int round = 1; round <= 2; ++round) {
        const korvo::ServedAnswer& a = server.evaluate(v);
        EXPECT_EQ(a.status, korvo::served_status_lost);
        EXPECT_NE(a.message.find("ended before it answered (exit status 7)"), std::string::npos) << a.message;
        EXPECT_NE(a.message.find("Numerical instability"), std::string::npos) << a.message;
        const std::string why = korvo::served_failure("candidate 3", a);
        // rfind with position 0 tests only the start of the text, so the candidate's name must
        // come first.
        EXPECT_EQ(why.rfind("candidate 3: the solver server ended", 0), 0u) << why;
        EXPECT_NE(why.find("the candidate scored 0"), std::string::npos) << why;
        EXPECT_FALSE(server.running());
        EXPECT_EQ(server.starts(), round);
    }
}

TEST(SolverServer, AServerOverTheTimeLimitIsEndedAndItsCandidateFails) {
    TempDir dir;
    korvo::SolverServerOptions o;
    // exec makes the sleeper the very process the client started. As a child of the shell it could
    // live on after the shell was ended.
    o.program = stand_in(dir, "sleeps", "read line\nexec sleep 30\n");
    o.base = dir / "triax";
    o.timeout_seconds = 0.3;
    korvo::SolverServer server(o);
    korvo::SteadyClock clock;
    const double start = clock.now_seconds();
    const korvo::ServedAnswer& a = server.evaluate(Values{});
    // Between the limit of 0.3 s and the sleep of 30 s: room for a slow machine, yet too short for
    // the sleep to have run out by itself.
    EXPECT_LT(clock.now_seconds() - start, 10.0);
    EXPECT_EQ(a.status, korvo::served_status_lost);
    EXPECT_EQ(a.message, "the solver ran longer than 0.3 s and was ended");
    EXPECT_FALSE(server.running());
}

TEST(SolverServer, TheServerEndsWithItsClient) {
    TempDir dir;
    const std::string fem = dir / "FEM/";
    copy_inputs(fem);
    int pid = 0;
    {
        korvo::SolverServer server(options_for(fem));
        server.start();
        pid = server.pid();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(kill(pid, 0), 0);
    }
    // Signal 0 sends nothing and only asks whether the process exists. A child that has ended but
    // was not waited for still counts as existing, so a failure here shows that the destructor
    // also reaped it.
    EXPECT_NE(kill(pid, 0), 0); // ended and reaped
    {
        // One busy with a candidate too.
        TempDir other;
        korvo::SolverServerOptions o;
        o.program = stand_in(other, "busy", "read line\nexec sleep 30\n");
        o.base = other / "triax";
        korvo::SolverServer server(o);
        // Unlike evaluate, send returns without waiting for the answer, so the server is destroyed
        // with its candidate under way.
        server.send(Values{});
        pid = server.pid();
        EXPECT_TRUE(server.busy());
    }
    EXPECT_NE(kill(pid, 0), 0);
}

struct refusal_case {
    const char* name;
    const char* script; // nullptr: the real solver without its mesh
    const char* message_part;
};

TEST(SolverServer, RefusalsAndStrangeAnswersAreErrorsNamingTheCause) {
    // The "other version" script waits at `read line` after its greeting, so the error has to come
    // from the greeting itself and start() has to end a process that is still alive.
    const refusal_case cases[] = {
        {"no mesh", nullptr, "the solver refuses the template: -3 Cannot open mesh file"},
        {"other version", "#!/bin/sh\necho 'kestrin-serve 2 ready'\nread line\n", "another line format"},
        {"not a server", "#!/bin/sh\necho 'Kestrin - finite-element simulation'\n",
         "does not answer as a server"},
        {"silent end", "#!/bin/sh\nexit 0\n", "did not start"},
    };
    for (const refusal_case& c : cases) {
        TempDir dir;
        korvo::SolverServerOptions o;
        if (c.script == nullptr) {
            copy_inputs(dir / "FEM/");
            fs::remove(dir / "FEM/triax.MSH.INP");
            o = options_for(dir / "FEM/");
        } else {
            o.program = dir / "program";
            write_file(o.program, c.script);
            chmod(o.program.c_str(), 0755);
            o.base = dir / "triax";
        }
        korvo::SolverServer server(o);
        try {
            server.start();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const korvo::KorvoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos)
                << c.name << ": " << e.what();
        }
        // A start that throws must leave no process behind, whether the program had ended by
        // itself or was still waiting.
        EXPECT_FALSE(server.running()) << c.name;
    }
}

TEST(SolverServer, AFailedRunScoresZeroWithTheSolversMessage) {
    korvo::ServedAnswer a;
    a.status = 4;
    a.message = "Error! A calculation stage could not reach equilibrium";
    EXPECT_EQ(korvo::served_failure("test A", a),
              "test A: the solver ended with exit status 4: \"Error! A calculation stage could not reach "
              "equilibrium\"; the candidate scored 0");
    // A negative status appears both as the exit status a process would show, its low eight bits
    // (256 - 1 = 255), and as the solver's own number in brackets.
    a.status = -1;
    a.message = "request line 3: material set 1: Poisson's ratio 0.5 outside (-1, 0.5).";
    EXPECT_NE(korvo::served_failure("c", a).find("exit status 255 (-1): \"request line 3"),
              std::string::npos);
    // The status is still -1 here: an answer that failed is refused with an error, so callers must
    // look at the status before they read results.
    korvo::KorvoState s;
    EXPECT_THROW(korvo::read_served_results(s, a, "triax"), korvo::KorvoError);
}

} // namespace
