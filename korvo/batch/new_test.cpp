#include "new_test.h"

#include "experimental_file.h"
#include "korvo_error.h"
#include "korvo_state.h"
#include "number_format.h"
#include "number_text.h"
#include "table_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvo {

namespace {

// A GA population and generation count that a solver run of ~40 ms and the
// engine turn into about a minute's identification.
constexpr int population = 40;
constexpr int generations = 60;
constexpr int range_bits = 10;
// Pixels of the material map: the solver's store holds 200.
constexpr int bitmap_capacity = 200;
// The pore fluid is this many times stiffer than the skeleton in bulk.
constexpr double fluid_to_skeleton = 100.0;

std::string e3(double value, int precision) {
    char text[textio::e3_capacity];
    textio::format_e3(text, sizeof text, value + 0.0, 0, precision);
    return text;
}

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

void put16(std::string& bytes, unsigned value) {
    bytes += static_cast<char>(value & 0xFFu);
    bytes += static_cast<char>((value >> 8) & 0xFFu);
}
void put32(std::string& bytes, std::uint32_t value) {
    put16(bytes, value & 0xFFFFu);
    put16(bytes, value >> 16);
}

// Pixels needed so that a length ends inside the picture (a point on its
// edge would fall outside): a multiple of 8 above length / 1 cm.
int pixels_covering(double length_mm) {
    const int whole_cm = static_cast<int>(std::floor(length_mm / 10.0 + 1e-6));
    return 8 * (whole_cm / 8 + 1);
}

// 8-bit palette Windows bitmap, grey palette, every pixel material set 1.
std::string material_bitmap(int width, int height) {
    const std::uint32_t pixels = static_cast<std::uint32_t>(width * height);
    const std::uint32_t offset = 14 + 40 + 256 * 4;
    std::string bytes;
    bytes += "BM";
    put32(bytes, offset + pixels);
    put32(bytes, 0);
    put32(bytes, offset);
    put32(bytes, 40);
    put32(bytes, static_cast<std::uint32_t>(width));
    put32(bytes, static_cast<std::uint32_t>(height));
    put16(bytes, 1); // colour planes
    put16(bytes, 8); // bits per pixel
    put32(bytes, 0); // no compression
    put32(bytes, pixels);
    put32(bytes, 3780); // 96 dpi
    put32(bytes, 3780);
    put32(bytes, 256); // colours used
    put32(bytes, 256); // important colours
    for (unsigned i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) bytes += static_cast<char>(i);
        bytes += '\0';
    }
    bytes.append(pixels, '\1');
    return bytes;
}

// The specimen is one four-node element: nodes up the axis from the base,
// then the outer top corner (node 2) and the outer base corner (node 3),
// both monitored: the top corner gives the triaxial table its axial
// displacement, and the two give the outer surface whose volume change is
// the specimen's volumetric strain. With every axial displacement held or prescribed, the axial
// strain is the same everywhere, so a softening material cannot localise
// in one part of the specimen while another unloads: the specimen stays
// homogeneous and follows the material's own response. (An eight-node
// element leaves its midside nodes free axially, and after the peak the
// viscoplastic relaxation lets rounding start such a localisation.)
std::string mesh_file(double h_m, double r_m) {
    const double nodes[4][2] = {{0.0, 0.0}, {0.0, h_m}, {r_m, h_m}, {r_m, 0.0}};
    std::string text = "4\n";
    for (const auto& node : nodes) text += e3(node[0], 10) + " " + e3(node[1], 10) + "\n";
    text += "1\n4 0 1 2 3\n";
    // The axis (nodes 0, 1) cannot move radially, the base (0, 3) axially; 20.0 is free.
    text += "3\n0 0.0 0.0\n1 0.0 20.0\n3 20.0 0.0\n";
    return text;
}

std::string material_line(const ParameterRange (&ranges)[18]) {
    std::string line = "  1";
    for (const ParameterRange& range : ranges) {
        line += ' ';
        line += fixed_width((range.min + range.max) / 2.0, 11, 3);
    }
    return line + "\n";
}

std::string main_input(const ParameterRange (&ranges)[18], int steps, double confining_kpa, double pore_kpa) {
    char step[64];
    std::snprintf(step, sizeof step, "%.17g", 1.0 / steps);
    std::string text = "FT09\nMATERIAL SETS\nSets MatIdent\n1 1\n"
                       "Set rho E nu Kw phi0 c0 kf1 kf2 phip kc1 kc2 cp kf3 phir kc3 cr psif psir\n";
    text += material_line(ranges);
    text += "LOAD STEPPING\ndLoad LoadEnd AutoStep RedFactor\n" + std::string(step) + " 1.0 0 1.0\n";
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

std::string ga_file(const ParameterRange (&ranges)[18], bool undrained) {
    std::string text =
        undrained ? "Triaxial undrained identification\n" : "Triaxial drained identification\n";
    text += "GA-settings\nVariables\n---------\nNVariabs  18\n";
    for (const ParameterRange& range : ranges) {
        const bool fixed_value = range.min == range.max;
        const std::string name = range.name;
        text += name + "_min " + shortest(range.min) + "\n" + name + "_max " + shortest(range.max) + "\n";
        text += name + "_bits " + (fixed_value ? "1" : std::to_string(range_bits)) + "\n";
        text += name + "_rbits " + (fixed_value ? "0" : "3") + "\n";
    }
    text += "Population\n----------\nsettings\nPopSize " + std::to_string(population) +
            "\nCoding 1\nRadiusFactor 0.5\nReserved 0\nGenMax    " + std::to_string(generations) +
            "\nRemoveFailed 1\n";
    text += "Operators\n---------\nsettings\nPCross 0.8\nPMutation 0.01\nReserved 0.0\n";
    text += "Selection\n---------\nsettings\nFMultiple 2.0\nGenGap 0.1\nSelection 4\nNXPoints 2\nStrategy 1\n"
            "DIperiod 0\nTelomerLength 10\n";
    text += "Sharing\n-------\nsettings\nAlphaShare 1.0\nSigmaShare 0.0\n";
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

void search_ranges(bool clay, bool undrained, ParameterRange (&r)[18]) {
    // Sand: stiffness of loose to dense sand at confining stresses of about
    // 50 to 400 kPa, friction hardening from a mobilised angle at first
    // yield to a peak and softening to the critical-state angle, a little
    // cohesion (held fixed) so that the cone's apex stays clear of the stresses.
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

double undrained_fluid_stiffness(double young_mpa, double poisson) {
    const double skeleton_bulk_kpa = young_mpa * 1000.0 / (3.0 * (1.0 - 2.0 * poisson));
    return std::round(fluid_to_skeleton * skeleton_bulk_kpa);
}

std::string make_new_test(const NewTestRequest& request, std::string& report) {
    try {
        const std::string name = test_name(request.measured_path);
        if (name.empty()) return request.measured_path + ": the measured file's name must end in .exp.txt";
        if (request.steps < 1 || request.steps + 1 > max_result_rows)
            return "--steps must lie between 1 and " + std::to_string(max_result_rows - 1);
        auto state = std::make_unique<KorvoState>();
        read_experimental_file(*state, request.measured_path);
        const KorvoState& s = *state;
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
        if (!(final_strain > 0.0))
            fail_file(request.measured_path, "the last row's axial strain must be above 0 %");

        const int width = pixels_covering(s.r);
        const int height = pixels_covering(s.h);
        if (width * height > bitmap_capacity)
            fail_at(request.measured_path, 1,
                    "a specimen of " + shortest(s.r) + " x " + shortest(s.h) +
                        " mm (radius x height) needs a " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixel material map, more than the solver's " +
                        std::to_string(bitmap_capacity));

        std::string dir = request.dir.empty() ? std::string("./") : request.dir;
        if (dir.back() != '/') dir += '/';
        const std::string exp_path = dir + name + ".exp.txt";
        const std::string fem = dir + "FEM/" + name;
        const std::string ga = dir + "GA/" + name;
        const std::string measured_bytes = read_whole(request.measured_path);
        const bool exp_in_place = exists(exp_path) && read_whole(exp_path) == measured_bytes;
        if (exists(exp_path) && !exp_in_place)
            return exp_path + ": another measured file of that name exists; choose another name";
        for (const std::string& path : {fem + ".INP", fem + ".INP.orig", fem + ".MSH.INP", fem + ".BMP",
                                        fem + ".LOAD.INP", fem + ".DISP.INP", ga + ".GA"})
            if (exists(path))
                return path + ": exists already; the test \"" + name + "\" has its files in " + dir;

        ParameterRange ranges[18];
        search_ranges(request.clay, request.undrained, ranges);
        const double h_m = s.h / 1000.0, r_m = s.r / 1000.0;
        const double step_displacement = -h_m * final_strain / 100.0 / request.steps;

        make_folder(dir);
        make_folder(dir + "FEM");
        make_folder(dir + "GA");
        if (!exp_in_place) write_new(exp_path, measured_bytes);
        write_new(fem + ".INP", main_input(ranges, request.steps, confining, pore));
        write_new(fem + ".MSH.INP", mesh_file(h_m, r_m));
        write_new(fem + ".BMP", material_bitmap(width, height));
        write_new(fem + ".LOAD.INP", "0\n");
        std::string disp = "2\n";
        for (int node : {1, 2}) disp += std::to_string(node) + " 20.0 " + e3(step_displacement, 10) + "\n";
        write_new(fem + ".DISP.INP", disp);
        write_new(ga + ".GA", ga_file(ranges, request.undrained));

        int free_count = 0;
        std::string free_names;
        for (const ParameterRange& range : ranges)
            if (range.min != range.max) {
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
                  e3(step_displacement, 4) + " m per step) to " + shortest(final_strain) +
                  " %, viscoplastic procedure\n";
        report += request.undrained
                      ? "  undrained: Kw " + shortest(ranges[3].min) +
                            " kPa = 100 x the skeleton's bulk modulus E/(3(1-2nu)) at the centres "
                            "of the E and nu ranges\n"
                      : "  drained: Kw 0\n";
        report += std::string("  GA: ") + (request.clay ? "clay" : "sand") + " ranges, " +
                  std::to_string(free_count) + " free parameters (" + free_names.substr(1) +
                  "), population " + std::to_string(population) + ", " + std::to_string(generations) +
                  " generations\n";
        report += "  files: " + exp_path + (exp_in_place ? " (already there)" : "") + ", " + fem +
                  ".{INP,MSH.INP,BMP,LOAD.INP,DISP.INP}, " + ga + ".GA\n";
        report += "Identify with:\n  korvo --batch --exp " + exp_path + " --fem " + fem + ".INP --ga " + ga +
                  ".GA" + (request.undrained ? " --effective" : "") + "\n";
        return std::string();
    } catch (const KorvoError& error) {
        return error.what();
    }
}

namespace {

int new_test_usage() {
    std::fputs("usage: korvo --new-test DIR MEASURED.exp.txt [--undrained] [--clay] [--steps N]\n"
               "  makes DIR/NAME.exp.txt, DIR/FEM/NAME.{INP,MSH.INP,BMP,LOAD.INP,DISP.INP} and\n"
               "  DIR/GA/NAME.GA for the measured test NAME (never replacing a file)\n"
               "  --undrained  pore-fluid stiffness Kw = 100 x the skeleton's bulk modulus\n"
               "  --clay       search ranges for clay instead of sand\n"
               "  --steps N    loading steps up to the last measured strain (default 100)\n",
               stderr);
    return 2;
}

} // namespace

int run_new_test(int argc, char** argv) {
    NewTestRequest request;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            new_test_usage();
            return 0;
        }
        if (word == "--undrained") {
            request.undrained = true;
        } else if (word == "--clay") {
            request.clay = true;
        } else if (word == "--steps" && i + 1 < argc) {
            const std::string text = argv[++i];
            const auto result = std::from_chars(text.data(), text.data() + text.size(), request.steps);
            if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
                request.steps < 1 || request.steps >= max_result_rows) {
                std::fprintf(stderr,
                             "korvo: --new-test: --steps needs a whole number from 1 to %d, not \"%s\"\n",
                             max_result_rows - 1, text.c_str());
                return new_test_usage();
            }
        } else if (word.rfind("--", 0) == 0) {
            std::fprintf(stderr, "korvo: --new-test: unexpected or incomplete argument \"%s\"\n",
                         word.c_str());
            return new_test_usage();
        } else {
            positional.push_back(word);
        }
    }
    if (positional.size() != 2) {
        std::fputs("korvo: --new-test needs DIR and MEASURED.exp.txt\n", stderr);
        return new_test_usage();
    }
    request.dir = positional[0];
    request.measured_path = positional[1];
    std::string report;
    const std::string error = make_new_test(request, report);
    if (!error.empty()) {
        std::fprintf(stderr, "korvo: %s\n", error.c_str());
        return 1;
    }
    std::fputs(report.c_str(), stdout);
    return 0;
}

} // namespace korvo
