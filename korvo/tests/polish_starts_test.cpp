// The polish after the search and several starts, run by the korvo program on
// the stand-in solver, whose curve q = A e1 / (B + e1) the measured test was
// made from with A = 100, B = 1: the least-squares minimum is known.
#include "engine_files.h"
#include "korvo_state.h"
#include "loop_fixture.h"
#include "program_run.h"
#include "several_starts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using korvo_test::exists;
using korvo_test::korvo_run;
using korvo_test::LoopFolder;
using korvo_test::ProgramRun;
using korvo_test::read_file;
using korvo_test::TempDir;

std::string identification(const LoopFolder& f) {
    return "--batch --exp " + f.exp() + " --fem " + f.fem() + " --ga " + f.ga() + " --seed 3 --jobs 2";
}

// The records of a best file: generation, objective, values.
std::vector<std::vector<double>> records(const std::string& path) {
    std::vector<std::vector<double>> out;
    std::istringstream in(read_file(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("Itr") != std::string::npos) continue;
        std::istringstream fields(line);
        std::vector<double> record;
        for (double v; fields >> v;) record.push_back(v);
        if (!record.empty()) out.push_back(record);
    }
    return out;
}

// The polished candidate is appended after the engine's records, scores
// higher than the search's best, lies at the known minimum and is what is
// printed; without the polish the engine's records are the same, one fewer.
TEST(PolishRun, AppendsThePolishedCandidateAfterTheEnginesRecords) {
    TempDir scratch;
    LoopFolder polished(3), plain(3);
    const ProgramRun with = korvo_run(identification(polished) + " --starts 1 --no-identifiability", scratch);
    ASSERT_EQ(with.code, 0) << with.err;
    const ProgramRun without =
        korvo_run(identification(plain) + " --starts 1 --no-polish --no-identifiability", scratch);
    ASSERT_EQ(without.code, 0) << without.err;
    EXPECT_NE(with.out.find("Polish: iteration"), std::string::npos) << with.out;
    EXPECT_EQ(without.out.find("Polish"), std::string::npos) << without.out;

    const auto search = records(plain.dir / "GA/p.best.txt");
    const auto all = records(polished.dir / "GA/p.best.txt");
    ASSERT_FALSE(search.empty());
    ASSERT_EQ(all.size(), search.size() + 1);
    for (std::size_t r = 0; r < search.size(); ++r) EXPECT_EQ(all[r], search[r]);
    const std::vector<double>& last = all.back();
    ASSERT_EQ(last.size(), 20u);
    EXPECT_GT(last[1], search.back()[1]);
    EXPECT_NEAR(last[3], 100.0, 1.0); // A
    EXPECT_NEAR(last[4], 1.0, 0.02);  // B
    EXPECT_NE(with.out.find("Best objective: " + std::to_string(last[1]).substr(0, 6)), std::string::npos)
        << with.out;
}

// --polish-runs caps the polish's solver runs (per free parameter plus one);
// a cap that is not a whole number from 2 up is refused before anything runs.
TEST(PolishRun, PolishRunsCapsThePolish) {
    TempDir scratch;
    LoopFolder f(3);
    const ProgramRun run =
        korvo_run(identification(f) + " --starts 1 --no-identifiability --polish-runs 2", scratch);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("at most 6 solver runs"), std::string::npos) << run.out;
    const std::size_t after = run.out.find(" after ", run.out.find("Polish: "));
    ASSERT_NE(after, std::string::npos) << run.out;
    EXPECT_LE(std::atoi(run.out.c_str() + after + 7), 6) << run.out;
    for (const char* bad : {"1", "x", "", "3.5"}) {
        LoopFolder g(3);
        const ProgramRun refused =
            korvo_run(identification(g) + " --polish-runs '" + bad + "'", scratch);
        EXPECT_EQ(refused.code, 2) << bad;
        EXPECT_NE(refused.err.find("--polish-runs needs a whole number"), std::string::npos) << refused.err;
        EXPECT_FALSE(exists(g.dir / "GA/p.DAT")) << bad;
    }
}

// Two starts: each in its own folder with its share of the generations and
// its own seed, every start reported, the best start's record appended to the
// working folder's best file, and --best runs it.
TEST(PolishRun, SeveralStartsTakeTheBestStart) {
    TempDir scratch;
    LoopFolder f(8);
    const ProgramRun run = korvo_run(identification(f) + " --starts 2 --no-identifiability", scratch);
    ASSERT_EQ(run.code, 0) << run.err << run.out;
    std::vector<double> objectives;
    for (const char* k : {"1", "2"}) {
        const std::string folder = f.dir / (std::string("starts/") + k + "/");
        auto state = std::make_unique<korvo::KorvoState>();
        korvo::read_ga_settings(*state, folder + "GA/p.GA");
        EXPECT_EQ(state->GACounterMax, korvo::generations_per_start(8, 2, 6, 2));
        const auto start = records(folder + "GA/p.best.txt");
        ASSERT_FALSE(start.empty()) << folder;
        objectives.push_back(start.back()[1]);
        EXPECT_NE(run.out.find(std::string("Start ") + k + ": objective"), std::string::npos) << run.out;
    }
    // Each start polishes with the short cap: 16 runs per free parameter plus one.
    EXPECT_NE(read_file(f.dir / "starts/2/korvo.log").find("at most 48 solver runs"), std::string::npos);
    // The best start's record, then the full polish's when it improved.
    const auto main = records(f.dir / "GA/p.best.txt");
    ASSERT_GE(main.size(), 1u);
    ASSERT_LE(main.size(), 2u);
    EXPECT_EQ(main.front()[1], std::max(objectives[0], objectives[1]));
    if (main.size() == 2) {
        EXPECT_GT(main.back()[1], main.front()[1]);
    }
    EXPECT_NE(run.out.find("at most 192 solver runs"), std::string::npos) << run.out; // 64 x (2 + 1)

    const ProgramRun best = korvo_run("--batch --exp " + f.exp() + " --fem " + f.fem() + " --ga " + f.ga() +
                                          " --best --no-identifiability",
                                      scratch);
    EXPECT_EQ(best.code, 0) << best.err;
    EXPECT_TRUE(exists(f.dir / "t.exp.txt.best.txt"));
}

// Three starts one after another (one job) and all at once on two jobs (a
// second round would hold one start; while the last start runs, the best
// start so far is polished in rehearsal on the idle job): every start's
// engine files, the best of the starts and its polish are the same to the
// bit, and the rehearsal prints nothing.
TEST(PolishRun, StartsGiveTheSameFilesOneAfterAnotherAndAllAtOnce) {
    TempDir scratch;
    LoopFolder alone(6), together(6);
    const ProgramRun one = korvo_run(identification(alone) + " --starts 3 --jobs 1 --no-identifiability", scratch);
    ASSERT_EQ(one.code, 0) << one.err << one.out;
    EXPECT_NE(one.out.find("1 side by side"), std::string::npos) << one.out;
    const ProgramRun all =
        korvo_run(identification(together) + " --starts 3 --jobs 2 --no-identifiability", scratch);
    ASSERT_EQ(all.code, 0) << all.err << all.out;
    EXPECT_NE(all.out.find("3 side by side"), std::string::npos) << all.out;
    for (const char* file : {"starts/1/GA/p.best.txt", "starts/2/GA/p.statistics.txt", "starts/3/GA/p.DAT",
                             "starts/3/GA/p.DORN", "GA/p.best.txt"})
        EXPECT_EQ(read_file(alone.dir / file), read_file(together.dir / file)) << file;
    auto polish_lines = [](const std::string& out) {
        std::string lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Polish", 0) == 0 || line.rfind("Widening", 0) == 0) lines += line + "\n";
        return lines;
    };
    EXPECT_NE(polish_lines(one.out), "");
    EXPECT_EQ(polish_lines(one.out), polish_lines(all.out));
}

// The GA file of a start: only the number of generations changes, its label
// field and line ending kept, and the coordinator's reader reads it back.
TEST(PolishRun, StartGaFileKeepsEverythingButTheGenerations) {
    for (const char* ending : {"\n", "\r\n"}) {
        std::string text = korvo_test::ga_parameters(30, 20);
        if (std::string(ending) == "\r\n") {
            std::string crlf;
            for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
            text = crlf;
        }
        const std::string changed = korvo::with_generations(text, 4);
        auto lines = [](const std::string& t) {
            std::vector<std::string> out;
            std::istringstream in(t);
            for (std::string line; std::getline(in, line);) out.push_back(line);
            return out;
        };
        const auto before = lines(text), after = lines(changed);
        ASSERT_EQ(before.size(), after.size());
        int differing = 0;
        for (std::size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i] ? 1 : 0;
        EXPECT_EQ(differing, 1);
        EXPECT_EQ(after[84].back() == '\r', std::string(ending) == "\r\n");
        TempDir dir;
        korvo_test::write_file(dir / "p.GA", changed);
        auto state = std::make_unique<korvo::KorvoState>();
        korvo::read_ga_settings(*state, dir / "p.GA");
        EXPECT_EQ(state->GACounterMax, 4);
    }
}

} // namespace
