#include "series_folder.h"

#include "experimental_file.h"
#include "first_estimates.h"
#include "ga_settings_text.h"
#include "korvo_error.h"
#include "korvo_state.h"
#include "new_test.h"
#include "number_text.h"
#include "oedometer_ranges.h"
#include "oedometer_setup.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace korvo {

namespace {

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// The pore-fluid stiffness on the material line of a solver input (0: drained).
double fluid_stiffness_of(const std::string& inp_path) {
    std::ifstream in(inp_path, std::ios::binary);
    if (!in) fail_file(inp_path, "cannot open");
    std::string line;
    for (int i = 0; i < 6; ++i) std::getline(in, line);
    std::istringstream fields(line);
    double set = 0.0, rho = 0.0, e = 0.0, nu = 0.0, kw = 0.0;
    if (!(fields >> set >> rho >> e >> nu >> kw))
        fail_at(inp_path, 6, "the material line does not hold numbers");
    return kw;
}

// A test of a working folder: its measured file and solver input are there.
struct FolderTest {
    std::string name;
    FirstEstimates estimates;   // a triaxial test's
    bool volume_change = false; // the measured file records eps_v
    double void_ratio = 0.0;    // at the start of shearing, as the measured file records it; 0: none
    bool oedometer = false;
    OedometerEstimates oedometer_estimates;
};

std::vector<std::string> folder_test_names(const std::string& dir) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(dir.c_str()), closedir);
    if (!folder) return names;
    const std::string suffix = ".exp.txt";
    while (const dirent* entry = readdir(folder.get())) {
        const std::string file = entry->d_name;
        if (file.size() <= suffix.size() ||
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string name = file.substr(0, file.size() - suffix.size());
        if (exists(dir + "FEM/" + name + ".INP")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Drained triaxial tests that all record their volume change score it too
// (--volumetric; an oedometer test's volumetric strain is its axial strain,
// scored as such).
std::string joint_command(const std::string& dir, const std::vector<FolderTest>& tests, const std::string& ga,
                          bool undrained) {
    std::string command = "  korvo --batch";
    bool volume_change = !undrained;
    for (const FolderTest& test : tests) {
        command += " --exp " + dir + test.name + ".exp.txt --fem " + dir + "FEM/" + test.name + ".INP";
        volume_change = volume_change && (test.oedometer || test.volume_change);
    }
    // Six starts here too: on three dense sands at 49-200 kPa (seeds 1-3) they
    // gave the same envelope from every seed with fewer solver runs, where one
    // search ended once in the worse fit of the residual state.
    return command + " --ga " + ga + (undrained ? " --effective" : "") +
           (volume_change ? " --volumetric" : "") + " --starts " + std::to_string(new_test_starts) + "\n";
}

} // namespace

// One shared GA file per drainage when the folder holds two tests or more of
// it, one of them a triaxial test at least: an oedometer test is drained and
// joins the drained series. The triaxial tests come first in the command, the
// oedometer tests after them.
std::string write_series(const std::string& dir, bool clay) {
    std::vector<FolderTest> kinds[2]; // drained, undrained
    std::vector<FolderTest> oedometers;
    std::string skipped;
    for (const std::string& name : folder_test_names(dir)) {
        auto state = std::make_unique<KorvoState>();
        const std::string path = dir + name + ".exp.txt";
        try {
            const bool undrained = fluid_stiffness_of(dir + "FEM/" + name + ".INP") > 0.0;
            read_experimental_file(*state, path);
            if (state->lab_test == LabTest::oedometer) {
                FolderTest test;
                test.name = name;
                test.oedometer = true;
                test.oedometer_estimates = oedometer_estimates(*state, path);
                oedometers.push_back(test);
                continue;
            }
            const std::vector<CurvePoint> curve = measured_curve(*state);
            FolderTest test;
            test.name = name;
            test.estimates = first_estimates(curve, undrained, path);
            test.volume_change = measures_volume_change(curve);
            test.void_ratio = state->MeasuredVoidRatio;
            kinds[undrained ? 1 : 0].push_back(test);
        } catch (const KorvoError& error) {
            skipped += "  left out of the series: " + std::string(error.what()) + "\n";
        }
    }
    std::string report = skipped;
    for (int kind = 0; kind < 2; ++kind) {
        std::vector<FolderTest> tests = kinds[kind];
        if (tests.empty()) continue;
        const bool with_oedometers = kind == 0 && !oedometers.empty();
        if (tests.size() + (with_oedometers ? oedometers.size() : 0) < 2) continue;
        std::vector<FirstEstimates> estimates;
        std::vector<double> void_ratios;
        for (const FolderTest& test : tests) {
            estimates.push_back(test.estimates);
            void_ratios.push_back(test.void_ratio);
        }
        // One triaxial test beside oedometer tests: one cell pressure, which
        // cannot separate the cohesions from the friction; they stay held.
        const bool one_pressure = tests.size() == 1;
        ParameterRange material[material_values];
        if (one_pressure)
            ranges_from_estimates(estimates.front(), clay, material);
        else
            series_ranges(estimates, clay, material);
        ParameterRange ranges[max_parameters];
        std::copy(std::begin(material), std::end(material), ranges);
        if (kind == 1) {
            const double kw = undrained_fluid_stiffness((ranges[1].min + ranges[1].max) / 2.0,
                                                        (ranges[2].min + ranges[2].max) / 2.0);
            ranges[3] = {"Kw", kw, kw};
        }
        std::string laws;
        int variables = series_law_ranges(estimates, void_ratios, ranges, laws);
        if (with_oedometers && laws.rfind("  m held", 0) == 0)
            laws.erase(0, laws.find('\n') + 1); // the oedometer's own stresses tell m
        if (with_oedometers) {
            std::vector<OedometerEstimates> stiffness;
            for (const FolderTest& test : oedometers) stiffness.push_back(test.oedometer_estimates);
            variables = join_oedometer_ranges(stiffness, variables, ranges, laws);
            tests.insert(tests.end(), oedometers.begin(), oedometers.end());
        }
        const std::string ga = dir + "GA/" + (kind == 1 ? "series-undrained.GA" : "series.GA");
        const bool had = exists(ga);
        replace_file(ga, ga_settings_text(ranges, variables, kind == 1, true));
        std::string names;
        for (const FolderTest& test : tests) names += " " + test.name + (test.oedometer ? " (oedometer)" : "");
        report += std::string("Series of ") + std::to_string(tests.size()) +
                  (kind == 1 ? " undrained" : " drained") + " tests (" + names.substr(1) + "): " + ga +
                  (had ? " rewritten (the previous kept as .previous)" : "") + ", ranges joined, " +
                  (one_pressure ? "cohesions held (one cell pressure cannot separate c from phi)\n"
                                : "cohesions c0 0-" + shortest(ranges[5].max) + ", cp 0-" +
                                      shortest(ranges[11].max) + ", cr 0-" + shortest(ranges[15].max) +
                                      " kPa free (several cell pressures separate c from phi)\n");
        report += laws;
        report += "Identify the series jointly with:\n" + joint_command(dir, tests, ga, kind == 1);
    }
    if (kinds[0].empty() && !oedometers.empty() && oedometers.size() >= 2)
        report += "Oedometer tests alone make no series: the ring's stress ratio leaves the strength and the "
                  "dilatancy to chance; add a drained triaxial test of the same sand and density.\n";
    if (!kinds[0].empty() && !kinds[1].empty())
        report +=
            "The folder holds drained and undrained tests: one GA file cannot serve both (the pore-fluid "
            "stiffness Kw is one of the 18 values, 0 drained), so each kind has its own series; identify "
            "them apart and compare their residual friction angles phir, which the critical state of one "
            "sand makes equal.\n";
    return report;
}

} // namespace korvo
