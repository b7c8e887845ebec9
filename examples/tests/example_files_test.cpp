// The bundled examples hold together: the GA settings list the 18 material
// values in the solver's column order, every search range contains the true
// value the synthetic curves were made from (a range that misses it makes the
// identification fail however well the search runs), a fixed variable holds
// exactly the true value, and the solver input's material line is the true
// material, so that a plain solver run of the example reproduces its curves.

#include "text_scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* material_names[18] = {"rho", "E",   "nu", "Kw",  "phi0", "c0",  "kf1", "kf2",  "phip",
                                            "kc1", "kc2", "cp", "kf3", "phir", "kc3", "cr",  "psif", "psir"};

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

// The lines of a text file, without their line ends (LF or CRLF).
std::vector<std::string> read_lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
    if (!file) {
        ADD_FAILURE() << path << ": cannot open";
        return lines;
    }
    textio::TextScanner scan(file.get());
    char buffer[512];
    while (scan.read_line(buffer, sizeof buffer)) lines.emplace_back(buffer);
    return lines;
}

// "name value" lines; '#' starts a comment line.
std::map<std::string, double> read_true_parameters(const fs::path& path) {
    std::map<std::string, double> values;
    for (const std::string& line : read_lines(path)) {
        std::istringstream words(line);
        std::string name;
        double value = 0.0;
        if (!(words >> name) || name[0] == '#') continue;
        EXPECT_TRUE(words >> value) << path << ": no number after " << name;
        values[name] = value;
    }
    return values;
}

struct Range {
    std::string name;
    double min = 0.0, max = 0.0;
};

// The variables of the GA file in file order, from their "<name>_min" and
// "<name>_max" lines.
std::vector<Range> read_search_ranges(const fs::path& path) {
    std::vector<Range> ranges;
    for (const std::string& line : read_lines(path)) {
        std::istringstream words(line);
        std::string label;
        double value = 0.0;
        if (!(words >> label >> value) || label.size() < 5) continue;
        const std::string suffix = label.substr(label.size() - 4);
        const std::string name = label.substr(0, label.size() - 4);
        if (suffix == "_min") ranges.push_back({name, value, value});
        if (suffix == "_max" && !ranges.empty() && ranges.back().name == name) ranges.back().max = value;
    }
    return ranges;
}

// The 18 values of the line after the column heads "Set rho E ...".
std::vector<double> read_material_line(const fs::path& path) {
    const std::vector<std::string> lines = read_lines(path);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].rfind("Set rho ", 0) != 0) continue;
        std::istringstream words(lines[i + 1]);
        int set = 0;
        words >> set;
        EXPECT_EQ(set, 1) << path << ": the material line is not set 1";
        std::vector<double> values;
        double value = 0.0;
        while (words >> value) values.push_back(value);
        return values;
    }
    ADD_FAILURE() << path << ": no material line";
    return {};
}

bool same_value(double a, double b) {
    return std::fabs(a - b) <= 1e-12 * std::fmax(1.0, std::fabs(b));
}

class ExampleFiles : public ::testing::TestWithParam<const char*> {
  protected:
    fs::path folder() const { return fs::path(EXAMPLES_DIR) / GetParam(); }
};

TEST_P(ExampleFiles, SearchRangesContainTheTrueMaterialInColumnOrder) {
    const std::map<std::string, double> truth = read_true_parameters(folder() / "true_parameters.txt");
    const std::vector<Range> ranges = read_search_ranges(folder() / "GA" / "triax.GA");
    ASSERT_EQ(ranges.size(), 18u);
    int free_variables = 0;
    for (int i = 0; i < 18; ++i) {
        const Range& r = ranges[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.name, material_names[i]) << "variable " << i + 1 << " out of the solver's column order";
        const auto found = truth.find(material_names[i]);
        ASSERT_NE(found, truth.end()) << "no true value of " << material_names[i];
        const double value = found->second;
        EXPECT_LE(r.min, value) << r.name;
        EXPECT_GE(r.max, value) << r.name;
        if (r.min == r.max)
            EXPECT_TRUE(same_value(r.min, value))
                << r.name << " is fixed at " << r.min << ", not at " << value;
        else
            ++free_variables;
    }
    EXPECT_GE(free_variables, 1);
}

TEST_P(ExampleFiles, SolverInputCarriesTheTrueMaterial) {
    const std::map<std::string, double> truth = read_true_parameters(folder() / "true_parameters.txt");
    const std::vector<double> line = read_material_line(folder() / "FEM" / "triax.INP");
    ASSERT_EQ(line.size(), 18u);
    for (int i = 0; i < 18; ++i)
        EXPECT_TRUE(same_value(line[static_cast<std::size_t>(i)], truth.at(material_names[i])))
            << material_names[i] << ": " << line[static_cast<std::size_t>(i)] << " in the solver input, "
            << truth.at(material_names[i]) << " in true_parameters.txt";
}

INSTANTIATE_TEST_SUITE_P(Bundled, ExampleFiles, ::testing::Values("drained", "undrained"));

} // namespace
