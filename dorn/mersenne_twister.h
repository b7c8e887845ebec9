// MT19937, the Mersenne Twister of Matsumoto and Nishimura, with the reference
// routines of its authors: state initialisation by an array of key words
// (init_by_array, which first seeds with 19650218) and 32-bit output with
// tempering. A generator used before any seeding starts from the reference
// default seed 5489.
//
// The standard library's std::mt19937 seeded through a seed sequence fills its
// state by a different algorithm, so it cannot reproduce the reference streams.
#pragma once

#include <cstdint>

namespace dorn {

struct Mt19937 {
    static constexpr int n = 624;
    std::uint32_t mt[n] = {};
    int mti = n + 1; // n + 1: not seeded yet
};

void SeedBySingleWord(Mt19937& g, std::uint32_t seed);
void SeedByArray(Mt19937& g, const std::uint32_t* key, int key_length);
std::uint32_t NextWord(Mt19937& g);

} // namespace dorn
