// korvo --new-test DIR --widen NAME: a wider search range of one parameter
// in every GA file of a working folder, within what the model admits.
#include "new_test.h"

#include "experimental_file.h"
#include "friction_without_peak.h"
#include "ga_settings_text.h"
#include "korvo_error.h"
#include "whole_file.h"
#include "korvo_state.h"
#include "number_format.h"
#include "number_text.h"
#include "parameter_names.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace korvo {

namespace {

constexpr int first_law_value = material_values;
constexpr int p_ref_value = 19;
constexpr int e_max_value = 21, e_min_value = 22;

int parameter_index(const std::string& name) {
    for (int i = 0; i < max_parameters; ++i)
        if (name == parameter_short_names[i]) return i;
    return -1;
}

// The void ratios at the start of shearing that the folder's measured files
// record (none: an empty list).
std::vector<double> recorded_void_ratios(const std::string& dir) {
    std::vector<double> ratios;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(dir.c_str()), closedir);
    if (!folder) return ratios;
    const std::string suffix = ".exp.txt";
    while (const dirent* entry = readdir(folder.get())) {
        const std::string file = entry->d_name;
        if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        auto state = std::make_unique<KorvoState>();
        try {
            read_experimental_file(*state, dir + file);
        } catch (const KorvoError&) {
            continue; // a file --new-test would refuse carries no state of its own
        }
        if (state->MeasuredVoidRatio > 0.0) ratios.push_back(state->MeasuredVoidRatio);
    }
    return ratios;
}

} // namespace

bool widened_range(const std::string& name, double& min, double& max) {
    const int index = parameter_index(name);
    if (index < 0) return false;
    // Where the state law's e0 switches the law on for each test's own void
    // ratio, and where p_ref is the stress at which E is read, there is no
    // range to widen: both stay as they are.
    if (name == "e0" || name == "p_ref") return true;
    // The cap's values held at 0 are its switches (no cap; K0nc from phir;
    // p_p from the first stress): a range about 0 would mean nothing.
    if ((name == "E_oed" || name == "K0nc" || name == "p_p0") && min == 0.0 && max == 0.0) return true;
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
    // The stiffness exponent between a constant E (0) and E proportional to
    // p' (1, a linear material's limit).
    if (name == "m") low = 0.0, high = 1.0;
    // Index void ratios of sands lie well inside 0 .. 3.
    if (name == "e_max" || name == "e_min") low = 0.0, high = 3.0;
    // Bolton's I_R = I_D (Q - ln p') - R: Q of about 10 for quartz, 5.5 for
    // the softest grains he lists; below 5 no density would dilate at the
    // pressures of a triaxial test (ln p' 4 .. 7), above 20 a loose sand
    // would dilate like a dense one. R of about 1, never negative.
    if (name == "Q") low = 5.0, high = 20.0;
    if (name == "R") low = 0.0, high = 5.0;
    // Degrees per unit of I_R, which the solver caps at 4: at most 30 deg of
    // peak friction above phir and a peak dilatancy of at most 45 deg (the
    // residual dilatancy's limit).
    if (name == "a_phi") low = 0.0, high = 7.5;
    if (name == "a_psi") low = 0.0, high = 11.25;
    // The cap: a constrained modulus above zero, an earth pressure ratio at
    // rest between the passive and the isotropic limits, a pressure >= 0.
    if (name == "E_oed") low = 0.1;
    if (name == "K0nc") low = 0.05, high = 0.95;
    if (name == "p_p0") low = 0.0;
    const double width = max - min;
    // A held value is freed by half of itself, at least by 1 (a cohesion of
    // 0); a void ratio by half of itself alone.
    const double held_grow = name == "e_max" || name == "e_min" ? std::fabs(min) / 2.0
                                                                 : std::max(std::fabs(min) / 2.0, 1.0);
    const double grow = width > 0.0 ? width / 2.0 : held_grow;
    // Four decimals: the GA file shows what a user would type.
    min = std::max(low, std::round((min - grow) * 1e4) / 1e4);
    max = std::min(high, std::round((max + grow) * 1e4) / 1e4);
    return true;
}

std::string widen_ranges(const std::string& folder, const std::string& name, std::string& report) {
    try {
        const int index = parameter_index(name);
        if (index < 0) {
            std::string names;
            for (const char* known : parameter_short_names) names += std::string(" ") + known;
            return "--widen: \"" + name + "\" is not a parameter; the names are" + names;
        }
        if (name == "e0")
            return "--widen e0: e0 is no range: above 0 it switches the state law on, and each test takes its "
                   "own void ratio at the start of shearing from its measured file (or its solver input)";
        if (index == p_ref_value)
            return "--widen p_ref: p_ref is the stress at which E is the GA file's E, not a property of the "
                   "sand (E and p_ref trade one for the other): set it in the GA file and widen E";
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
        const std::vector<double> void_ratios =
            index == e_max_value || index == e_min_value ? recorded_void_ratios(dir) : std::vector<double>();
        for (const std::string& path : files) {
            // Line 5: NVariabs N; lines 6 + 4i .. 9 + 4i: minimum, maximum,
            // bits, random bits.
            std::istringstream in(read_whole_file(path));
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (index >= first_law_value) {
                long long variables = 0;
                std::istringstream count(lines.size() > 4 ? lines[4] : std::string());
                std::string label;
                if (!(count >> label >> variables) || label != "NVariabs")
                    fail_at(path, 5, "expected \"NVariabs N\"");
                if (variables <= index) {
                    report += path + ": searches " + std::to_string(variables) + " variables, not " + name +
                              " (a series' GA file frees the stiffness and the state law where its tests "
                              "span pressures and void ratios): left as it is\n";
                    continue;
                }
            }
            const std::size_t first = 5 + 4 * static_cast<std::size_t>(index);
            if (lines.size() < first + 4)
                fail_file(path, "fewer lines than " + std::to_string(index + 1) + " variables need");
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
            if (min == old_min && max == old_max) {
                report += path + ": " + name + " " + shortest(old_min) + " ... " + shortest(old_max) +
                          " spans what the model admits already: left as it is\n";
                continue;
            }
            // The hardening thresholds stay in order for every candidate:
            // a widened range reaches no further than its neighbours'. A
            // friction without a peak makes kf1 the strain scale of its
            // hardening, no threshold before kf2: only kf3 bounds it. The
            // index void ratios stay apart, e_max above e_min.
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
                                    {14, {10, -1}, {-1, -1}},
                                    {e_max_value, {e_min_value, -1}, {-1, -1}},
                                    {e_min_value, {-1, -1}, {e_max_value, -1}}};
            for (const Order& order : orders) {
                if (order.variable != index) continue;
                for (int below : order.below)
                    if (below >= 0) min = std::max(min, bound_of(below, 1));
                for (int above : order.above)
                    if (above >= 0) max = std::min(max, bound_of(above, 0));
            }
            // The density index I_D = (e_max - e0) / (e_max - e_min) of every
            // test stays within 0 .. 1: e_max no lower than the loosest
            // test's e0, e_min no higher than the densest's.
            for (double e0 : void_ratios) {
                if (index == e_max_value) min = std::max(min, std::ceil(e0 * 1e4) / 1e4);
                if (index == e_min_value) max = std::min(max, std::floor(e0 * 1e4) / 1e4);
            }
            if (min > old_min || max < old_max) min = old_min, max = old_max; // never narrowed
            if (min == old_min && max == old_max && old_min < old_max) {
                const bool void_ratio = index == e_max_value || index == e_min_value;
                report += path + ": " + name + " " + shortest(old_min) + " ... " + shortest(old_max) +
                          " has no room: " +
                          (void_ratio ? "e_max stays above e_min and the tests' void ratios lie between them"
                                      : "its range meets its neighbours' and the thresholds stay in order; "
                                        "widen the neighbour's range") +
                          "\n";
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
