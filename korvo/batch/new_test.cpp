#include "new_test.h"

#include "experimental_file.h"
#include "first_estimates.h"
#include "flow_liquefaction.h"
#include "friction_without_peak.h"
#include "ga_settings_text.h"
#include "identification_choices.h"
#include "korvo_error.h"
#include "korvo_state.h"
#include "mesh_and_map.h"
#include "number_format.h"
#include "number_text.h"
#include "oedometer_setup.h"
#include "parameter_names.h"
#include "table_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvo {

namespace {

// Pixels of the material map: the solver's store holds 200.
constexpr int bitmap_capacity = 200;
// The pore fluid is this many times stiffer than the skeleton in bulk.
constexpr double fluid_to_skeleton = 100.0;


bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail_file(path, std::string("cannot open: ") + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void make_folder(const std::string& path) {
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        fail_file(path, std::string("cannot create the folder: ") + std::strerror(errno));
}

// Creates the file (never over an existing one) with the given bytes.
void write_new(const std::string& path, const std::string& bytes) {
    OpenFile file(path, "wbx");
    if (!file) fail_file(path, std::string("cannot create: ") + std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    if (!file.close() || !written) fail_file(path, "cannot write");
}

// The 18 values at the centres of their ranges, then the optional values
// (the stiffness exponent m of an oedometer test, read off its curve).
std::string material_line(const ParameterRange (&ranges)[18], const std::vector<double>& optional) {
    std::string line = "  1";
    for (const ParameterRange& range : ranges) {
        line += ' ';
        line += fixed_width((range.min + range.max) / 2.0, 11, 3);
    }
    for (double value : optional) line += ' ' + fixed_width(value, 11, 3);
    return line + "\n";
}

std::string main_input(const ParameterRange (&ranges)[18], int steps, double confining_kpa, double pore_kpa,
                       double load_end = 1.0, const std::vector<double>& optional = {}) {
    char step[64];
    std::snprintf(step, sizeof step, "%.17g", 1.0 / steps);
    char end[64];
    std::snprintf(end, sizeof end, "%.17g", load_end);
    std::string text = "FT09\nMATERIAL SETS\nSets MatIdent\n1 1\n"
                       "Set rho E nu Kw phi0 c0 kf1 kf2 phip kc1 kc2 cp kf3 phir kc3 cr psif psir\n";
    text += material_line(ranges, optional);
    text += "LOAD STEPPING\ndLoad LoadEnd AutoStep RedFactor\n" + std::string(step) + " " +
            (load_end == 1.0 ? std::string("1.0") : std::string(end)) + " 0 1.0\n";
    text += "ITERATION CONTROL\nViolCrit CritLimit SStol SSmax ErrTol ITmax OverRelax\n"
            "0.0 1.0E-002 1.0E-004 10 1.0E-003 300 1.0\n"
            "CollapseErr DEPuse ViscoFlag VpStepOpt\n1.0 0 1 0\n";
    // VpStepOpt 0: the pseudo-time step from the hardening modulus, which
    // keeps the stress on the material's curve at 100 steps (a step of 1
    // lags it by about 2 % of the peak deviator).
    text += "MONITORED NODES\nCount Nodes\n2 2 3\n";
    // The solver counts tension positive: a confining pressure is negative.
    text += "INITIAL STATE\nConsStress PoreP0 TriaxOut\n" + shortest(-confining_kpa + 0.0) + " " +
            shortest(-pore_kpa + 0.0) + " 1\n";
    return text;
}

// The pore-fluid stiffness on the material line of a solver input (0: drained).
double fluid_stiffness_of(const std::string& inp_path) {
    std::istringstream lines(read_whole(inp_path));
    std::string line;
    for (int i = 0; i < 6; ++i) std::getline(lines, line);
    std::istringstream fields(line);
    double set = 0.0, rho = 0.0, e = 0.0, nu = 0.0, kw = 0.0;
    if (!(fields >> set >> rho >> e >> nu >> kw))
        fail_at(inp_path, 6, "the material line does not hold numbers");
    return kw;
}

// A test of a working folder: its measured file and solver input are there.
struct FolderTest {
    std::string name;
    FirstEstimates estimates;
    bool volume_change = false; // the measured file records eps_v
    double void_ratio = 0.0;    // at the start of shearing, as the measured file records it; 0: none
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

// Drained tests that all record their volume change score it too (--volumetric).
std::string joint_command(const std::string& dir, const std::vector<FolderTest>& tests, const std::string& ga,
                          bool undrained) {
    std::string command = "  korvo --batch";
    bool volume_change = !undrained;
    for (const FolderTest& test : tests) {
        command += " --exp " + dir + test.name + ".exp.txt --fem " + dir + "FEM/" + test.name + ".INP";
        volume_change = volume_change && test.volume_change;
    }
    // Six starts here too: on three dense sands at 49-200 kPa (seeds 1-3) they
    // gave the same envelope from every seed with fewer solver runs, where one
    // search ended once in the worse fit of the residual state.
    return command + " --ga " + ga + (undrained ? " --effective" : "") +
           (volume_change ? " --volumetric" : "") + " --starts " + std::to_string(new_test_starts) + "\n";
}

// One shared GA file per kind of test when the folder holds two tests or
// more of that kind; returns what was written and how to run it.
std::string write_series(const std::string& dir, bool clay) {
    std::vector<FolderTest> kinds[2]; // drained, undrained
    std::string skipped;
    for (const std::string& name : folder_test_names(dir)) {
        auto state = std::make_unique<KorvoState>();
        const std::string path = dir + name + ".exp.txt";
        const bool undrained = fluid_stiffness_of(dir + "FEM/" + name + ".INP") > 0.0;
        try {
            read_experimental_file(*state, path);
            // An oedometer test has no triaxial estimates to join; it joins a
            // series by its own --exp/--fem pair on the command line.
            if (state->lab_test == LabTest::oedometer) continue;
            const std::vector<CurvePoint> curve = measured_curve(*state);
            kinds[undrained ? 1 : 0].push_back({name, first_estimates(curve, undrained, path),
                                                measures_volume_change(curve), state->MeasuredVoidRatio});
        } catch (const KorvoError& error) {
            skipped += "  left out of the series: " + std::string(error.what()) + "\n";
        }
    }
    std::string report = skipped;
    for (int kind = 0; kind < 2; ++kind) {
        const std::vector<FolderTest>& tests = kinds[kind];
        if (tests.size() < 2) continue;
        std::vector<FirstEstimates> estimates;
        std::vector<double> void_ratios;
        for (const FolderTest& test : tests) {
            estimates.push_back(test.estimates);
            void_ratios.push_back(test.void_ratio);
        }
        ParameterRange material[material_values];
        series_ranges(estimates, clay, material);
        ParameterRange ranges[max_parameters];
        std::copy(std::begin(material), std::end(material), ranges);
        if (kind == 1) {
            const double kw = undrained_fluid_stiffness((ranges[1].min + ranges[1].max) / 2.0,
                                                        (ranges[2].min + ranges[2].max) / 2.0);
            ranges[3] = {"Kw", kw, kw};
        }
        std::string laws;
        const int variables = series_law_ranges(estimates, void_ratios, ranges, laws);
        const std::string ga = dir + "GA/" + (kind == 1 ? "series-undrained.GA" : "series.GA");
        const bool had = exists(ga);
        replace_file(ga, ga_settings_text(ranges, variables, kind == 1, true));
        std::string names;
        for (const FolderTest& test : tests) names += " " + test.name;
        report += std::string("Series of ") + std::to_string(tests.size()) +
                  (kind == 1 ? " undrained" : " drained") + " tests (" + names.substr(1) + "): " + ga +
                  (had ? " rewritten (the previous kept as .previous)" : "") +
                  ", ranges joined, cohesions c0 0-" + shortest(ranges[5].max) + ", cp 0-" +
                  shortest(ranges[11].max) + ", cr 0-" + shortest(ranges[15].max) +
                  " kPa free (several cell pressures separate c from phi)\n";
        report += laws;
        report += "Identify the series jointly with:\n" + joint_command(dir, tests, ga, kind == 1);
    }
    if (!kinds[0].empty() && !kinds[1].empty())
        report +=
            "The folder holds drained and undrained tests: one GA file cannot serve both (the pore-fluid "
            "stiffness Kw is one of the 18 values, 0 drained), so each kind has its own series; identify "
            "them apart and compare their residual friction angles phir, which the critical state of one "
            "sand makes equal.\n";
    return report;
}

std::string test_name(const std::string& measured_path) {
    const std::size_t slash = measured_path.rfind('/');
    std::string name = slash == std::string::npos ? measured_path : measured_path.substr(slash + 1);
    const std::string suffix = ".exp.txt";
    if (name.size() <= suffix.size()) return std::string();
    std::string tail = name.substr(name.size() - suffix.size());
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (tail != suffix) return std::string();
    return name.substr(0, name.size() - suffix.size());
}

} // namespace

void replace_file(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    std::remove(temporary.c_str());
    write_new(temporary, bytes);
    if (exists(path) && std::rename(path.c_str(), (path + ".previous").c_str()) != 0) {
        std::remove(temporary.c_str());
        fail_file(path, std::string("cannot keep the previous file: ") + std::strerror(errno));
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        fail_file(path, std::string("cannot create: ") + std::strerror(errno));
    }
}

void search_ranges(bool clay, bool undrained, ParameterRange (&r)[18]) {
    // Generic sand, for a measured file too short for first estimates:
    // stiffness of loose to dense sand at confining stresses of about 50 to
    // 400 kPa, friction hardening from a mobilised angle at first yield to a
    // peak and softening to the critical-state angle, a little cohesion
    // (held fixed) so that the cone's apex stays clear of the stresses.
    const ParameterRange sand[18] = {
        {"rho", 2.0, 2.0}, {"E", 5.0, 100.0},  {"nu", 0.15, 0.4},  {"Kw", 0.0, 0.0},     {"phi0", 10.0, 30.0},
        {"c0", 1.0, 1.0},  {"kf1", 0.05, 1.0}, {"kf2", 1.0, 3.0},  {"phip", 28.0, 45.0}, {"kc1", 0.5, 0.5},
        {"kc2", 1.5, 1.5}, {"cp", 1.0, 1.0},   {"kf3", 3.0, 12.0}, {"phir", 25.0, 36.0}, {"kc3", 6.0, 6.0},
        {"cr", 1.0, 1.0},  {"psif", 0.0, 0.6}, {"psir", 0.0, 0.0}};
    for (int i = 0; i < 18; ++i) r[i] = sand[i];
    if (clay) {
        // Clay: softer, lower angles, a cohesion that hardens and softens
        // with the friction, little dilatancy.
        r[1] = {"E", 2.0, 40.0};
        r[4] = {"phi0", 5.0, 20.0};
        r[5] = {"c0", 0.0, 10.0};
        r[8] = {"phip", 18.0, 32.0};
        r[11] = {"cp", 5.0, 40.0};
        r[13] = {"phir", 12.0, 28.0};
        r[15] = {"cr", 0.0, 10.0};
        r[16] = {"psif", 0.0, 0.2};
    }
    if (undrained) {
        const double kw = undrained_fluid_stiffness((r[1].min + r[1].max) / 2.0, (r[2].min + r[2].max) / 2.0);
        r[3] = {"Kw", kw, kw};
    }
}

void test_ranges(const FirstEstimates& estimates, bool clay, ParameterRange (&r)[18]) {
    ranges_from_estimates(estimates, clay, r);
    if (estimates.undrained) {
        const double kw = undrained_fluid_stiffness((r[1].min + r[1].max) / 2.0, (r[2].min + r[2].max) / 2.0);
        r[3] = {"Kw", kw, kw};
    }
}

double undrained_fluid_stiffness(double young_mpa, double poisson) {
    const double skeleton_bulk_kpa = young_mpa * 1000.0 / (3.0 * (1.0 - 2.0 * poisson));
    return std::round(fluid_to_skeleton * skeleton_bulk_kpa);
}

namespace {

// Where a new test's files go in its working folder, and whether its
// measured file is there already (the same bytes: run there before).
struct TestFolder {
    std::string dir, exp_path, fem, ga, measured_bytes;
    bool exp_in_place = false;
};

// The folder's paths of the test `name`; "" or the refusal that names a file
// standing in the way (never written over).
std::string test_folder(const NewTestRequest& request, const std::string& name, TestFolder& folder) {
    folder.dir = request.dir.empty() ? std::string("./") : request.dir;
    if (folder.dir.back() != '/') folder.dir += '/';
    folder.exp_path = folder.dir + name + ".exp.txt";
    folder.fem = folder.dir + "FEM/" + name;
    folder.ga = folder.dir + "GA/" + name;
    folder.measured_bytes = read_whole(request.measured_path);
    folder.exp_in_place = exists(folder.exp_path) && read_whole(folder.exp_path) == folder.measured_bytes;
    if (exists(folder.exp_path) && !folder.exp_in_place)
        return folder.exp_path + ": another measured file of that name exists; choose another name";
    const std::string &fem = folder.fem, &ga = folder.ga;
    for (const std::string& file : {fem + ".INP", fem + ".INP.orig", fem + ".MSH.INP", fem + ".BMP",
                                    fem + ".LOAD.INP", fem + ".DISP.INP", ga + ".GA", ga + ".GA.tmp"})
        if (exists(file))
            return file + ": exists already; the test \"" + name + "\" has its files in " + folder.dir;
    return std::string();
}

// The working folder of an oedometer test (oedometer_setup.h): the ring,
// the stress-controlled path of the measurement, generic sand ranges with E
// about the estimate of the loading curve, and its stiffness exponent on
// the material line (held; the search leaves it as the curve gives it).
std::string make_oedometer_test(const NewTestRequest& request, const KorvoState& s, const std::string& name,
                                std::string& report) {
    if (!(s.r > 0.0)) fail_at(request.measured_path, 1, "the specimen radius must be positive");
    const int width = pixels_covering(s.r);
    const int height = pixels_covering(s.h);
    if (width * height > bitmap_capacity)
        fail_at(request.measured_path, 1,
                "a specimen of " + shortest(s.r) + " x " + shortest(s.h) + " mm (radius x height) needs a " +
                    std::to_string(width) + " x " + std::to_string(height) +
                    " pixel material map, more than the solver's " + std::to_string(bitmap_capacity));
    // Twice the steps of a triaxial test per loading: the stiffness law
    // makes the low stresses soft, and a step of 4 kPa from 1 kPa (100
    // steps to 400 kPa) collapsed the first increment.
    const int steps = 2 * request.steps;
    const OedometerPath path = oedometer_path(s, steps, request.measured_path);
    const OedometerEstimates estimates = oedometer_estimates(s, request.measured_path);

    TestFolder folder;
    if (const std::string refusal = test_folder(request, name, folder); !refusal.empty()) return refusal;
    const std::string &dir = folder.dir, &exp_path = folder.exp_path, &fem = folder.fem, &ga = folder.ga;
    const std::string& measured_bytes = folder.measured_bytes;

    ParameterRange sand[material_values], ranges[max_parameters];
    search_ranges(request.clay, false, sand);
    std::string cap_summary;
    const std::vector<double> optional = oedometer_ranges(estimates, sand, ranges, cap_summary);
    const double h_m = s.h / 1000.0, r_m = s.r / 1000.0;
    make_folder(dir);
    make_folder(dir + "FEM");
    make_folder(dir + "GA");
    if (!folder.exp_in_place) write_new(exp_path, measured_bytes);
    write_new(fem + ".INP", main_input(sand, steps, path.start, 0.0, path.load_end, optional));
    write_new(fem + ".MSH.INP", specimen_mesh(h_m, r_m));
    write_new(fem + ".BMP", material_bitmap(width, height));
    write_new(fem + ".LOAD.INP", oedometer_loads_text(path, r_m));
    write_new(fem + ".DISP.INP", oedometer_ring_text());
    write_new(ga + ".GA", ga_settings_text(ranges, max_parameters, false));
    const std::string table = oedometer_estimates_table(estimates, name);
    replace_file(dir + name + ".estimates.txt", table);

    std::string turns;
    for (double turn : path.turns) turns += (turns.empty() ? "" : " -> ") + shortest(turn);
    report = "New test \"" + name + "\" in " + dir + " (oedometer)\n";
    report += "  specimen: height " + shortest(s.h) + " mm, radius " + shortest(s.r) +
              " mm; one four-node element, the outer nodes held radially (the ring)\n";
    report += "  initial state: isotropic " + shortest(path.start) +
              " kPa (measured rows below it are not scored)\n";
    report += "  loading: sigma1 " + shortest(path.start) + " -> " + turns + " kPa, stress controlled, " +
              std::to_string(path.steps) + " steps of " + readable(path.reference_load / steps) + " kPa (" +
              std::to_string(path.segments.size()) + " branches), viscoplastic procedure\n";
    report += table;
    report += cap_summary;
    report += "  scored: axial strain against sigma1, loading, unloading and reloading\n";
    report += "  files: " + exp_path + (folder.exp_in_place ? " (already there)" : "") + ", " + fem +
              ".{INP,MSH.INP,BMP,LOAD.INP,DISP.INP}, " + ga + ".GA, " + dir + name + ".estimates.txt\n";
    report += "Identify with:\n  korvo --batch --exp " + exp_path + " --fem " + fem + ".INP --ga " + ga +
              ".GA --starts " + std::to_string(new_test_starts) + "\n";
    report += write_series(dir, request.clay);
    return std::string();
}

} // namespace

std::string make_new_test(const NewTestRequest& request, std::string& report) {
    try {
        const std::string name = test_name(request.measured_path);
        if (name.empty()) return request.measured_path + ": the measured file's name must end in .exp.txt";
        if (request.steps < 1 || request.steps + 1 > max_result_rows)
            return "--steps must lie between 1 and " + std::to_string(max_result_rows - 1);
        auto state = std::make_unique<KorvoState>();
        read_experimental_file(*state, request.measured_path);
        const KorvoState& s = *state;
        if (s.lab_test == LabTest::oedometer) return make_oedometer_test(request, s, name, report);
        const auto& first = s.Data[1];
        const auto& last = s.Data[static_cast<std::size_t>(s.maxData)];
        const double sigma3 = first[10] - first[11];
        const double pore = first[3];
        // The effective stress that the skeleton carries at the start, to 0.1
        // kPa: a cell pressure is set to that, the measured row carries noise.
        const double confining = std::round((sigma3 - pore) * 10.0) / 10.0;
        const double final_strain = last[5];
        if (!(s.r > 0.0)) fail_at(request.measured_path, 1, "the specimen radius must be positive");
        if (!(confining > 0.0))
            fail_at(request.measured_path, 3,
                    "the first row's effective confining stress (s1+s3)/2 - (s1-s3)/2 - u is " +
                        shortest(confining) + " kPa; it must be a compression above 0");
        const bool extension = s.lab_test == LabTest::extension;
        if (!extension && !(final_strain > 0.0))
            fail_file(request.measured_path, "the last row's axial strain must be above 0 %");
        // Extension: the top raised at constant cell pressure, as the lab unloads axially.
        if (extension && !(final_strain < 0.0))
            fail_file(request.measured_path,
                      "the last row's axial strain of an extension test must be below 0 %");

        const int width = pixels_covering(s.r);
        const int height = pixels_covering(s.h);
        if (width * height > bitmap_capacity)
            fail_at(request.measured_path, 1,
                    "a specimen of " + shortest(s.r) + " x " + shortest(s.h) +
                        " mm (radius x height) needs a " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixel material map, more than the solver's " +
                        std::to_string(bitmap_capacity));

        TestFolder folder;
        if (const std::string refusal = test_folder(request, name, folder); !refusal.empty()) return refusal;
        const std::string &dir = folder.dir, &exp_path = folder.exp_path, &fem = folder.fem, &ga = folder.ga;
        const std::string& measured_bytes = folder.measured_bytes;

        const std::vector<CurvePoint> curve = measured_curve(s);
        ParameterRange ranges[18];
        FirstEstimates estimates;
        std::string no_estimates;
        try {
            estimates = first_estimates(curve, request.undrained, request.measured_path);
            test_ranges(estimates, request.clay, ranges);
        } catch (const KorvoError& error) {
            // A file too short or too flat to read estimates off: generic ranges.
            no_estimates = error.what();
            search_ranges(request.clay, request.undrained, ranges);
        }
        const double h_m = s.h / 1000.0, r_m = s.r / 1000.0;
        const double step_displacement = -h_m * final_strain / 100.0 / request.steps;

        make_folder(dir);
        make_folder(dir + "FEM");
        make_folder(dir + "GA");
        if (!folder.exp_in_place) write_new(exp_path, measured_bytes);
        write_new(fem + ".INP", main_input(ranges, request.steps, confining, pore));
        write_new(fem + ".MSH.INP", specimen_mesh(h_m, r_m));
        write_new(fem + ".BMP", material_bitmap(width, height));
        write_new(fem + ".LOAD.INP", "0\n");
        std::string disp = "2\n";
        for (int node : {1, 2})
            disp += std::to_string(node) + " 20.0 " + solver_real(step_displacement, 10) + "\n";
        write_new(fem + ".DISP.INP", disp);
        ParameterRange all[max_parameters];
        std::string laws;
        const int variables = liquefaction_law_ranges(no_estimates.empty() && flow_liquefaction(curve).found,
                                                      ranges, all, laws);
        const int generations = request.undrained ? ga_undrained_generations : ga_generations;
        write_new(ga + ".GA", ga_settings_text(all, variables, request.undrained, false, generations));
        const std::string table = no_estimates.empty() ? estimates_table(estimates, name) : std::string();
        if (no_estimates.empty()) replace_file(dir + name + ".estimates.txt", table);

        int free_count = 0;
        std::string free_names;
        for (int i = 0; i < variables; ++i)
            if (const ParameterRange& range = all[i]; range.min != range.max) {
                ++free_count;
                free_names += std::string(" ") + range.name;
            }
        report = "New test \"" + name + "\" in " + dir + "\n";
        report += "  specimen: height " + shortest(s.h) + " mm, radius " + shortest(s.r) +
                  " mm; one four-node element, monitored nodes 2 and 3 (outer top and base corners); "
                  "material map " +
                  std::to_string(width) + " x " + std::to_string(height) + " pixels (1 cm each)\n";
        report += "  initial state: confining stress " + shortest(confining) + " kPa (ConsStress " +
                  shortest(-confining + 0.0) + ", tension positive), pore pressure " + shortest(pore) +
                  " kPa, from the first measured row\n";
        report += "  loading: " + std::to_string(request.steps) + " steps of " +
                  readable(final_strain / request.steps) + " % axial strain (top moved " +
                  solver_real(step_displacement, 4) + " m per step) to " + shortest(final_strain) +
                  " %, viscoplastic procedure" +
                  (extension ? "; triaxial extension: the top raised at constant cell pressure" : "") + "\n";
        report += request.undrained
                      ? "  undrained: Kw " + shortest(ranges[3].min) +
                            " kPa = 100 x the skeleton's bulk modulus E/(3(1-2nu)) at the centres "
                            "of the E and nu ranges\n"
                      : "  drained: Kw 0\n";
        if (looks_undrained(curve) != request.undrained)
            report += std::string("  note: the measured file looks ") +
                      (request.undrained ? "drained" : "undrained") +
                      " (volumetric strain and pore pressure); check --undrained\n";
        report += no_estimates.empty() ? table + laws : "  no first estimates (" + no_estimates + ")\n";
        report += std::string("  GA: ") + (request.clay ? "clay" : "sand") +
                  (no_estimates.empty() ? " ranges from the estimates, " : " generic ranges, ") +
                  std::to_string(free_count) + " free parameters (" + free_names.substr(1) +
                  "), population " + std::to_string(ga_population) + ", " + std::to_string(generations) +
                  " generations\n";
        if (!request.clay)
            report +=
                "  held: cohesions c0 = cp = cr = " + shortest(ranges[11].min) +
                " kPa (one cell pressure cannot separate c from phi; tests at other cell pressures in this "
                "folder make a series with the cohesions free)\n";
        report += "  files: " + exp_path + (folder.exp_in_place ? " (already there)" : "") + ", " + fem +
                  ".{INP,MSH.INP,BMP,LOAD.INP,DISP.INP}, " + ga + ".GA" +
                  (no_estimates.empty() ? ", " + dir + name + ".estimates.txt" : std::string()) + "\n";
        // A drained file with eps_v: the volume change is scored beside the
        // deviator. The deviator alone leaves Poisson's ratio and the
        // dilatancy to chance: on dense sands their values ran to opposite
        // bounds from one seed to the next, and with them the fit.
        const bool volumetric = !request.undrained && measures_volume_change(curve);
        if (volumetric)
            report +=
                "  scored: deviator and volumetric strain (--volumetric: the measured eps_v fixes nu and "
                "the dilatancy; leave it out to fit the deviator alone)\n";
        // Six starts, each with its share of the generations, the best one
        // polished in full. On the real sands (13 tests, seeds 1-3) six
        // found the same friction angles from any seed in every drained test
        // (within 0.3 deg), where three ended in either of two fits of the
        // residual state in three tests; eight, with two generations each,
        // split the residual angle of three tests again. Six used fewer solver
        // runs than one search in 34 of the 39 runs.
        const int starts = request.undrained ? new_undrained_test_starts : new_test_starts;
        report += "  independent searches (--starts " + std::to_string(starts) +
                  "): the same fit from any seed, and their spread shows what the fit leaves open\n";
        // Remembered beside the measured file, so that the window opening the
        // folder scores what the printed command scores.
        IdentificationChoices choices;
        choices.effective = request.undrained;
        choices.volumetric = volumetric;
        choices.starts = starts;
        const std::string choices_file = choices_path(exp_path);
        if (!std::ifstream(choices_file).good()) write_choices(choices_file, choices);
        report += "Identify with:\n  korvo --batch --exp " + exp_path + " --fem " + fem + ".INP --ga " + ga +
                  ".GA" + (request.undrained ? " --effective" : "") + (volumetric ? " --volumetric" : "") +
                  " --starts " + std::to_string(starts) + "\n";
        report += write_series(dir, request.clay);
        return std::string();
    } catch (const KorvoError& error) {
        return error.what();
    }
}

bool widened_range(const std::string& name, double& min, double& max) {
    int index = -1;
    for (int i = 0; i < material_values; ++i)
        if (name == parameter_short_names[i]) index = i;
    if (index < 0) return false;
    // What the model admits: angles where Mohr-Coulomb is defined, a
    // Poisson's ratio below 0.5, positive stiffness and thresholds.
    double low = 0.0, high = 1e9;
    if (name == "phi0" || name == "phip" || name == "phir") low = 1.0, high = 60.0;
    if (name == "psir") low = -30.0, high = 45.0;
    if (name == "psif") low = -1.0, high = 1.0;
    if (name == "nu") low = 0.01, high = 0.49;
    if (name == "E") low = 0.1;
    if (name == "kf1" || name == "kf2" || name == "kf3" || name == "kc1" || name == "kc2" || name == "kc3")
        low = 0.01;
    const double width = max - min;
    const double grow = width > 0.0 ? width / 2.0 : std::max(std::fabs(min) / 2.0, 1.0);
    // Four decimals: the GA file shows what a user would type.
    min = std::max(low, std::round((min - grow) * 1e4) / 1e4);
    max = std::min(high, std::round((max + grow) * 1e4) / 1e4);
    return true;
}

std::string widen_ranges(const std::string& folder, const std::string& name, std::string& report) {
    try {
        double probe_min = 0.0, probe_max = 1.0;
        if (!widened_range(name, probe_min, probe_max)) {
            std::string names;
            for (const char* known : parameter_short_names) names += std::string(" ") + known;
            return "--widen: \"" + name + "\" is not a parameter; the names are" + names;
        }
        int index = 0;
        while (name != parameter_short_names[index]) ++index;
        std::string dir = folder.empty() ? std::string("./") : folder;
        if (dir.back() != '/') dir += '/';
        std::vector<std::string> files;
        std::unique_ptr<DIR, int (*)(DIR*)> ga_folder(opendir((dir + "GA").c_str()), closedir);
        if (!ga_folder) return dir + "GA: cannot open the folder: " + std::strerror(errno);
        while (const dirent* entry = readdir(ga_folder.get())) {
            const std::string file = entry->d_name;
            if (file.size() > 3 && file.compare(file.size() - 3, 3, ".GA") == 0)
                files.push_back(dir + "GA/" + file);
        }
        std::sort(files.begin(), files.end());
        if (files.empty()) return dir + "GA: no GA file to widen";
        for (const std::string& path : files) {
            // Lines 6 + 4i .. 9 + 4i: minimum, maximum, bits, random bits.
            std::istringstream in(read_whole(path));
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            const std::size_t first = 5 + 4 * static_cast<std::size_t>(index);
            if (lines.size() < first + 4) fail_file(path, "fewer lines than 18 variables need");
            auto value_of = [&](std::size_t line) {
                std::istringstream fields(lines[line]);
                std::string label;
                double value = 0.0;
                if (!(fields >> label >> value))
                    fail_at(path, static_cast<int>(line + 1), "no label and number");
                return value;
            };
            double min = value_of(first), max = value_of(first + 1);
            const double old_min = min, old_max = max;
            if (index == static_cast<int>(phip_value) && has_no_peak(min) && has_no_peak(max)) {
                report += path + ": phip is held at 0, the law of a curve without a peak (the friction "
                                 "hardens towards phir and never passes it): left as it is; widen phir\n";
                continue;
            }
            widened_range(name, min, max);
            // The hardening thresholds stay in order for every candidate:
            // a widened range reaches no further than its neighbours'. A
            // friction without a peak makes kf1 the strain scale of its
            // hardening, no threshold before kf2: only kf3 bounds it.
            auto bound_of = [&](int variable, int which) {
                return value_of(5 + 4 * static_cast<std::size_t>(variable) + static_cast<std::size_t>(which));
            };
            const bool kf1_free =
                has_no_peak(bound_of(phip_value, 0)) && has_no_peak(bound_of(phip_value, 1));
            struct Order {
                int variable, below[2], above[2]; // -1: none
            };
            const Order orders[] = {{6, {-1, -1}, {kf1_free ? 12 : 7, -1}},
                                    {7, {kf1_free ? -1 : 6, -1}, {12, -1}},
                                    {12, {7, kf1_free ? 6 : -1}, {-1, -1}},
                                    {9, {-1, -1}, {10, -1}},
                                    {10, {9, -1}, {14, -1}},
                                    {14, {10, -1}, {-1, -1}}};
            for (const Order& order : orders) {
                if (order.variable != index) continue;
                for (int below : order.below)
                    if (below >= 0) min = std::max(min, bound_of(below, 1));
                for (int above : order.above)
                    if (above >= 0) max = std::min(max, bound_of(above, 0));
            }
            if (min > old_min || max < old_max) min = old_min, max = old_max; // never narrowed
            if (min == old_min && max == old_max && old_min < old_max) {
                report += path + ": " + name + " " + shortest(old_min) + " ... " + shortest(old_max) +
                          " has no room: its range meets its neighbours' and the thresholds stay in order; "
                          "widen the neighbour's range\n";
                continue;
            }
            lines[first] = name + "_min " + shortest(min);
            lines[first + 1] = name + "_max " + shortest(max);
            if (old_min == old_max) {
                lines[first + 2] = name + "_bits " + std::to_string(ga_range_bits);
                lines[first + 3] = name + "_rbits 3";
            }
            std::string text;
            for (const std::string& line : lines) text += line + "\n";
            replace_file(path, text);
            report += path + ": " + name + " " + shortest(old_min) + " ... " + shortest(old_max) + " -> " +
                      shortest(min) + " ... " + shortest(max) + " (previous file kept as " + path +
                      ".previous)\n";
        }
        report += "Identify again with the printed command and --fresh added: the engine's windows come "
                  "from the ranges, so the identification starts afresh (--continue would go on in the old "
                  "ranges, and the command alone is refused where an identification has begun).\n";
        return std::string();
    } catch (const KorvoError& error) {
        return error.what();
    }
}

} // namespace korvo
