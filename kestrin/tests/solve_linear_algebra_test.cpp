// Dense solvers of the global equations against small systems with known answers.
#include "model/model_store.h"
#include "solve/linear_algebra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

using namespace kestrin;

// Loads an n x n matrix (row-major) and right-hand side into the store.
void load_system(int n, std::initializer_list<double> matrix, std::initializer_list<double> rhs = {}) {
    reset_model();
    model.dof_count = n;
    auto m = matrix.begin();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) model.Km[i][j] = *m++;
    int i = 0;
    for (double v : rhs) model.f_act[i++] = v;
}

TEST(Gauss, SolvesNonSymmetricSystemNeedingPivoting) {
    // Zero leading entry forces an interchange; exact solution (1, -2, 3).
    load_system(3, {0, 2, 1, 4, -1, 3, 2, 5, -7}, {-1, 15, -29});
    ASSERT_EQ(GAUSS(), 0);
    EXPECT_NEAR(model.du[0], 1.0, 1e-13);
    EXPECT_NEAR(model.du[1], -2.0, 1e-13);
    EXPECT_NEAR(model.du[2], 3.0, 1e-13);
}

TEST(Gauss, SolutionUnaffectedByWidelyScaledRows) {
    // Rows differing by twelve orders of magnitude: scaling picks pivots by
    // relative size and leaves the solution (2, -1) exact.
    load_system(2, {1e6, 2e6, 3e-6, -1e-6}, {0.0, 7e-6});
    ASSERT_EQ(GAUSS(), 0);
    EXPECT_NEAR(model.du[0], 2.0, 1e-12);
    EXPECT_NEAR(model.du[1], -1.0, 1e-12);
}

struct SingularCase {
    const char* name;
    int n;
    std::vector<double> matrix;
};

class SingularMatrix : public ::testing::TestWithParam<SingularCase> {
  protected:
    void load() {
        const SingularCase& c = GetParam();
        reset_model();
        model.dof_count = c.n;
        for (int i = 0; i < c.n; ++i)
            for (int j = 0; j < c.n; ++j) model.Km[i][j] = c.matrix[i * c.n + j];
        for (int i = 0; i < c.n; ++i) model.f_act[i] = 1.0;
    }
};

TEST_P(SingularMatrix, GaussReturnsOne) {
    load();
    EXPECT_EQ(GAUSS(), 1);
}

TEST_P(SingularMatrix, InverseReturnsOne) {
    load();
    EXPECT_EQ(KmINVERSE(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SingularMatrix,
                         ::testing::Values(
                             // second column = twice the first; powers of two keep the zero exact
                             SingularCase{"RankDeficient", 3, {2, 4, 1, 1, 2, 3, 4, 8, 1}},
                             // a row of zeros: its scaling exponent would be infinite
                             SingularCase{"ZeroRow", 3, {2, 1, 0, 0, 0, 0, 1, 3, 1}},
                             // unconstrained rigid-body translation of a two-node bar
                             SingularCase{"RigidBodyMode", 2, {1, -1, -1, 1}},
                             // pivots below 1e-15 after scaling
                             SingularCase{"TinyPivot", 2, {1, 1, 1, 1 + 1e-16}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Gauss, PivotTieKeepsUpperRow) {
    // Both rows scale by 1/8 to (0.125, +-0.375): equal first-column
    // magnitudes, so row 0 stays the pivot row and Km[0][1] keeps its sign.
    load_system(2, {1, 3, 1, -3}, {4, -2});
    ASSERT_EQ(GAUSS(), 0);
    EXPECT_DOUBLE_EQ(model.Km[0][0], 8.0);
    EXPECT_DOUBLE_EQ(model.Km[0][1], 0.375);
    EXPECT_NEAR(model.du[0], 1.0, 1e-14);
    EXPECT_NEAR(model.du[1], 1.0, 1e-14);
}

TEST(Gauss, PivotTieWithLowerRowNoInterchangeWhenDiagonalAmongLargest) {
    // |Km[0][0]| = |Km[1][0]| = largest: no swap, the diagonal reciprocal is
    // that of row 0's (scaled) entry.
    load_system(2, {-2, 1, 2, 1}, {-1, 3});
    ASSERT_EQ(GAUSS(), 0);
    // row 0 sum 3 -> scaled by 1/4, so pivot -0.5 and reciprocal -2
    EXPECT_DOUBLE_EQ(model.Km[0][0], -2.0);
    EXPECT_NEAR(model.du[0], 1.0, 1e-14);
    EXPECT_NEAR(model.du[1], 1.0, 1e-14);
}

struct ScalingCase {
    const char* name;
    double a, b;   // the row (a, b); second row is the identity row (0, 1)
    double factor; // expected power of two applied to row 0 and f_act[0]
};

class RowScaling : public ::testing::TestWithParam<ScalingCase> {};

TEST_P(RowScaling, AppliesPowerOfTwoToRowAndRightHandSide) {
    const ScalingCase& c = GetParam();
    load_system(2, {c.a, c.b, 0, 1}, {3.0, 5.0});
    scale_rows();
    EXPECT_DOUBLE_EQ(model.Km[0][0], c.a * c.factor);
    EXPECT_DOUBLE_EQ(model.Km[0][1], c.b * c.factor);
    EXPECT_DOUBLE_EQ(model.f_act[0], 3.0 * c.factor);
    // the row (0, 1) sums to exactly 1.0 and is left alone
    EXPECT_DOUBLE_EQ(model.Km[1][1], 1.0);
    EXPECT_DOUBLE_EQ(model.f_act[1], 5.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowScaling,
                         ::testing::Values(ScalingCase{"SumFourByOneEighth", 3.0, -1.0, 0.125},
                                           ScalingCase{"SumPointThreeByTwo", 0.1, -0.2, 2.0},
                                           ScalingCase{"SumHalfUnscaled", 0.25, 0.25, 1.0},
                                           ScalingCase{"SumOneUnscaled", -0.5, 0.5, 1.0},
                                           ScalingCase{"SumOneAndABitByOneHalf", 1.0, 0.5, 0.5},
                                           ScalingCase{"SumTinyByLargePower", 1e-6, 0.0, 524288.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KmInverse, InvertsNonSymmetricMatrixWithInterchanges) {
    // Zero and small leading entries force row interchanges in several columns.
    const double a[4][4] = {{0, 2, 1, 3}, {1, 0, 4, -2}, {5, -1, 0, 1}, {2, 3, -1, 0.5}};
    reset_model();
    model.dof_count = 4;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) model.Km[i][j] = a[i][j];
    ASSERT_EQ(KmINVERSE(), 0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += a[i][k] * model.Km[k][j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-13) << "row " << i << " column " << j;
        }
}

TEST(KmInverse, MultiplyInverseReproducesGaussSolution) {
    const std::initializer_list<double> a = {4, -1, 0, 2, 3, 1, 1, 0, 5};
    load_system(3, a, {1, 2, 3});
    ASSERT_EQ(GAUSS(), 0);
    const double x[3] = {model.du[0], model.du[1], model.du[2]};

    load_system(3, a);
    ASSERT_EQ(KmINVERSE(), 0);
    model.f_act[0] = 1;
    model.f_act[1] = 2;
    model.f_act[2] = 3;
    multiply_inverse();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(model.du[i], x[i], 1e-14);
}

TEST(VectorNorm, EuclideanOverLeadingEntries) {
    const double v[3] = {3.0, -4.0, 100.0};
    EXPECT_DOUBLE_EQ(vector_norm(v, 2), 5.0);
    EXPECT_DOUBLE_EQ(vector_norm(v, 0), 0.0);
    const double zero[2] = {0.0, 0.0};
    EXPECT_DOUBLE_EQ(vector_norm(zero, 2), 0.0);
}

} // namespace
