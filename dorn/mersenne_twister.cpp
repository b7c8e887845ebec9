/*
 * Fills and steps a 624-word state that the caller owns. Both seeding routines leave mti at 624,
 * so the first NextWord after them renews the whole block, and the next 623 calls only temper
 * stored words.
 */
#include "mersenne_twister.h"

namespace dorn {

namespace {

constexpr int m = 397;
constexpr std::uint32_t matrix_a = 0x9908b0dfU;
constexpr std::uint32_t upper_mask = 0x80000000U;
constexpr std::uint32_t lower_mask = 0x7fffffffU;

} // namespace

void SeedBySingleWord(Mt19937& g, std::uint32_t seed) {
    g.mt[0] = seed;
    for (int i = 1; i < Mt19937::n; ++i) {
        g.mt[i] = 1812433253U * (g.mt[i - 1] ^ (g.mt[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    }
    g.mti = Mt19937::n;
}

void SeedByArray(Mt19937& g, const std::uint32_t* key, int key_length) {
    constexpr int n = Mt19937::n;
    SeedBySingleWord(g, 19650218U);
    int i = 1;
    int j = 0;
    // The longer of state and key sets the number of rounds, so every key word is mixed in; a
    // five-word key is reused cyclically over 624 rounds. key_length must be at least 1, as key[0]
    // is read at once.
    for (int k = (n > key_length ? n : key_length); k > 0; --k) {
        g.mt[i] = (g.mt[i] ^ ((g.mt[i - 1] ^ (g.mt[i - 1] >> 30)) * 1664525U)) + key[j] +
                  static_cast<std::uint32_t>(j);
        ++i;
        ++j;
        if (i >= n) {
            // Copying the last word to place 0 lets mt[i - 1] continue the chain when i restarts
            // at 1.
            g.mt[0] = g.mt[n - 1];
            i = 1;
        }
        if (j >= key_length) j = 0;
    }
    for (int k = n - 1; k > 0; --k) {
        g.mt[i] =
            (g.mt[i] ^ ((g.mt[i - 1] ^ (g.mt[i - 1] >> 30)) * 1566083941U)) - static_cast<std::uint32_t>(i);
        ++i;
        if (i >= n) {
            g.mt[0] = g.mt[n - 1];
            i = 1;
        }
    }
    g.mt[0] = 0x80000000U; // most significant bit set: the state is never all zero
}

std::uint32_t NextWord(Mt19937& g) {
    constexpr int n = Mt19937::n;
    if (g.mti >= n) {
        if (g.mti == n + 1) SeedBySingleWord(g, 5489U);
        auto twist = [](std::uint32_t upper, std::uint32_t lower, std::uint32_t far) {
            std::uint32_t y = (upper & upper_mask) | (lower & lower_mask);
            return far ^ (y >> 1) ^ ((y & 1U) ? matrix_a : 0U);
        };
        int k = 0;
        for (; k < n - m; ++k) g.mt[k] = twist(g.mt[k], g.mt[k + 1], g.mt[k + m]);
        // From k = 227 on, the far word is one already renewed in this pass (227 + 397 - 624 = 0),
        // so the update must run in ascending order.
        for (; k < n - 1; ++k) g.mt[k] = twist(g.mt[k], g.mt[k + 1], g.mt[k + (m - n)]);
        g.mt[n - 1] = twist(g.mt[n - 1], g.mt[0], g.mt[m - 1]);
        g.mti = 0;
    }
    std::uint32_t y = g.mt[g.mti++];
    y ^= (y >> 11);
    y ^= (y << 7) & 0x9d2c5680U;
    y ^= (y << 15) & 0xefc60000U;
    y ^= (y >> 18);
    return y;
}

} // namespace dorn
