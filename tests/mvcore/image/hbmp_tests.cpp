// images: sizes, flipping, mip chains, conversion, masked copies and resampling
#include "mvcore/image/hbmp.h"
#include "message_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace morva;

// Checks the image routines on buffers small enough to work out by hand: size arithmetic first,
// then in-place changes, conversion between layouts, masked copies and resampling. Mip levels lie
// one after another from the largest down, and a palette comes before all of them, so many
// expectations are plain byte offsets. Buffers are often filled with a marker value first, which
// shows what a call left alone as well as what it wrote.
TEST(hbmp_sizes, level_arithmetic)
{
    EXPECT_EQ(hbmp_mip_count(1u), 1u);
    EXPECT_EQ(hbmp_mip_count(2u), 2u);
    EXPECT_EQ(hbmp_mip_count(256u), 9u);
    // A side that is not a power of two counts as the next one up: 257 becomes 512, which has 10
    // levels.
    EXPECT_EQ(hbmp_mip_count(257u), 10u);
    EXPECT_EQ(hbmp_mip_count(300u), 10u);
    EXPECT_EQ(hbmp_mip_count(256u, 64u), 9u);
    // The larger side decides: 1024 gives 11 levels, whatever the 3 would give.
    EXPECT_EQ(hbmp_mip_count(3u, 1024u), 11u);
    EXPECT_EQ(hbmp_pixel_count(4, 2, 3), 8u + 2u + 1u);
    EXPECT_EQ(hbmp_pixel_count(1, 1, 4), 4u);  // never below one pixel
}

TEST(hbmp_sizes, memory_size_by_type)
{
    // One index byte for each of 256 pixels, plus 256 palette entries of four bytes; the RGB
    // palette below has three-byte entries.
    EXPECT_EQ(hbmp_mem_size(16, 16, 1, hbmp_pal_rgba), 256u + 1024u);
    EXPECT_EQ(hbmp_mem_size(16, 16, 1, hbmp_pal_rgb), 256u + 768u);
    EXPECT_EQ(hbmp_mem_size(4, 4, 3, hbmp_rgb), (16u + 4u + 1u) * 3u);
    EXPECT_EQ(hbmp_mem_size(4, 4, 1, hbmp_hilo16), 64u);
    // Block-compressed types and types without a layout have no size here, so callers must treat 0
    // as no answer.
    EXPECT_EQ(hbmp_mem_size(4, 4, 1, hbmp_dxt1), 0u);
    EXPECT_EQ(hbmp_mem_size(4, 4, 1, hbmp_dxt5), 0u);
    EXPECT_EQ(hbmp_mem_size(4, 4, 1, hbmp_no_layout), 0u);
    // a size that does not fit 32 bits is all ones, never a wrapped small number
    EXPECT_EQ(hbmp_mem_size(65535, 65535, 1, hbmp_rgba), 0xFFFFFFFFu);
}

TEST(hbmp_sizes, build_compatible)
{
    struct {
        uint16_t w, h;
        bool square, result;
        uint16_t out_w, out_h;
    } const cases[] = {
        {300, 200, false, true, 512, 256},
        {300, 200, true, true, 512, 512},
        {256, 128, false, false, 0, 0},
        {256, 128, true, true, 256, 256},
        {64, 64, true, false, 0, 0},
        {1, 3, false, true, 1, 4},
        {40000, 100, false, true, 32768, 128},  // 65536 does not fit 16 bits
    };
    for (auto const& c : cases) {
        uint8_t pixels[4] = {};
        hbmp_t in{c.w, c.h, 7, 3, hbmp_bgra, pixels};
        // Starts zeroed so that the cases returning false also show that the output was not
        // written.
        hbmp_t out{0, 0, 0, 0, hbmp_none, nullptr};
        // True means a new size was needed. 300 x 200 rounds up to 512 x 256, and the square flag
        // raises both sides to the larger; 256 x 128 already fits unless a square is asked for.
        EXPECT_EQ(hbmp_build_compatible(&out, &in, c.square), c.result) << c.w << "x" << c.h;
        EXPECT_EQ(out.width, c.out_w);
        EXPECT_EQ(out.height, c.out_h);
        if (c.result) {
            EXPECT_EQ(out.mip_count, 1);
            EXPECT_EQ(out.type, hbmp_bgra);
        }
    }
}

TEST(hbmp_pixels, flip_swaps_rows_of_types_1_to_4_only)
{
    uint8_t rgb[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // 1 x 3
    // Each row is one three-byte pixel: the first and last rows change places and the middle one
    // stays.
    hbmp_flip(hbmp_rgb, 1, 3, rgb);
    uint8_t const flipped[9] = {7, 8, 9, 4, 5, 6, 1, 2, 3};
    EXPECT_EQ(0, memcmp(rgb, flipped, 9));

    uint8_t grey[2] = {1, 2};
    // The alpha type is outside the flipped range, so its rows keep their order.
    hbmp_flip(hbmp_alpha, 1, 2, grey);
    EXPECT_EQ(grey[0], 1);
}

TEST(hbmp_pixels, mips_average_two_by_two_and_wrap_on_a_side_of_one)
{
    // 2 x 2 RGBA with 0, 1, 2, 3 in the red channel: the 1 x 1 level is (0+1+2+3) >> 2
    std::vector<uint8_t> rgba(hbmp_mem_size(2, 2, 2, hbmp_rgba), 0xEE);
    for (int i = 0; i < 4; ++i) {
        rgba[i * 4] = uint8_t(i);
        rgba[i * 4 + 1] = 10;
        rgba[i * 4 + 2] = uint8_t(200 + i);
        rgba[i * 4 + 3] = 255;
    }
    // The source level must be complete before the call; the 1 x 1 level is written right behind
    // it, at byte 16.
    hbmp_build_mips(rgba.data(), hbmp_rgba, 2, 2);
    EXPECT_EQ(rgba[16], 1);
    EXPECT_EQ(rgba[17], 10);
    // The blue sum is 200 + 201 + 202 + 203 = 806, and 806 >> 2 cuts 201.5 down to 201.
    EXPECT_EQ(rgba[18], 201);
    EXPECT_EQ(rgba[19], 255);

    // 4 x 1 RGB: 2 x 1 then 1 x 1; rows wrap, so each mean counts its pixels twice
    uint8_t rgb[(4 + 2 + 1) * 3] = {10, 0, 0, 20, 0, 0, 30, 0, 0, 41, 0, 0};
    hbmp_build_mips(rgb, hbmp_rgb, 4, 1);
    EXPECT_EQ(rgb[12], 15);
    // (30 + 41 + 30 + 41) >> 2 = 142 >> 2 = 35. The last level is built from the level above it,
    // not from the base: (15 + 35 + 15 + 35) >> 2 = 25.
    EXPECT_EQ(rgb[15], 35);
    EXPECT_EQ(rgb[18], 25);
}

TEST(hbmp_convert, bgr_to_rgba_swaps_and_leaves_alpha)
{
    uint8_t const bgr[6] = {1, 2, 3, 4, 5, 6};
    uint8_t rgba[8];
    // The marker shows that the alpha bytes are not written, so a caller wanting opaque pixels has
    // to set them itself.
    memset(rgba, 0x77, sizeof rgba);
    ASSERT_TRUE(hbmp_convert(rgba, sizeof rgba, bgr, sizeof bgr, hbmp_rgba, hbmp_bgr, 2, 1, 1, 1));
    uint8_t const expected[8] = {3, 2, 1, 0x77, 6, 5, 4, 0x77};
    EXPECT_EQ(0, memcmp(rgba, expected, 8));
}

TEST(hbmp_convert, skipped_levels_and_palettes)
{
    // RGB 4 x 4 with three levels into one level: the 1 x 1 level is taken
    std::vector<uint8_t> src(hbmp_mem_size(4, 4, 3, hbmp_rgb), 0);
    // The 1 x 1 level starts after the 16 + 4 pixels of the two larger ones, at byte 60.
    src[(16 + 4) * 3] = 42;
    uint8_t one[3] = {};
    ASSERT_TRUE(hbmp_convert(one, 3, src.data(), src.size(), hbmp_rgb, hbmp_rgb, 4, 4, 1, 3));
    EXPECT_EQ(one[0], 42);

    // palette RGBA: the palette stays at the start while index levels are skipped
    std::vector<uint8_t> pal(hbmp_mem_size(2, 2, 2, hbmp_pal_rgba), 0);
    // Palette entry 5 begins at byte 20: red 9, alpha 99. The index below selects it, so both
    // values must reach the output pixel.
    pal[5 * 4 + 0] = 9;
    pal[5 * 4 + 3] = 99;
    pal[1024 + 4] = 5;  // the index of the 1 x 1 level
    uint8_t rgba[4] = {};
    ASSERT_TRUE(hbmp_convert(rgba, 4, pal.data(), pal.size(), hbmp_rgba, hbmp_pal_rgba, 2, 2, 1, 2));
    EXPECT_EQ(rgba[0], 9);
    EXPECT_EQ(rgba[3], 99);

    // Palette to palette copies all 1024 palette bytes and then only the one index of the kept
    // level.
    std::vector<uint8_t> copy(1024 + 1);
    ASSERT_TRUE(hbmp_convert(copy.data(), copy.size(), pal.data(), pal.size(), hbmp_pal_rgba,
                             hbmp_pal_rgba, 2, 2, 1, 2));
    EXPECT_EQ(0, memcmp(copy.data(), pal.data(), 1024));
    EXPECT_EQ(copy[1024], 5);
}

TEST(hbmp_convert, unsupported_pairs_and_short_buffers_write_nothing)
{
    message_capture_t log;
    uint8_t src[16] = {1, 2, 3, 4};
    uint8_t dst[16];
    memset(dst, 0x55, sizeof dst);
    EXPECT_FALSE(hbmp_convert(dst, 16, src, 16, hbmp_rgb, hbmp_rgba, 2, 1, 1, 1));
    EXPECT_FALSE(hbmp_convert(dst, 16, src, 16, hbmp_bgra, hbmp_bgra, 2, 1, 1, 1));
    // Unsupported pairs fail silently; the three failures below each send an error.
    EXPECT_TRUE(log.errors.empty());

    // 2 x 2 RGB needs 12 bytes, 2 x 2 RGBA 16: a byte short on either side fails
    EXPECT_FALSE(hbmp_convert(dst, 16, src, 11, hbmp_rgba, hbmp_rgb, 2, 2, 1, 1));
    EXPECT_FALSE(hbmp_convert(dst, 15, src, 12, hbmp_rgba, hbmp_rgb, 2, 2, 1, 1));
    // more destination levels than the source holds
    EXPECT_FALSE(hbmp_convert(dst, 16, src, 12, hbmp_rgb, hbmp_rgb, 2, 2, 2, 1));
    EXPECT_EQ(log.errors.size(), 3u);
    for (uint8_t b : dst) EXPECT_EQ(b, 0x55);
    // The same conversion with exactly 12 source bytes and 16 destination bytes succeeds, so the
    // limits are inclusive.
    EXPECT_TRUE(hbmp_convert(dst, 16, src, 12, hbmp_rgba, hbmp_rgb, 2, 2, 1, 1));
}

TEST(hbmp_copy, masked_layouts_keep_the_high_bits)
{
    uint8_t const rgb[3] = {0xFF, 0x80, 0x10};
    uint8_t const bgra[4] = {0x10, 0x80, 0xFF, 0x80};
    struct {
        hbmp_type_t type;
        uint8_t const* src;
        // Each channel keeps its top bits. In the 565 case 0xFF >> 3 = 31, 0x80 >> 2 = 32 and 0x10
        // >> 3 = 2, which pack to 0xF800 + 0x0400 + 0x0002 = 0xFC02. A source without alpha fills
        // an alpha mask with ones.
        uint32_t r, g, b, a, bits, expected;
    } const cases[] = {
        {hbmp_rgb, rgb, 0xF800, 0x07E0, 0x001F, 0, 16, 0xFC02},                     // 565
        {hbmp_rgb, rgb, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 32, 0xFFFF8010},  // full alpha
        {hbmp_rgb, rgb, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 24, 0xFF8010},
        {hbmp_bgra, bgra, 0x7C00, 0x03E0, 0x001F, 0x8000, 16, 0xFE02},              // 1555
        {hbmp_bgra, bgra, 0x0F00, 0x00F0, 0x000F, 0xF000, 16, 0x8F81},              // 4444
    };
    for (auto const& c : cases) {
        uint8_t out[4] = {};
        hbmp_fill(out, c.src, c.type, 1, 1, 4, c.r, c.g, c.b, c.a, c.bits, 0);
        // Read back lowest byte first; in the 16- and 24-bit cases the bytes beyond the pixel must
        // still be 0.
        uint32_t v = out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24;
        EXPECT_EQ(v, c.expected) << std::hex << c.r << " " << c.bits;
    }

    // pitches: two rows of one pixel, the destination rows 8 bytes apart
    uint8_t const src2[4] = {0x1F, 0x00, 0xE0, 0x03};  // 555: blue, then green
    uint8_t dst2[12] = {};
    hbmp_copy(dst2, src2, 1, 2, 8, 2, 0xFF0000, 0xFF00, 0xFF, 0, 0x7C00, 0x03E0, 0x001F, 0, 3, 2);
    // Widening five bits to eight only shifts: 31 << 3 = 0xF8, with the low bits left 0. The
    // second row starts at byte 8, so its green is byte 9.
    EXPECT_EQ(dst2[0], 0xF8);
    EXPECT_EQ(dst2[9], 0xF8);
}

TEST(hbmp_resample, nearest_neighbour_both_ways)
{
    uint8_t const src[2 * 2 * 3] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    uint8_t big[4 * 4 * 3] = {};
    hbmp_t s{2, 2, 0, 1, hbmp_rgb, const_cast<uint8_t*>(src)};
    hbmp_t d{4, 4, 0, 1, hbmp_rgb, big};
    // The step is 2 / 4 = 0.5, so destination positions 0 to 3 read source positions 0, 0, 1, 1.
    hbmp_resample(&d, &s);
    uint8_t const rows[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(big[(y * 4 + x) * 3], rows[y][x]);

    // 3 x 1 to 2 x 1: step 1.5, so pixels 0 and 1
    uint8_t const three[12] = {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0};
    uint8_t two[8] = {};
    hbmp_t s3{3, 1, 0, 1, hbmp_rgba, const_cast<uint8_t*>(three)};
    hbmp_t d2{2, 1, 0, 1, hbmp_bgra, two};
    // Only the pixel size has to match: the RGBA bytes go into the BGRA image as they are, without
    // swapping red and blue.
    hbmp_resample(&d2, &s3);
    EXPECT_EQ(two[0], 10);
    EXPECT_EQ(two[4], 20);

    // an empty destination or a source of another pixel size does nothing
    hbmp_t empty{0, 4, 0, 1, hbmp_rgb, big};
    hbmp_resample(&empty, &s);
    hbmp_t wrong{2, 1, 0, 1, hbmp_rgba, two};
    hbmp_resample(&wrong, &s);
    // Had the mismatched call run, the first byte would now be 1 from the RGB source.
    EXPECT_EQ(two[0], 10);
}

TEST(hbmp_pixels, byte_helpers)
{
    uint8_t const rgb[3] = {1, 2, 3};
    uint8_t out[4] = {};
    rgb_rgba(out, rgb, 1);
    EXPECT_EQ(0, memcmp(out, "\x01\x02\x03\xFF", 4));
    rgb_bgra(out, rgb, 1);
    EXPECT_EQ(0, memcmp(out, "\x03\x02\x01\xFF", 4));
    uint8_t px[4] = {1, 2, 3, 4};
    // Source and destination are the same, so a pixel's red must be saved before blue overwrites
    // it.
    rgba_bgra(px, px, 1);  // in place
    EXPECT_EQ(0, memcmp(px, "\x03\x02\x01\x04", 4));
    rgba_rgb(out, px, 1);
    EXPECT_EQ(0, memcmp(out, "\x03\x02\x01", 3));
    rgb_bgr(out, rgb, 1);
    EXPECT_EQ(0, memcmp(out, "\x03\x02\x01", 3));

    // Bytes are scaled pairwise with 0xFF standing for one, so 0x12 stays 0x12; a plain product
    // shifted right by 8 would give 0x11. 0x80 by 0x80 gives 0x40.
    EXPECT_EQ(rgb_scale(0xFFFFFFFF, 0x12345678), 0x12345678u);
    EXPECT_EQ(rgb_scale(0x80808080, 0x80808080), 0x40404040u);
    EXPECT_EQ(rgb_scale(0x00FF00FF, 0xFFFFFFFF), 0x00FF00FFu);
}
