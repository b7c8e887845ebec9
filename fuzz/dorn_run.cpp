/*
 * Runs the engine in-process on the scratch folder's p.* files and supplies valid companions for
 * whichever file a target fuzzes. The parameters come from the source tree, the environment from a
 * "first" run on them, and the objectives are generated. Each text is built on first use and then
 * kept.
 */
#include "dorn_run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "driver.h"
#include "fuzz_files.h"

namespace fuzz {

void run_dorn(const char* mode) {
    // Some 100 kB of fixed tables: kept off the stack, cleared by every run.
    static std::unique_ptr<dorn::EngineState> state = std::make_unique<dorn::EngineState>();
    static std::FILE* quiet = std::fopen("/dev/null", "w");
    const std::string problem = scratch_folder() + "p";
    // The fixed seed keeps the random draws from varying between runs of the same input.
    const char* argv[] = {"dorn", problem.c_str(), mode, "--seed", "1"};
    dorn::RunEngine(5, argv, *state, quiet, quiet);
}

const std::string& example_parameters() {
    static const std::string text = read_source_file("examples/drained/GA/triax.GA");
    return text;
}

const std::string& example_environment() {
    static const std::string text = [] {
        write_scratch("p.GA", example_parameters());
        run_dorn("first");
        std::FILE* file = std::fopen((scratch_folder() + "p.DORN").c_str(), "rb");
        if (file == nullptr) std::abort();
        std::string content;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) content.append(buffer, n);
        std::fclose(file);
        return content;
    }();
    return text;
}

const std::string& example_objectives() {
    static const std::string text = [] {
        std::string lines;
        // Line k holds 0.5 + 0.01 k, so the values climb from 0.500000 to 1.490000 without a tie.
        for (int k = 0; k < 100; ++k) lines += std::to_string(0.5 + 0.01 * k) + "\n";
        return lines;
    }();
    return text;
}

} // namespace fuzz
