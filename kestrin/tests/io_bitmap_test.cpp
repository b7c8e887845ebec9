// The bitmap material map: header checks in their order with the dump to
// "BMPctrl.txt", the pixel lookup by coordinates, and pictures or points that
// would reach outside the 200-byte store.
#include "io/bitmap_map.h"
#include "io/console_problems.h"
#include "io_test_support.h"
#include "model/model_store.h"

namespace kestrin {
namespace {

using test::bitmap_bytes;

class Bitmap : public test::ScratchFolder {
  protected:
    void SetUp() override {
        test::ScratchFolder::SetUp();
        model.bmp_width = 0;
        model.bmp_height = 0;
        for (unsigned char& p : model.bmp_pixels) p = 0;
    }
    int read(const bitmap_bytes& picture) {
        picture.write(path("map.BMP"));
        return read_bitmap(path("map.BMP").c_str());
    }
};

// Pixel value = 10 x row + column (distinct values for the 8 x 16 picture).
bitmap_bytes numbered_8x16() {
    bitmap_bytes b(8, 16, 0);
    for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 8; ++col) b.set_pixel(row, col, static_cast<std::uint8_t>(10 * row + col));
    }
    return b;
}

TEST_F(Bitmap, ReadsEightBySixteenAndLooksUpPixelsByCentimetre) {
    ASSERT_EQ(read(numbered_8x16()), bmp_ok);
    EXPECT_EQ(model.bmp_width, 8);
    EXPECT_EQ(model.bmp_height, 16);
    // r = 3.5 cm, z = 10.5 cm: row 10, column 3, linear index 83.
    EXPECT_EQ(bitmap_material_at(0.035, 0.105), 103);
    EXPECT_EQ(model.bmp_pixels[83], 103);
    EXPECT_EQ(bitmap_material_at(0.005, 0.005), 0);
    EXPECT_EQ(bitmap_material_at(0.075, 0.155), 157);
    // Boundaries: the product with 100 is truncated after floating-point rounding.
    EXPECT_EQ(bitmap_material_at(0.07, 0.0), 7);  // 7.000000000000001 -> column 7
    EXPECT_EQ(bitmap_material_at(0.029, 0.0), 2); // 2.9 -> column 2
}

TEST_F(Bitmap, PointsOutsideThePictureGiveMaterialZero) {
    ASSERT_EQ(read(numbered_8x16()), bmp_ok);
    EXPECT_EQ(bitmap_material_at(0.035, 0.16), 0);   // on the top edge
    EXPECT_EQ(bitmap_material_at(0.035, 0.50), 0);   // far above
    EXPECT_EQ(bitmap_material_at(-0.05, 0.105), 0);  // left of the axis
    EXPECT_EQ(bitmap_material_at(-0.005, 0.105), 0); // truncation alone would give column 0
    EXPECT_EQ(bitmap_material_at(0.035, -0.005), 0);
    EXPECT_EQ(bitmap_material_at(-0.0, 0.105), 100); // negative zero lies on the axis
    EXPECT_EQ(bitmap_material_at(0.035, -0.05), 0);  // below the base
    EXPECT_EQ(bitmap_material_at(-1.0e6, 1.0e6), 0);
    // Only the linear index is tested: a column beyond the width is in the next row.
    EXPECT_EQ(bitmap_material_at(0.085, 0.005), 10);
}

TEST_F(Bitmap, TruncatesTowardZero) {
    EXPECT_EQ(truncate_toward_zero(2.9), 2.0);
    EXPECT_EQ(truncate_toward_zero(-2.9), -2.0);
    EXPECT_EQ(truncate_toward_zero(-0.1), 0.0);
    EXPECT_EQ(truncate_toward_zero(7.0), 7.0);
}

TEST_F(Bitmap, DumpsTheHeaderWordsBeforeChecking) {
    bitmap_bytes ten_wide(10, 16, 1);
    EXPECT_EQ(read(ten_wide), bmp_width_not_8);
    const auto lines = test::lines_of(test::read_text(path("BMPctrl.txt")));
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[0], "header[00]:  19778");
    EXPECT_EQ(lines[9], "header[09]:  10");
    EXPECT_EQ(lines[10], "header[10]:  0");
    EXPECT_EQ(lines[11], "header[11]:  16");
    EXPECT_EQ(lines[14], "header[14]:  8");
    EXPECT_EQ(lines[26], "header[26]:  0");
    EXPECT_EQ(model.bmp_width, 0); // a rejected picture leaves the map as it was
}

// Each header field spoiled alone gives its own status, in the order of the checks.
TEST_F(Bitmap, HeaderChecksGiveTheirStatus) {
    struct spoil {
        std::size_t at;
        std::uint32_t value;
        int status;
    };
    const spoil cases[] = {
        {0, 0x4142, bmp_not_bm},        {18, 12, bmp_width_not_8},       {22, 20, bmp_height_not_8},
        {28, 24, bmp_not_8_bit},        {10, 1000, bmp_bad_data_offset}, {26, 2, bmp_bad_planes},
        {46, 16, bmp_bad_colour_count}, {50, 0, bmp_bad_colour_count},
    };
    for (const spoil& c : cases) {
        bitmap_bytes b(8, 16, 1);
        b.put16(c.at, c.value);
        EXPECT_EQ(read(b), c.status) << "byte " << c.at;
        EXPECT_NE(std::string(read_problem()).find("map.BMP"), std::string::npos);
    }
    // Two faults at once: the one checked first wins (width before bits per pixel).
    bitmap_bytes both(8, 16, 1);
    both.put16(18, 12);
    both.put16(28, 24);
    EXPECT_EQ(read(both), bmp_width_not_8);
}

TEST_F(Bitmap, TwentyFourBitPictureIsRejected) {
    bitmap_bytes b(8, 16, 1);
    b.put16(28, 24);
    b.put32(46, 0);
    b.put32(50, 0);
    EXPECT_EQ(read(b), bmp_not_8_bit);
}

TEST_F(Bitmap, TruncatedFilesAreRejected) {
    bitmap_bytes b(8, 16, 1);
    b.bytes.resize(40);
    EXPECT_EQ(read(b), bmp_short_header);

    bitmap_bytes palette(8, 16, 1);
    palette.bytes.resize(54 + 500);
    EXPECT_EQ(read(palette), bmp_short_palette);

    bitmap_bytes pixels(8, 16, 1);
    pixels.bytes.resize(1078 + 100);
    EXPECT_EQ(read(pixels), bmp_short_pixels);

    EXPECT_EQ(read_bitmap(path("absent.BMP").c_str()), bmp_cannot_open);
}

TEST_F(Bitmap, PictureLargerThanTheStoreIsRejectedUntouched) {
    ASSERT_EQ(read(numbered_8x16()), bmp_ok);
    bitmap_bytes big(16, 16, 7); // 256 pixel bytes, the store holds 200
    EXPECT_EQ(read(big), bmp_too_large);
    EXPECT_EQ(model.bmp_width, 8);
    EXPECT_EQ(model.bmp_height, 16);
    EXPECT_EQ(bitmap_material_at(0.035, 0.105), 103);

    // A top-down picture (negative height) reads as a huge height: rejected too.
    bitmap_bytes top_down(8, 16, 1);
    top_down.put32(22, static_cast<std::uint32_t>(-16));
    EXPECT_EQ(read(top_down), bmp_too_large);
}

} // namespace
} // namespace kestrin
