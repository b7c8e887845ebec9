// Kinds of laboratory test. A kind says how a test's simulated curves are
// scored against its measured ones: which quantities are compared, pair by
// pair, giving the test's residuals (objective.h). The evaluator and the
// search score every test through score_test, so a new kind of test is one
// file here that writes its residual function and adds the kind; nothing in
// the evaluation or the search changes. The triaxial test (test_residuals)
// is kind 0, the kind of every test unless its state says otherwise.
#pragma once

#include "objective.h"

namespace korvo {

using ResidualFunction = TestResiduals (*)(const KorvoState& state);

struct TestKind {
    const char* name;
    ResidualFunction residuals;
};

constexpr int triaxial_test_kind = 0;
// The oedometer test (oedometer_test.h), named so by its measured file.
constexpr int oedometer_test_kind = 1;
constexpr int max_test_kinds = 8;

// Adds a kind and returns the number a test's state names it by
// (KorvoState::TestKind); -1 when max_test_kinds are known already.
int add_test_kind(const TestKind& kind);
// The kind of that number; the triaxial test for a number not added.
const TestKind& test_kind(int number);

// The residuals of the state's last simulated curves, as its kind scores them.
TestResiduals score_test(const KorvoState& state);

} // namespace korvo
