// Timings of the global solution kernels on systems the size of the specimen
// meshes: one elimination per tangent iteration, one inversion per stage,
// one product with the inverse per constant-stiffness or pseudo-time step.
#include "model/model_store.h"
#include "solve/linear_algebra.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kestrin;

// A diagonally dominant non-symmetric matrix with entries of widely different
// size, loaded into the store with its right-hand side.
void load_system(int n) {
    model.dof_count = n;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) model.Km[i][j] = (i == j) ? 4.0e4 * (1 + i % 3) : 1.0e3 / (1 + i + 2 * j);
        model.f_act[i] = 1.0 + i;
    }
}

void BM_Gauss(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        load_system(n);
        benchmark::DoNotOptimize(GAUSS());
        benchmark::DoNotOptimize(model.du[0]);
    }
}
BENCHMARK(BM_Gauss)->Arg(8)->Arg(16)->Arg(24);

void BM_KmInverse(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        load_system(n);
        benchmark::DoNotOptimize(KmINVERSE());
        benchmark::DoNotOptimize(model.Km[0][0]);
    }
}
BENCHMARK(BM_KmInverse)->Arg(8)->Arg(16)->Arg(24);

void BM_MultiplyInverse(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    load_system(n);
    KmINVERSE();
    for (auto _ : state) {
        multiply_inverse();
        benchmark::DoNotOptimize(model.du[0]);
    }
}
BENCHMARK(BM_MultiplyInverse)->Arg(8)->Arg(16)->Arg(24);

} // namespace
