/*
 * Builds the five-word key for the generator in one of two ways: from clock and process number,
 * differing between runs, or from a seed, mode, iteration and input hash, repeatable for equal
 * inputs.
 */
#include "seed_key.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace dorn {

void DrawClockKey(std::uint32_t key[5]) {
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    const auto seconds = static_cast<std::uint32_t>(now.tv_sec);
    const auto nanoseconds = static_cast<std::uint32_t>(now.tv_nsec);
    const auto pid = static_cast<std::uint32_t>(getpid());

    // Multiplying by a large odd constant spreads neighbouring process numbers over the whole
    // word, so runs started close together get different rand sequences.
    std::srand(seconds ^ nanoseconds ^ (pid * 2654435761U));
    key[0] = seconds;
    key[1] = static_cast<std::uint32_t>(std::rand()) ^ nanoseconds;
    key[2] = static_cast<std::uint32_t>(std::rand()) ^ pid;
    key[3] = static_cast<std::uint32_t>(std::rand());
    key[4] = static_cast<std::uint32_t>(std::rand());
}

// The hash passed in is the starting value, so several files can be chained by passing on each
// result; their order matters. A file that cannot be opened leaves the hash as it was, just like
// an empty one.
std::uint64_t HashFileContents(const char* path, std::uint64_t hash) {
    constexpr std::uint64_t fnv_prime = 0x100000001b3ULL;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return hash;
    unsigned char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        for (std::size_t k = 0; k < count; ++k) {
            hash ^= buffer[k];
            hash *= fnv_prime;
        }
    }
    std::fclose(file);
    return hash;
}

// The low half of key[2] holds the mode above the 8-bit iteration: mode value 1 with iter_ga 5
// gives 0x0105.
void DeriveSeededKey(std::uint64_t seed, RunMode mode, std::uint8_t iter_ga, std::uint64_t input_hash,
                     std::uint32_t key[5]) {
    key[0] = static_cast<std::uint32_t>(seed & 0xffffffffU);
    key[1] = static_cast<std::uint32_t>(seed >> 32);
    // "dorn" in the high half keeps the key apart from short hand-made keys.
    key[2] = 0x646f0000U | (static_cast<std::uint32_t>(mode) << 8) | iter_ga;
    key[3] = static_cast<std::uint32_t>(input_hash & 0xffffffffU);
    key[4] = static_cast<std::uint32_t>(input_hash >> 32);
}

} // namespace dorn
