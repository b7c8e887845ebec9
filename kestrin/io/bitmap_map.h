// The bitmap material map (".BMP"): an 8-bit palette picture whose pixel
// values are material set numbers, one pixel per 1 cm x 1 cm of the
// axisymmetric section (r to the right, z upward, bottom row first).
#pragma once

namespace kestrin {

// Status codes of read_bitmap.
enum bitmap_status : int {
    bmp_ok = 0,
    bmp_cannot_open = 1,
    bmp_short_header = 2,     // fewer than 54 header bytes
    bmp_not_bm = 3,           // signature is not "BM"
    bmp_width_not_8 = 4,      // width not a multiple of 8 (rows would carry fill bytes)
    bmp_height_not_8 = 5,     // height not a multiple of 8
    bmp_not_8_bit = 6,        // not 8 bits per pixel
    bmp_bad_data_offset = 7,  // pixel data not right after a 256-colour palette
    bmp_bad_planes = 8,       // colour planes not 1
    bmp_bad_colour_count = 9, // colours used / important not 256
    bmp_short_palette = 10,   // palette incomplete
    bmp_short_pixels = 11,    // fewer pixel bytes than the header announces
    bmp_too_large = 12,       // more pixels than the map's store holds
};

// Reads the picture into bmp_pixels, bmp_width, bmp_height, after dumping its
// 27 header words to "BMPctrl.txt" in the working directory. On failure the
// width and height keep their previous values; read_problem() tells why.
int read_bitmap(const char* file_name);

// Material set number under the point (r, z) in metres; 0 outside the picture.
int bitmap_material_at(double r, double z);

// Integral part of x, rounded towards zero.
double truncate_toward_zero(double x);

} // namespace kestrin
