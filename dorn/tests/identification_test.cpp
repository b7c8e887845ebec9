// A whole identification driven the way the coordinator drives it: "first",
// then for each generation the objectives of the listed candidates, computed
// here from a smooth function of 18 variables, and "next".
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "number_format.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using dorn_test::ReadLines;
using dorn_test::RunDorn;

constexpr int variables = 18;
constexpr int pop_size = 40;
constexpr int generations = 40;

// Largest (1.0) at x_i = 2 + 0.3 i, inside the bounds [0, 10]; falls smoothly
// with the mean squared distance in units of the range.
double Objective(const std::vector<double>& x) {
    double squares = 0.0;
    for (int i = 0; i < variables; ++i) {
        const double d = (x[i] - (2.0 + 0.3 * i)) / 10.0;
        squares += d * d;
    }
    return std::exp(-20.0 * squares / variables);
}

// Answers the candidate list as the coordinator does: one "%E" value per
// line, right-aligned in 23 characters with a three-digit exponent.
void AnswerCandidates(const std::string& problem) {
    const auto lines = ReadLines(problem + ".PHT");
    const int count = std::stoi(lines.at(0).substr(10));
    std::string answers;
    for (int k = 1; k <= count; ++k) {
        std::istringstream in(lines.at(k));
        std::vector<double> x(variables);
        for (double& v : x) in >> v;
        char field[textio::e3_capacity];
        textio::format_e3(field, sizeof field, Objective(x), 23, 14);
        answers += std::string(field) + "\n";
    }
    dorn_test::WriteText(problem + ".DAT", answers);
}

struct Identification {
    dorn_test::TempDir dir;
    std::string problem = dir.problem("triax");
    std::vector<std::string> environment_faults;

    void CheckEnvironment() {
        const auto lines = ReadLines(problem + ".DORN");
        int genotypes = 0;
        for (const auto& line : lines) genotypes += line.rfind("Genotype(", 0) == 0;
        if (lines.at(1) != "ActualPopSize " + std::to_string(pop_size) || genotypes != pop_size) {
            environment_faults.push_back(lines.at(0) + ": " + lines.at(1) + ", " + std::to_string(genotypes));
        }
    }

    void Run() {
        dorn_test::GaSettings g;
        g.variables = variables;
        g.bits = 10;
        g.random_bits = 3;
        g.pop_size = pop_size;
        g.coding = 1;
        g.ga_counter_max = generations;
        dorn_test::WriteText(problem + ".GA", dorn_test::ParameterFileText(g));
        RunDorn({problem, "first", "--seed", "20240611"});
        CheckEnvironment();
        for (int generation = 0; generation < generations; ++generation) {
            ASSERT_EQ(dorn_test::ReadText(problem + ".ERR"), "Program: OK\n") << "run " << generation;
            AnswerCandidates(problem);
            RunDorn({problem, "next", "--seed", "20240611"});
            CheckEnvironment();
        }
        ASSERT_EQ(dorn_test::ReadText(problem + ".ERR"), "Program: OK\n");
    }
};

TEST(Identification, FortyGenerationsImproveAndRepeatExactly) {
    Identification first;
    first.Run();
    EXPECT_TRUE(first.environment_faults.empty()) << first.environment_faults.front();

    // The statistics file: a header and one line per run.
    const auto statistics = ReadLines(first.problem + ".statistics.txt");
    EXPECT_EQ(statistics.size(), 1u + 1u + generations);

    // The best file alternates header and record; every record is a
    // generation, its objective and the 18 values.
    const auto best = ReadLines(first.problem + ".best.txt");
    ASSERT_GE(best.size(), 4u);
    double first_best = 0.0;
    double overall_best = 0.0;
    for (std::size_t k = 1; k < best.size(); k += 2) {
        std::istringstream record(best[k]);
        int generation = 0;
        double objective = 0.0;
        record >> generation >> objective;
        if (k == 1) {
            EXPECT_EQ(generation, 1);
            first_best = objective;
        }
        overall_best = std::max(overall_best, objective);
    }
    EXPECT_GT(overall_best, first_best + 0.25) << "first generation " << first_best;

    Identification again;
    again.Run();
    for (const char* suffix : {".PHT", ".DORN", ".statistics.txt", ".best.txt", ".ERR"}) {
        EXPECT_EQ(dorn_test::ReadText(again.problem + suffix), dorn_test::ReadText(first.problem + suffix))
            << suffix;
    }
}

} // namespace
