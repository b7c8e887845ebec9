// End to end: a shortened identification on a copy of the drained example
// with the real engine and solver, driven by korvo's batch mode with a fixed
// seed. It must improve over the generations, and the engine's best candidate,
// run once more (--best), must reproduce the measured deviator curve.
//
// The identification runs once for the whole suite (SetUpTestSuite); CTest
// runs this program as one test so that it is not repeated per case.

#include "text_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A shortened run: fewer candidates and generations than the example's own
// settings (20 x 30), enough to show the search working.
constexpr int short_population = 16;
constexpr int short_generations = 10;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Replaces the value of the settings line that starts with `label`. The
// coordinator reads some of these values after a label of fixed width, so the
// label and the blanks after it stay as they are.
bool set_setting(std::string& text, const std::string& label, const std::string& value) {
    const std::size_t at = text.find("\n" + label + " ");
    if (at == std::string::npos) return false;
    const std::size_t start = text.find_first_not_of(' ', at + 1 + label.size());
    const std::size_t end = text.find_first_of("\r\n", start);
    text.replace(start, end - start, value);
    return true;
}

std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = read_text(entry.path());
    return files;
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

struct GenerationStatistics {
    double max_objective, average_objective;
};

// The engine's statistics file: a line of column heads, then one line per
// engine run "Itr Max Avg Min Var Sd Cross Mut <18 phenotypes>". The run
// numbered k reports the objectives of the candidates of run k - 1, so the
// first line after the heads (the "first" run) has nothing to report and is
// left out.
std::vector<GenerationStatistics> scored_generations(const fs::path& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
    std::vector<GenerationStatistics> generations;
    if (!file) return generations;
    textio::TextScanner scan(file.get());
    scan.skip_line();
    for (;;) {
        long long run = 0;
        double max = 0.0, average = 0.0;
        if (scan.read_integer(run) != textio::Scan::ok || scan.read_double(max) != textio::Scan::ok ||
            scan.read_double(average) != textio::Scan::ok)
            break;
        if (run > 1) generations.push_back({max, average});
        scan.skip_line();
    }
    return generations;
}

struct DeviatorPair {
    double strain, measured, simulated;
};

// korvo's best-fit table: a header line, then per paired point nine reals
// e1, Exp:s1-s3, FEM:s1-s3, Exp:s1/s3, FEM:s1/s3, Exp:u, FEM:u, Exp:s1e/s3e, FEM:s1e/s3e.
std::vector<DeviatorPair> best_fit_deviators(const fs::path& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
    std::vector<DeviatorPair> pairs;
    if (!file) return pairs;
    textio::TextScanner scan(file.get());
    scan.skip_line();
    double row[9];
    for (;;) {
        int read = 0;
        while (read < 9 && scan.read_double(row[read]) == textio::Scan::ok) ++read;
        if (read == 0 && scan.at_end()) break;
        if (read != 9) {
            ADD_FAILURE() << path << ": a row of " << read << " numbers instead of 9, line " << scan.line();
            break;
        }
        pairs.push_back({row[0], row[1], row[2]});
    }
    return pairs;
}

int run(const std::string& command, const fs::path& log) {
    const int status = std::system((command + " >\"" + log.string() + "\" 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DrainedIdentification : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        example_ = fs::path(EXAMPLES_DIR) / "drained";
        before_ = snapshot(example_);
        work_ = fs::temp_directory_path() / ("drained-identification-" + std::to_string(::getpid()));
        fs::remove_all(work_);
        fs::copy(example_, work_, fs::copy_options::recursive);

        const fs::path ga = work_ / "GA" / "triax.GA";
        std::string settings = read_text(ga);
        setup_error_ = !set_setting(settings, "PopSize", std::to_string(short_population)) ||
                       !set_setting(settings, "GenMax", std::to_string(short_generations));
        write_text(ga, settings);

        const std::string files = " --exp \"" + (work_ / "triax_synthetic.exp.txt").string() + "\" --fem \"" +
                                  (work_ / "FEM" / "triax.INP").string() + "\" --ga \"" + ga.string() + "\"";
        identification_status_ = run(std::string("\"") + KORVO_BIN + "\" --batch" + files + " --seed 1",
                                     work_ / "identification.log");
        best_status_ =
            run(std::string("\"") + KORVO_BIN + "\" --batch" + files + " --best", work_ / "best.log");
    }

    static void TearDownTestSuite() {
        if (!::testing::UnitTest::GetInstance()->Passed())
            std::printf("work folder kept for inspection: %s\n", work_.c_str());
        else
            fs::remove_all(work_);
    }

    void SetUp() override {
        ASSERT_FALSE(setup_error_) << "the example's GA file has no PopSize or GenMax line";
        ASSERT_EQ(identification_status_, 0) << read_text(work_ / "identification.log");
    }

    static fs::path example_, work_;
    static std::map<std::string, std::string> before_;
    static bool setup_error_;
    static int identification_status_, best_status_;
};

fs::path DrainedIdentification::example_, DrainedIdentification::work_;
std::map<std::string, std::string> DrainedIdentification::before_;
bool DrainedIdentification::setup_error_ = false;
int DrainedIdentification::identification_status_ = -1, DrainedIdentification::best_status_ = -1;

TEST_F(DrainedIdentification, BestObjectiveRisesOverTheGenerations) {
    const std::vector<GenerationStatistics> generations =
        scored_generations(work_ / "GA" / "triax.statistics.txt");
    // After the last list korvo runs the engine once more to score it, so
    // the engine reports every generation.
    ASSERT_EQ(generations.size(), static_cast<std::size_t>(short_generations));
    double best = generations.front().max_objective;
    int improvements = 0;
    for (const GenerationStatistics& g : generations) {
        if (g.max_objective > best) ++improvements;
        best = std::max(best, g.max_objective);
    }
    std::printf("best objective: %.3f in the first generation, %.3f at the end, improved %d times\n",
                generations.front().max_objective, best, improvements);
    EXPECT_GT(best, 1.5 * generations.front().max_objective);
    EXPECT_GE(improvements, 3) << "the best objective rose in fewer than three generations";
    // The whole population moves up, not only a lucky candidate.
    EXPECT_GT(generations.back().average_objective, generations.front().average_objective);
}

TEST_F(DrainedIdentification, BestCandidateReproducesTheMeasuredDeviator) {
    ASSERT_EQ(best_status_, 0) << read_text(work_ / "best.log");
    const std::vector<DeviatorPair> pairs = best_fit_deviators(work_ / "triax_synthetic.exp.txt.best.txt");
    // 100 steps of 0.1 % axial strain and the start: every point pairs with a measured one.
    ASSERT_EQ(pairs.size(), 101u);
    double peak = 0.0, sum = 0.0;
    for (const DeviatorPair& p : pairs) {
        peak = std::max(peak, p.measured);
        sum += (p.simulated - p.measured) * (p.simulated - p.measured);
    }
    ASSERT_GT(peak, 0.0);
    const double relative_rms = std::sqrt(sum / static_cast<double>(pairs.size())) / peak;
    std::printf("best fit: RMS deviator difference %.2f %% of the measured peak %.1f kPa\n",
                100.0 * relative_rms, peak);
    EXPECT_LT(relative_rms, 0.05) << "RMS deviator difference " << 100.0 * relative_rms
                                  << " % of the measured peak " << peak << " kPa";
    // The strains must be the measured points' own, rising: a pairing fault shows here.
    for (std::size_t i = 1; i < pairs.size(); ++i) EXPECT_GT(pairs[i].strain, pairs[i - 1].strain);
}

TEST_F(DrainedIdentification, RepositoryExampleIsLeftAsItWas) {
    const std::map<std::string, std::string> after = snapshot(example_);
    for (const auto& [name, text] : before_) {
        const auto found = after.find(name);
        EXPECT_TRUE(found != after.end() && found->second == text)
            << example_ / name << " was changed or removed";
    }
    for (const auto& [name, text] : after)
        EXPECT_TRUE(before_.count(name) == 1) << example_ / name << " appeared during the identification";
}

} // namespace
