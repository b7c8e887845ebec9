/*
 * Derives first parameter estimates and search ranges from one measured test, writes them as a
 * table to a text file next to the measured file and prints the same table. The two path helpers
 * work on the text of the path alone; run_estimate does the rest and turns a KorvoError into a
 * message and exit code 1.
 */
#include "estimate_command.h"

#include "experimental_file.h"
#include "first_estimates.h"
#include "korvo_error.h"
#include "new_test.h"
#include "number_text.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace korvo {

namespace {

// Swaps the ending .exp.txt, in any letter case, for .estimates.txt: T1.EXP.TXT gives
// T1.estimates.txt. Any other name is kept whole and extended, so data.csv gives
// data.csv.estimates.txt.
std::string estimates_path(const std::string& measured) {
    const std::string suffix = ".exp.txt";
    if (measured.size() > suffix.size()) {
        std::string tail = measured.substr(measured.size() - suffix.size());
        for (char& c : tail)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (tail == suffix) return measured.substr(0, measured.size() - suffix.size()) + ".estimates.txt";
    }
    return measured + ".estimates.txt";
}

// Cuts at the first dot after the last slash, not the last dot: tests/T1.exp.txt gives T1, and so
// does T1.5.exp.txt.
std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

int run_estimate(const EstimateRequest& request) {
    const std::string& measured = request.measured_path;
    const int drainage = request.drainage;
    const bool clay = request.clay;
    try {
        auto state = std::make_unique<KorvoState>();
        read_experimental_file(*state, measured);
        const std::vector<CurvePoint> curve = measured_curve(*state);
        // A negative drainage leaves the choice to the curve; 1 means undrained and any other
        // value drained.
        const bool undrained = drainage < 0 ? looks_undrained(curve) : drainage == 1;
        const FirstEstimates estimates = first_estimates(curve, undrained, measured);
        std::string text = estimates_table(estimates, base_name(measured));
        ParameterRange ranges[18];
        test_ranges(estimates, clay, ranges);
        text += std::string("Search ranges from them (") + (clay ? "clay" : "sand") + "):\n";
        // Names are padded to six columns. The pad count is unsigned, so a name must not be longer
        // than six characters. Equal bounds mark a parameter that is held fixed.
        for (const ParameterRange& range : ranges)
            text += std::string("  ") + range.name + std::string(6 - std::strlen(range.name), ' ') +
                    (range.min == range.max ? "held at " + shortest(range.min)
                                            : shortest(range.min) + " ... " + shortest(range.max)) +
                    "\n";
        const std::string path = estimates_path(measured);
        // The file comes before the printing, so a KorvoError thrown here leaves standard output
        // empty.
        replace_file(path, text);
        std::fputs(text.c_str(), stdout);
        std::printf("Written to %s\n", path.c_str());
        return 0;
    } catch (const KorvoError& error) {
        std::fprintf(stderr, "korvo: %s\n", error.what());
        return 1;
    }
}

} // namespace korvo
