#include "io/bitmap_map.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "io/console_problems.h"
#include "io/rewrite_file.h"
#include "model/model_store.h"

namespace kestrin {

namespace {

// A Windows bitmap starts with a 14-byte file header and a 40-byte
// information header, read here as 27 little-endian 16-bit words.
constexpr int header_words = 27;
constexpr int header_bytes = 2 * header_words;
constexpr int palette_bytes = 256 * 4;
constexpr unsigned signature_bm = 19778; // 'B' + 256 * 'M'
constexpr unsigned pixel_data_offset = 14 + 40 + palette_bytes;

enum header_word : int {
    w_signature = 0,
    w_data_offset = 5,
    w_width = 9,
    w_height = 11,
    w_planes = 13,
    w_bits_per_pixel = 14,
    w_image_size_low = 17,
    w_image_size_high = 18,
    w_colours_used = 23,
    w_colours_important = 25,
};

void dump_header(const unsigned* words) {
    std::FILE* f = open_rewrite("BMPctrl.txt");
    if (f == nullptr) {
        report_unwritable("BMPctrl.txt");
        return;
    }
    for (int k = 0; k < header_words; ++k) {
        std::fprintf(f, k < 10 ? "header[0%d]:  %u\n" : "header[%d]:  %u\n", k, words[k]);
    }
    if (!close_rewrite(f, "BMPctrl.txt")) report_unwritable("BMPctrl.txt");
}

int check_header(const unsigned* w, const char* file_name) {
    if (w[w_signature] != signature_bm) {
        set_read_problem("%s: not a Windows bitmap (signature %u, expected 19778 \"BM\").", file_name,
                         w[w_signature]);
        return bmp_not_bm;
    }
    if (w[w_width] % 8 != 0) {
        set_read_problem("%s: width %u pixels is not a multiple of 8.", file_name, w[w_width]);
        return bmp_width_not_8;
    }
    if (w[w_height] % 8 != 0) {
        set_read_problem("%s: height %u pixels is not a multiple of 8.", file_name, w[w_height]);
        return bmp_height_not_8;
    }
    if (w[w_bits_per_pixel] != 8) {
        set_read_problem("%s: %u bits per pixel; the material map needs an 8-bit palette picture.", file_name,
                         w[w_bits_per_pixel]);
        return bmp_not_8_bit;
    }
    if (w[w_data_offset] != pixel_data_offset) {
        set_read_problem("%s: pixel data at byte %u, expected 1078 (after a 256-colour palette).", file_name,
                         w[w_data_offset]);
        return bmp_bad_data_offset;
    }
    if (w[w_planes] != 1) {
        set_read_problem("%s: %u colour planes, expected 1.", file_name, w[w_planes]);
        return bmp_bad_planes;
    }
    if (w[w_colours_used] != 256 || w[w_colours_important] != 256) {
        set_read_problem("%s: %u colours used and %u important, expected 256 each.", file_name,
                         w[w_colours_used], w[w_colours_important]);
        return bmp_bad_colour_count;
    }
    return bmp_ok;
}

int read_pixels(std::FILE* f, const unsigned* w, const char* file_name) {
    unsigned char palette[palette_bytes];
    if (std::fread(palette, 1, palette_bytes, f) != palette_bytes) {
        set_read_problem("%s: the 256-colour palette is incomplete.", file_name);
        return bmp_short_palette;
    }
    // Rows of a width that is a multiple of 8 carry no fill bytes.
    const long width = w[w_width];
    const long height = w[w_height];
    const long pixels = width * height;
    const long image_size = static_cast<long>(w[w_image_size_low]) + 65536L * w[w_image_size_high];
    if (pixels > max_bitmap_bytes) {
        set_read_problem("%s: %ld x %ld pixels, the material map holds at most %d.", file_name, width, height,
                         max_bitmap_bytes);
        return bmp_too_large;
    }
    // The announced image size must be present; the map keeps width x height of it.
    const long to_read = image_size > pixels ? image_size : pixels;
    unsigned char kept[max_bitmap_bytes];
    long got = 0;
    for (; got < to_read; ++got) {
        const int c = std::fgetc(f);
        if (c == EOF) break;
        if (got < pixels) kept[got] = static_cast<unsigned char>(c);
    }
    if (got < to_read) {
        set_read_problem("%s: %ld pixel bytes announced, only %ld present.", file_name, to_read, got);
        return bmp_short_pixels;
    }
    for (long i = 0; i < pixels; ++i) model.bmp_pixels[i] = kept[i];
    model.bmp_width = static_cast<int>(width);
    model.bmp_height = static_cast<int>(height);
    return bmp_ok;
}

} // namespace

int read_bitmap(const char* file_name) {
    clear_read_problem();
    std::FILE* f = std::fopen(file_name, "rb");
    if (f == nullptr) {
        set_read_problem("Cannot open bitmap file %s.", file_name);
        return bmp_cannot_open;
    }
    unsigned char bytes[header_bytes];
    if (std::fread(bytes, 1, header_bytes, f) != header_bytes) {
        set_read_problem("%s: shorter than the 54-byte bitmap header.", file_name);
        std::fclose(f);
        return bmp_short_header;
    }
    unsigned words[header_words];
    for (int k = 0; k < header_words; ++k) words[k] = bytes[2 * k] + 256u * bytes[2 * k + 1];
    // A check file for the user; a lean run writes only what the coordinator reads.
    if (!model.lean_output) dump_header(words);

    int status = check_header(words, file_name);
    if (status == bmp_ok) status = read_pixels(f, words, file_name);
    std::fclose(f);
    return status;
}

double truncate_toward_zero(double x) {
    return x < 0.0 ? std::ceil(x) : std::floor(x);
}

int bitmap_material_at(double r, double z) {
    // 100 pixels per metre. A coordinate is rounded in floating point before
    // it is truncated, so a point on a pixel boundary may land on either side.
    // Left of the axis or below the base is outside the picture (as is a coordinate that is not a number).
    if (!(r >= 0.0 && z >= 0.0)) return 0;
    const double col = truncate_toward_zero(r * 100.0);
    const double row = truncate_toward_zero(z * 100.0);
    const double last = static_cast<double>(model.bmp_width) * model.bmp_height - 1.0;
    const double index = static_cast<double>(model.bmp_width) * row + col;
    // Only the linear index is tested: a column beyond the width falls into the next row.
    if (index > last || index >= max_bitmap_bytes) return 0;
    return model.bmp_pixels[static_cast<int>(index)];
}

} // namespace kestrin
