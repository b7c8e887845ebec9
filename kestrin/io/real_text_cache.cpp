#include "io/real_text_cache.h"

#include <cstdint>
#include <cstring>

#include "io/scientific_digits.h"
#include "number_format.h"

namespace kestrin {

namespace {

// Direct-mapped table: one slot per hash of (bits, width, precision). A
// value that changes every increment only ever evicts one slot, so the
// steady values of a report survive the increments. Fixed size, no
// allocation during a run.
constexpr int slot_bits = 12;
constexpr int slot_count = 1 << slot_bits;
constexpr int longest_kept = 31; // "%E" with precision 6 and width up to 31

struct real_text_slot {
    std::uint64_t bits;
    std::int16_t width;
    std::int16_t precision;
    std::uint8_t length; // 0: empty slot
    char text[longest_kept];
};

real_text_slot slots[slot_count];

std::uint64_t bits_of(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

int slot_of(std::uint64_t bits, int width, int precision) {
    const std::uint64_t key = bits ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) << 7) ^
                              static_cast<std::uint64_t>(static_cast<std::uint32_t>(precision));
    return static_cast<int>((key * 0x9E3779B97F4A7C15ull) >> (64 - slot_bits));
}

} // namespace

int real_text(char* out, std::size_t cap, double value, int width, int precision) {
    const std::uint64_t bits = bits_of(value);
    real_text_slot& slot = slots[slot_of(bits, width, precision)];
    if (slot.length != 0 && slot.bits == bits && slot.width == width && slot.precision == precision &&
        static_cast<std::size_t>(slot.length) < cap) {
        std::memcpy(out, slot.text, slot.length);
        out[slot.length] = '\0';
        return slot.length;
    }
    int length = scientific_digits(out, cap, value, width, precision);
    if (length == 0) length = textio::format_e3(out, cap, value, width, precision);
    // Only widths and precisions a 16-bit field holds are remembered, so a
    // kept entry always answers for exactly the request it was made for.
    if (length > 0 && length <= longest_kept && cap >= textio::e3_capacity && width >= -32768 &&
        width <= 32767 && precision >= -32768 && precision <= 32767) {
        slot.bits = bits;
        slot.width = static_cast<std::int16_t>(width);
        slot.precision = static_cast<std::int16_t>(precision);
        slot.length = static_cast<std::uint8_t>(length);
        std::memcpy(slot.text, out, static_cast<std::size_t>(length));
    }
    return length < 0 ? 0 : length;
}

int fresh_real_text(char* out, std::size_t cap, double value, int width, int precision) {
    int length = scientific_digits(out, cap, value, width, precision);
    if (length == 0) length = textio::format_e3(out, cap, value, width, precision);
    return length < 0 ? 0 : length;
}

bool write_real(std::FILE* f, double value, int width, int precision) {
    char text[textio::e3_capacity];
    const int length = real_text(text, sizeof text, value, width, precision);
    return std::fwrite(text, 1, static_cast<std::size_t>(length), f) == static_cast<std::size_t>(length);
}

} // namespace kestrin
