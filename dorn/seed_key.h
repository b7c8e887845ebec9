// The five-word key that seeds MT19937 at the start of every run.
//
// Without a user seed the key comes from the clock. Whole seconds alone would
// give every run started within the same second the same random stream, and
// the coordinator starts generations far faster than one per second, so the
// sub-second clock reading and the process id are mixed in as well.
//
// With a user seed (--seed N) the key depends on N and the generation number
// alone, so an identification can be repeated byte for byte.
#pragma once

#include <cstdint>

namespace dorn {

void DrawClockKey(std::uint32_t key[5]);
void DeriveSeededKey(std::uint64_t seed, std::uint8_t iter_ga, std::uint32_t key[5]);

} // namespace dorn
