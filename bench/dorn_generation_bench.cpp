// In-process time of one "next" run of the engine (files included, process
// start excluded) for PopSize 100 and 18 variables of 14 bits, and of its
// heaviest pieces. bench/dorn_next.sh times the whole process.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "driver.h"
#include "fitness.h"
#include "reproduction.h"

namespace {

namespace fs = std::filesystem;

// Text of the .GA file that the "first" run starts from. Its sizes are repeated as plain numbers
// elsewhere: NVariabs 18 must agree with this loop and with the inner loop of the Workspace
// constructor, and PopSize 100 with the reset loop in BM_ShareFitness.
std::string ParameterFile() {
    std::ostringstream t;
    t << "GA parameter file\nVariables\n---------\n--\nNVariabs   18\n";
    for (int i = 1; i <= 18; ++i) t << "Min 0.0\nMax 10.0\nBits 14\nRandomBits 4\n";
    t << "Population\n----------\n--\nPopSize 100\nCoding 1\nRadiusFactor 0.25\nReserved 0\nGACounter 100\n"
         "RemoveFailed 1\nOperators\n---------\n--\nPCross 0.8\nPMutation 0.01\nReserved 0.0\nSelection\n"
         "---------\n--\nFMultiple 2.0\nGenGap 0.2\nSelection 2\nNXPoints 2\nStrategy 1\nDIperiod 0\n"
         "TelomerLength 10\nSharing\n-------\n--\nAlphaShare 1.0\nSigmaShare 0.1\n";
    return t.str();
}

// A private directory and engine state for one benchmark. The constructor takes it through a
// "first" run and scores the resulting candidates, so that "next" can follow at once; Restore()
// brings back that starting point.
struct Workspace {
    fs::path dir;
    std::string problem;
    std::unique_ptr<dorn::EngineState> state = std::make_unique<dorn::EngineState>();

    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "dorn_bench_XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, so pattern is the directory's path
        // only after this call.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir = pattern;
        problem = (dir / "b").string();
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // Run() needs it.
        std::ofstream(problem + ".GA") << ParameterFile();
        Run("first");
        // Objectives of the first candidate list: a smooth bowl around the middle of the range.
        std::ifstream pht(problem + ".PHT");
        std::string word;
        int count = 0;
        // If the heading cannot be read, count is 0 and the .DAT file gets no lines.
        pht >> word >> count;
        std::ofstream dat(problem + ".DAT");
        for (int k = 0; k < count; ++k) {
            double squares = 0.0;
            for (int i = 0; i < 18; ++i) {
                double x = 0.0;
                pht >> x;
                // A variable at 5 adds 0 and one at either end of its range adds 0.25. With all 18
                // at an end the sum is 4.5 and the objective exp(-4.5), about 0.011; the best
                // possible is 1.
                squares += (x - 5.0) * (x - 5.0) / 100.0;
            }
            char line[64];
            std::snprintf(line, sizeof line, "%23.14E\n", std::exp(-squares));
            dat << line;
        }
        // Taken before any "next" run, so the copy holds the state just after "first". The .DAT
        // stream is closed when the constructor returns, which is also before "next" can run.
        fs::copy_file(problem + ".DORN", problem + ".saved");
    }
    ~Workspace() { fs::remove_all(dir); }

    void Run(const char* mode) {
        const char* argv[] = {"dorn", problem.c_str(), mode, "--seed", "1"};
        dorn::RunEngine(5, argv, *state, stdout, stderr);
    }
    void Restore() {
        // The target already exists, and without overwrite_existing copy_file would throw.
        fs::copy_file(problem + ".saved", problem + ".DORN", fs::copy_options::overwrite_existing);
    }
};

void BM_NextRun(benchmark::State& bench) {
    Workspace w;
    for (auto _ : bench) {
        // The copy is kept out of the measured time. It makes each pass start from the same .DORN
        // file, whatever the previous run left there.
        bench.PauseTiming();
        w.Restore();
        bench.ResumeTiming();
        w.Run("next");
    }
}
BENCHMARK(BM_NextRun)->Unit(benchmark::kMillisecond);

void BM_ShareFitness(benchmark::State& bench) {
    Workspace w;
    w.Restore();
    w.Run("next"); // leaves a scored, decoded population in the state
    dorn::EngineState& s = *w.state;
    for (auto _ : bench) {
        // Sets the same starting fitness for each pass, so results of the last sharing do not feed
        // into the next. These 100 writes are part of the measured time. The arguments below equal
        // SigmaShare and AlphaShare in the parameter file.
        for (int i = 0; i < 100; ++i) s.pop[i].Fitness = 1.0;
        dorn::ShareFitness(s, 0.1, 1.0);
        benchmark::DoNotOptimize(s.pop[0].Fitness);
    }
}
BENCHMARK(BM_ShareFitness)->Unit(benchmark::kMicrosecond);

void BM_Generation(benchmark::State& bench) {
    Workspace w;
    w.Restore();
    w.Run("next");
    dorn::EngineState& s = *w.state;
    for (auto _ : bench) {
        // Nothing is restored in this loop: each pass continues from the population the last one
        // left, and the time covers the statistics as well as the generation.
        dorn::FitnessStatistics(s);
        dorn::Generation(s, false);
        benchmark::DoNotOptimize(s.pop[0].genotype[0]);
    }
}
BENCHMARK(BM_Generation)->Unit(benchmark::kMicrosecond);

} // namespace
