#include "seed_key.h"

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

    std::srand(seconds ^ nanoseconds ^ (pid * 2654435761U));
    key[0] = seconds;
    key[1] = static_cast<std::uint32_t>(std::rand()) ^ nanoseconds;
    key[2] = static_cast<std::uint32_t>(std::rand()) ^ pid;
    key[3] = static_cast<std::uint32_t>(std::rand());
    key[4] = static_cast<std::uint32_t>(std::rand());
}

void DeriveSeededKey(std::uint64_t seed, std::uint8_t iter_ga, std::uint32_t key[5]) {
    key[0] = static_cast<std::uint32_t>(seed & 0xffffffffU);
    key[1] = static_cast<std::uint32_t>(seed >> 32);
    key[2] = iter_ga;
    key[3] = 0x646f726eU; // "dorn": keeps the key apart from short hand-made keys
    key[4] = 0x5eed0001U;
}

} // namespace dorn
