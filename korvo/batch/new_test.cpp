#include "new_test.h"

#include "experimental_file.h"
#include "first_estimates.h"
#include "flow_liquefaction.h"
#include "friction_without_peak.h"
#include "ga_settings_text.h"
#include "identification_choices.h"
#include "korvo_error.h"
#include "whole_file.h"
#include "korvo_state.h"
#include "mesh_and_map.h"
#include "number_format.h"
#include "number_text.h"
#include "oedometer_ranges.h"
#include "oedometer_setup.h"
#include "parameter_names.h"
#include "series_folder.h"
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
    folder.measured_bytes = read_whole_file(request.measured_path);
    folder.exp_in_place = exists(folder.exp_path) && read_whole_file(folder.exp_path) == folder.measured_bytes;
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
    const std::vector<double> optional = oedometer_alone_ranges(estimates, sand, ranges, cap_summary);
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

} // namespace korvo
