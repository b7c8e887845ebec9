/*
 * Keeps the table of scoring functions that compare a test's simulated curves with its measured
 * ones, and passes each scoring call to the entry that the state's TestKind selects.
 */
#include "test_kind.h"

#include "oedometer_test.h"

#include <array>

namespace korvo {

namespace {

// Filled before any identification starts, read from then on.
std::array<TestKind, max_test_kinds> kinds = {TestKind{"triaxial", &test_residuals},
                                              TestKind{"oedometer", &oedometer_residuals}};
int kind_count = 2;

} // namespace

int add_test_kind(const TestKind& kind) {
    if (kind_count >= max_test_kinds || kind.residuals == nullptr) return -1;
    kinds[static_cast<std::size_t>(kind_count)] = kind;
    // The count before the increment is the new entry's number: the first kind added gets 2.
    return kind_count++;
}

const TestKind& test_kind(int number) {
    if (number < 0 || number >= kind_count) return kinds[triaxial_test_kind];
    return kinds[static_cast<std::size_t>(number)];
}

TestResiduals score_test(const KorvoState& state) {
    return test_kind(state.TestKind).residuals(state);
}

} // namespace korvo
