// The five-word key that seeds MT19937 at the start of every run.
//
// Without a user seed the key comes from the clock. Whole seconds alone would
// give every run started within the same second the same random stream, and
// the coordinator starts generations far faster than one per second, so the
// sub-second clock reading and the process id are mixed in as well.
//
// With a user seed (--seed N) an identification must repeat byte for byte,
// yet no two runs of it may share a stream: the "first" run and the first
// "next" run both carry generation 1, and a failed generation does not
// advance the counter. The key therefore joins N, the mode word, the
// generation number and a hash of the files the run reads (the environment
// and the objectives), which differ from one run of an identification to the
// next and are the same when a run is repeated from the same files.
#pragma once

#include <cstdint>

namespace dorn {

enum class RunMode : std::uint8_t { first = 1, next = 2 };

void DrawClockKey(std::uint32_t key[5]);

// 64-bit FNV-1a over the bytes of the file, continued from `hash`; a file that
// cannot be opened adds nothing. Reads through a fixed buffer, allocates nothing.
std::uint64_t HashFileContents(const char* path, std::uint64_t hash);

constexpr std::uint64_t empty_input_hash = 0xcbf29ce484222325ULL; // FNV-1a offset basis

void DeriveSeededKey(std::uint64_t seed, RunMode mode, std::uint8_t iter_ga, std::uint64_t input_hash,
                     std::uint32_t key[5]);

} // namespace dorn
