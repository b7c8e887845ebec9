/*
 * Keeps two reference states, one as constructed and one with a synthetic test read into it, and
 * copies the chosen one over a third, working state. Targets receive a reference to that working
 * state, so the next call overwrites whatever they left in it, and references from earlier calls
 * see the change.
 */
#include "korvo_state_copy.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "experimental_file.h"
#include "fuzz_files.h"
#include "korvo_error.h"

namespace fuzz {
namespace {

// A drained test to 10 % axial strain: 15 columns, deviator rising to 300 kPa.
std::string measured_test_text() {
    std::string text = "h=76.0 r=19.0\n"
                       "t s3 u s1 e1 ev x y p q p' R R' dev\n";
    char row[512];
    for (int k = 0; k <= 20; ++k) {
        const double e1 = 0.5 * k;
        // A hyperbola that flattens with strain: at k = 2, e1 is 1 and dev is 150, giving s1 = 250
        // and a mean of 175; the last row, e1 = 10, reaches about 272.7.
        const double dev = 300.0 * e1 / (1.0 + e1);
        const double s3 = 100.0, s1 = s3 + dev;
        std::snprintf(row, sizeof row, "%d %g 0 %g %g 0 0 0 0 %g %g %g %g %g %g\n", k, s3, s1, e1,
                      (s1 + s3) / 2, dev / 2, (s1 + s3) / 2, s1 / s3, s1 / s3, dev);
        text += row;
    }
    return text;
}

struct States {
    // Held on the heap because the state is large.
    std::unique_ptr<korvo::KorvoState> pristine = std::make_unique<korvo::KorvoState>();
    std::unique_ptr<korvo::KorvoState> measured = std::make_unique<korvo::KorvoState>();
    std::unique_ptr<korvo::KorvoState> working = std::make_unique<korvo::KorvoState>();
};

States& states() {
    static States s = [] {
        States made;
        try {
            korvo::read_experimental_file(*made.measured,
                                          write_scratch("measured.exp.txt", measured_test_text()));
        } catch (const korvo::KorvoError& e) {
            // A refusal here concerns the built-in table and not a fuzz input, so it stops the
            // process.
            std::fprintf(stderr, "fuzz: %s\n", e.what());
            std::abort();
        }
        return made;
    }();
    return s;
}

} // namespace

korvo::KorvoState& fresh_korvo_state(bool measured) {
    States& s = states();
    *s.working = measured ? *s.measured : *s.pristine;
    return *s.working;
}

} // namespace fuzz
