// Comparison of chromosomes over their first LChrom genes (the genes beyond
// the chromosome length are not part of the individual).
#pragma once

#include "engine_state.h"

namespace dorn {

inline bool SameGenes(const Individual& a, const Individual& b, int length) {
    for (int k = 0; k < length; ++k) {
        if (a.genotype[k] != b.genotype[k]) return false;
    }
    return true;
}

} // namespace dorn
