// images: uncompressed TGA images built in memory and written to files
#include "mvcore/image/tga.h"
#include "memory_file.h"

#include <gtest/gtest.h>

#include <vector>

using namespace morva;

namespace {
using bytes = std::vector<uint8_t>;
}

// The source keeps four bytes per pixel even when three are stored, so out needs 18 header bytes
// plus 2 × 2 × 3 = 12 bytes of pixels.
TEST(tga_write, compress_stores_bgr_bottom_row_first_with_descriptor_0)
{
    // 2 x 2 RGBA: top row red, green; bottom row blue, white (alpha 1..4)
    bytes const src = {255, 0, 0, 1, 0, 255, 0, 2, 0, 0, 255, 3, 255, 255, 255, 4};
    bytes out(18 + 2 * 2 * 3, 0xCC);
    ASSERT_TRUE(tga_compress(out.data(), src.data(), 2, 2, hbmp_rgb));
    EXPECT_EQ(bytes(out.begin(), out.begin() + 18),
              (bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0}));
    // The bottom row leads: blue 0,0,255 is stored as 255,0,0, then white, then red as 0,0,255 and
    // green. The alpha values 1 to 4 are dropped.
    EXPECT_EQ(bytes(out.begin() + 18, out.end()),
              (bytes{255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0}));

    bytes out32(18 + 16);
    ASSERT_TRUE(tga_compress(out32.data(), src.data(), 2, 2, hbmp_rgba));
    EXPECT_EQ(out32[16], 32);
    EXPECT_EQ(out32[17], 0);
    // The first stored pixel is the third source pixel, blue with alpha 3. Red and blue change
    // places while alpha stays last.
    EXPECT_EQ(bytes(out32.begin() + 18, out32.begin() + 22), (bytes{255, 0, 0, 3}));

    // what it builds reads back through the decoder and its header functions
    EXPECT_EQ(tga_type(out32.data(), out32.size()), hbmp_bgra);
    bytes pixels(16);
    ASSERT_TRUE(tga_decompress(pixels.data(), pixels.size(), out32.data(), out32.size()));
    // The decoder hands the rows back in their stored order, so the result equals the file body
    // and not src.
    EXPECT_EQ(pixels, bytes(out32.begin() + 18, out32.end()));

    EXPECT_FALSE(tga_compress(out.data(), src.data(), 2, 2, hbmp_bgr));
}

TEST(tga_write, write_uses_descriptor_0x20_and_restores_the_buffer)
{
    // Twelve bytes make four RGB pixels or three RGBA pixels, so both passes expect the same 18 +
    // 12 bytes.
    for (hbmp_type_t type : {hbmp_rgb, hbmp_rgba}) {
        uint32_t const size = type == hbmp_rgb ? 3 : 4;
        bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        bytes const original = pixels;
        memory_file_t file;
        ASSERT_TRUE(tga_write(file, pixels.data(), 12 / size, 1, type));
        EXPECT_EQ(pixels, original);
        ASSERT_EQ(file.bytes.size(), 18u + 12u);
        EXPECT_EQ(file.bytes[2], 2);
        EXPECT_EQ(file.bytes[12], 12 / size);
        EXPECT_EQ(file.bytes[16], size * 8);
        EXPECT_EQ(file.bytes[17], 0x20);
        EXPECT_EQ(file.bytes[18], 3);
        EXPECT_EQ(file.bytes[20], 1);
        // The second pixel also starts with its blue: original[5] = 6 for RGB, original[6] = 7 for
        // RGBA.
        EXPECT_EQ(file.bytes[18 + size], original[size + 2]);
    }
}

TEST(tga_write, refusals_and_failed_writes)
{
    bytes pixels(12, 7);
    memory_file_t file;
    EXPECT_FALSE(tga_write(file, pixels.data(), 2, 1, hbmp_bgra));
    EXPECT_TRUE(file.bytes.empty());

    memory_file_t header_fails;
    // A limit of 10 falls inside the 18-byte header. The 20 used further down lies past the header
    // but short of the full 18 + 6 bytes.
    header_fails.fail_after = 10;
    EXPECT_FALSE(tga_write(header_fails, pixels.data(), 2, 1, hbmp_rgb));

    // the pixel write fails: false, and the caller's buffer is still restored
    memory_file_t pixels_fail;
    pixels_fail.fail_after = 20;
    bytes rgb = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(tga_write(pixels_fail, rgb.data(), 2, 1, hbmp_rgb));
    EXPECT_EQ(rgb, (bytes{1, 2, 3, 4, 5, 6}));
}
