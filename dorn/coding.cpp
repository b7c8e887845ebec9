/*
 * Lays the variables out along the chromosome and turns genes into real values. InitRun computes
 * gene offsets and the limits for window centres, PlaceWindow draws windows within them, and the
 * decoders map bits onto the current window. InitRun comes first; in a "next" run the environment
 * file then replaces its counters, offsets and windows.
 */
#include "coding.h"

#include <cmath>

#include "random_draws.h"

namespace dorn {

void InitRun(EngineState& s) {
    SeedByArray(s.rng, s.seed_key, seed_key_words);
    s.LChrom = 0;
    s.HCcounter = 0;
    s.DIauto = 1;
    s.DImpact = 1;
    s.IterGA = 1;
    s.BestObjective = 0.0;
    s.ActualPopSize = s.params.PopSize;
    for (int i = 0; i < s.params.NVariabs; ++i) {
        Variable& v = s.var[i];
        // Bits of 8, 10 and 6 give StartPos 0, 8 and 18 and a final LChrom of 24.
        v.StartPos = s.LChrom;
        s.LChrom = static_cast<u8>(s.LChrom + v.Bits);
        v.Radius = (v.Max - v.Min) * s.params.RadiusFactor;
        v.LimitMin = v.Min + v.Radius;
        v.LimitMax = v.Max - v.Radius;
        if (v.LimitMin > v.LimitMax) {
            // The window is wider than half the range: its centre stays in the middle.
            v.LimitMin = v.Min + (v.Max - v.Min) / 2.0;
            v.LimitMax = v.LimitMin;
        }
    }
}

void PlaceWindow(EngineState& s) {
    for (int i = 0; i < s.params.NVariabs; ++i) {
        Variable& v = s.var[i];
        v.Center = RandomReal(s.rng, v.LimitMin, v.LimitMax);
        v.XLmin = v.Center - v.Radius;
        v.XLmax = v.Center + v.Radius;
        // Needed when InitRun pinned the centre to the middle: range 0 to 10 with Radius 6 gives
        // -1 to 11, cut to 0 to 10.
        if (v.XLmin < v.Min) v.XLmin = v.Min;
        if (v.XLmax > v.Max) v.XLmax = v.Max;
    }
    ++s.HCcounter;
}

double DecodeVariable(const EngineState& s, const u8* g, int v) {
    const Variable& var = s.var[v];
    const int bits = var.Bits;
    const u8* genes = g + var.StartPos;
    // Gray code: b(k) = g(k) XOR b(k+1), from the most significant bit down.
    double sum = 0.0;
    // Starting at 0 lets the top gene pass unchanged. Genes 1 1 0, least significant first, give 2
    // in Gray code and 3 in plain binary.
    int binary = 0;
    for (int k = bits - 1; k >= 0; --k) {
        binary = (s.params.Coding == 1) ? (genes[k] ^ binary) : genes[k];
        if (binary == 1) sum += std::ldexp(1.0, k);
    }
    const double levels = std::ldexp(1.0, bits) - 1.0;
    double value = var.XLmin + sum * (var.XLmax - var.XLmin) / levels;
    if (value > var.XLmax) value = var.XLmax;
    if (value < var.XLmin) value = var.XLmin;
    return value;
}

// Phenotypes are stored, so this must follow the last change to genes or windows.
void DecodeAll(EngineState& s) {
    for (int j = 0; j < s.params.PopSize; ++j) {
        for (int i = 0; i < s.params.NVariabs; ++i)
            s.pop[j].phenotype[i] = DecodeVariable(s, s.pop[j].genotype, i);
    }
}

} // namespace dorn
