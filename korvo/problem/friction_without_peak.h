// The friction law of a test whose curve shows no peak (dense sand sheared
// undrained, loose sand drained). Its search range holds phip at 0, which the
// solver reads as a friction that hardens from phi0 towards phir and never
// passes it (kestrin/material/strength_laws.h); a free peak angle would let
// the search put a knee into that hardening and call it a peak below the
// residual angle, an angle the data do not determine.
#pragma once

#include <cstddef>

namespace korvo {

// phip of the search ranges and of the candidates: "no peak".
constexpr double phip_without_peak = 0.0;

// Positions of phip and phir among the 18 values of the material line.
constexpr std::size_t phip_value = 8;
constexpr std::size_t phir_value = 13;

inline bool has_no_peak(double phip) {
    return phip == phip_without_peak;
}

} // namespace korvo
