/*
 * Builds the solver's mesh text and material bitmap in memory and returns them as strings; writing
 * them to disk is left to the caller. pixels_covering supplies the bitmap's dimensions, and the
 * node coordinates go through solver_real.
 */
#include "mesh_and_map.h"

#include "number_format.h"

#include <cmath>
#include <cstdint>

namespace korvo {

namespace {

// Low byte first, as the BMP format stores integers: 1078 (0x0436) becomes the bytes 36 04.
void put16(std::string& bytes, unsigned value) {
    bytes += static_cast<char>(value & 0xFFu);
    bytes += static_cast<char>((value >> 8) & 0xFFu);
}
void put32(std::string& bytes, std::uint32_t value) {
    put16(bytes, value & 0xFFFFu);
    put16(bytes, value >> 16);
}

} // namespace

std::string solver_real(double value, int precision) {
    char text[textio::e3_capacity];
    // Adding 0.0 turns a negative zero into plain zero, so no minus sign is written for it.
    textio::format_e3(text, sizeof text, value + 0.0, 0, precision);
    return text;
}

int pixels_covering(double length_mm) {
    // The small term keeps a whole centimetre that rounding left just below its value. 38 mm gives
    // 3 and so 8 pixels; 80 mm gives 8 and so 16.
    const int whole_cm = static_cast<int>(std::floor(length_mm / 10.0 + 1e-6));
    return 8 * (whole_cm / 8 + 1);
}

std::string material_bitmap(int width, int height) {
    const std::uint32_t pixels = static_cast<std::uint32_t>(width * height);
    const std::uint32_t offset = 14 + 40 + 256 * 4;
    std::string bytes;
    bytes += "BM";
    put32(bytes, offset + pixels);
    put32(bytes, 0);
    put32(bytes, offset);
    put32(bytes, 40);
    put32(bytes, static_cast<std::uint32_t>(width));
    put32(bytes, static_cast<std::uint32_t>(height));
    put16(bytes, 1); // colour planes
    put16(bytes, 8); // bits per pixel
    put32(bytes, 0); // no compression
    put32(bytes, pixels);
    put32(bytes, 3780); // 96 dpi
    put32(bytes, 3780);
    put32(bytes, 256); // colours used
    put32(bytes, 256); // important colours
    for (unsigned i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) bytes += static_cast<char>(i);
        bytes += '\0';
    }
    // BMP rows are padded to four bytes; no padding is added here, so width must be a multiple of
    // 4, as the results of pixels_covering are.
    bytes.append(pixels, '\1');
    return bytes;
}

std::string specimen_mesh(double h_m, double r_m) {
    const double nodes[4][2] = {{0.0, 0.0}, {0.0, h_m}, {r_m, h_m}, {r_m, 0.0}};
    std::string text = "4\n";
    for (const auto& node : nodes) text += solver_real(node[0], 10) + " " + solver_real(node[1], 10) + "\n";
    text += "1\n4 0 1 2 3\n";
    // The axis (nodes 0, 1) cannot move radially, the base (0, 3) axially; 20.0 is free.
    text += "3\n0 0.0 0.0\n1 0.0 20.0\n3 20.0 0.0\n";
    return text;
}

} // namespace korvo
