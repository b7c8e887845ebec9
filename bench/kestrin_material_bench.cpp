// Cost of one material point: a plastic stress update (elastic fraction,
// Runge-Kutta substeps with drift correction, refinement levels) and one
// elasto-plastic material matrix.
#include "material/material_matrix.h"
#include "material/stress_integration.h"
#include "model/model_store.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kestrin;

material_record hardening_soil() {
    // The empty braces zero the record, so entries not named below are 0 and not indeterminate.
    material_record m{};
    m[mat_E] = 20000, m[mat_nu] = 0.3;
    m[mat_kc1] = 0.01, m[mat_kc2] = 0.02, m[mat_kc3] = 0.05;
    m[mat_c0] = 5, m[mat_cp] = 15, m[mat_cr] = 8;
    m[mat_kf1] = 0.01, m[mat_kf2] = 0.02, m[mat_kf3] = 0.05;
    m[mat_phi0] = 25, m[mat_phip] = 35, m[mat_phir] = 30;
    m[mat_psif] = 0.3, m[mat_psir] = 2;
    return m;
}

void configure() {
    // The reset comes first so that it cannot undo the settings made below. The model store is
    // shared by the benchmarks, so each calls configure() before its loop.
    reset_model();
    model.settings.CritLimit = 1e-4;
    model.settings.SSmax = 10;
    model.settings.SStol = 1e-3;
}

void BM_PlasticStressUpdate(benchmark::State& state) {
    configure();
    const material_record m = hardening_soil();
    const vec4 sig0{{-100, -150, 0, -100}};
    const vec4 deps{{8e-3, -2.4e-2, 1e-3, 8e-3}};
    for (auto _ : state) {
        // The inputs are constant and the result is not fed back, so the starting stress does not
        // drift from pass to pass.
        const stress_result r = stress_update(deps, sig0, vec4{{0, 0, 0, 0}}, 0.0, m);
        benchmark::DoNotOptimize(r);
    }
    // Read once after the loop, outside the measured time, and reported next to it.
    state.counters["levels"] = model.max_refinements;
}
BENCHMARK(BM_PlasticStressUpdate);

void BM_MaterialMatrix(benchmark::State& state) {
    configure();
    const material_record m = hardening_soil();
    const vec4 sig{{-80, -200, 25, -120}};
    // Declared outside the loop, so one object is reused and its construction is not timed.
    material_tangent t;
    for (auto _ : state) {
        material_matrix(1, sig, 0.005, m, t);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_MaterialMatrix);

} // namespace
