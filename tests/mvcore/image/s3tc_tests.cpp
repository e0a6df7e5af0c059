// images: S3TC block decoding into RGBA and its refusals
#include "mvcore/image/hbmp.h"
#include "message_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace morva;

namespace {

struct rgba_t {
    uint8_t r, g, b, a;
    bool operator==(rgba_t const& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& os, rgba_t const& c)
{
    return os << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a);
}

// A colour part: two 5:6:5 colours, then the 2-bit indices, pixel 0 lowest.
void colour_block(uint8_t* p, uint16_t c0, uint16_t c1, uint32_t indices)
{
    p[0] = uint8_t(c0); p[1] = uint8_t(c0 >> 8);
    p[2] = uint8_t(c1); p[3] = uint8_t(c1 >> 8);
    for (int i = 0; i < 4; ++i) p[4 + i] = uint8_t(indices >> (8 * i));
}

std::vector<rgba_t> decode(uint8_t const* block, size_t size, hbmp_type_t type)
{
    std::vector<rgba_t> out(16, rgba_t{1, 2, 3, 4});
    EXPECT_TRUE(hbmp_decompress_s3tc(out.data(), 64, block, size, hbmp_rgba, type, 4, 4, 1, 1));
    return out;
}

uint16_t const RED = 0xF800, BLUE = 0x001F;

}  // namespace

TEST(s3tc, dxt1_transparent_and_opaque_modes)
{
    uint8_t block[8];
    colour_block(block, BLUE, RED, 0xFFFFFFFF);  // c0 below c1, every index 3
    for (rgba_t c : decode(block, 8, hbmp_dxt1)) EXPECT_EQ(c, (rgba_t{0, 0, 0, 0}));

    colour_block(block, RED, BLUE, 0xFFFFFFFF);  // c0 above c1: index 3 is (c0 + 2 c1) / 3
    for (rgba_t c : decode(block, 8, hbmp_dxt1)) EXPECT_EQ(c, (rgba_t{85, 0, 170, 255}));

    colour_block(block, BLUE, RED, 0x000000E4);  // pixels 0..3 take indices 0, 1, 2, 3
    auto px = decode(block, 8, hbmp_dxt1);
    EXPECT_EQ(px[0], (rgba_t{0, 0, 255, 255}));
    EXPECT_EQ(px[1], (rgba_t{255, 0, 0, 255}));
    EXPECT_EQ(px[2], (rgba_t{127, 0, 127, 255}));
    EXPECT_EQ(px[3], (rgba_t{0, 0, 0, 0}));
    EXPECT_EQ(px[4], (rgba_t{0, 0, 255, 255}));

    // the 5- and 6-bit colours widen by repeating their top bits
    colour_block(block, 0x8410, 0x8410, 0);  // r 16, g 32, b 16
    EXPECT_EQ(decode(block, 8, hbmp_dxt1)[0], (rgba_t{132, 130, 132, 255}));
}

TEST(s3tc, dxt3_explicit_alpha)
{
    uint8_t block[16] = {0x21, 0xF0};
    colour_block(block + 8, BLUE, RED, 0x00000002);  // four-colour mode even with c0 < c1
    auto px = decode(block, 16, hbmp_dxt3);
    EXPECT_EQ(px[0], (rgba_t{85, 0, 170, 0x11}));
    EXPECT_EQ(px[1], (rgba_t{0, 0, 255, 0x22}));
    EXPECT_EQ(px[2].a, 0x00);
    EXPECT_EQ(px[3].a, 0xFF);
}

TEST(s3tc, dxt5_interpolated_alpha)
{
    // pixels 0..3 take alpha indices 0, 1, 2, 7
    uint8_t block[16] = {200, 100, 0x88, 0x0E};
    colour_block(block + 8, RED, RED, 0);
    auto px = decode(block, 16, hbmp_dxt5);
    EXPECT_EQ(px[0], (rgba_t{255, 0, 0, 200}));
    EXPECT_EQ(px[1].a, 100);
    EXPECT_EQ(px[2].a, (6 * 200 + 100) / 7);
    EXPECT_EQ(px[3].a, (200 + 6 * 100) / 7);
    EXPECT_EQ(px[4].a, 200);

    // a0 not above a1: four interpolated values, then 0 and 255
    uint8_t six[16] = {100, 200, 0x88, 0x0E};  // pixels 0..3: indices 0, 1, 2, 7
    colour_block(six + 8, RED, RED, 0);
    px = decode(six, 16, hbmp_dxt5);
    EXPECT_EQ(px[2].a, (4 * 100 + 200) / 5);
    EXPECT_EQ(px[3].a, 255);
    six[3] = 0x3E;  // pixel 4 (bits 12..14) takes index 3: (3 a0 + 2 a1) / 5
    px = decode(six, 16, hbmp_dxt5);
    EXPECT_EQ(px[4].a, (3 * 100 + 2 * 200) / 5);
}

TEST(s3tc, levels_smaller_than_a_block_write_only_their_pixels)
{
    // 4 x 4, 2 x 2, 1 x 1: three DXT1 blocks into exactly 21 RGBA pixels
    uint8_t blocks[24];
    colour_block(blocks, RED, RED, 0);
    colour_block(blocks + 8, BLUE, BLUE, 0);
    colour_block(blocks + 16, 0x07E0, 0x07E0, 0);
    std::vector<rgba_t> out(21);
    ASSERT_TRUE(hbmp_decompress_s3tc(out.data(), out.size() * 4, blocks, sizeof blocks, hbmp_rgba,
                                     hbmp_dxt1, 4, 4, 3, 3));
    EXPECT_EQ(out[15], (rgba_t{255, 0, 0, 255}));
    for (int i = 16; i < 20; ++i) EXPECT_EQ(out[i], (rgba_t{0, 0, 255, 255}));
    EXPECT_EQ(out[20], (rgba_t{0, 255, 0, 255}));
}

TEST(s3tc, refused_requests)
{
    message_capture_t log;
    rgba_t const magenta{255, 0, 255, 255};
    std::vector<uint8_t> src(64, 0);

    // 6 x 6 with two levels: 36 + 9 pixels of opaque magenta, nothing decoded
    std::vector<rgba_t> out(45, rgba_t{1, 2, 3, 4});
    EXPECT_FALSE(hbmp_convert(out.data(), out.size() * 4, src.data(), src.size(), hbmp_rgba,
                              hbmp_dxt5, 6, 6, 2, 2));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], "hbmp_decompress_s3tc() can operate only textures that are power of two.");
    for (rgba_t c : out) EXPECT_EQ(c, magenta);

    std::vector<rgba_t> two(16 + 4, rgba_t{1, 2, 3, 4});
    EXPECT_FALSE(hbmp_decompress_s3tc(two.data(), 80, src.data(), 64, hbmp_rgba, hbmp_dxt1, 4, 4, 2, 3));
    EXPECT_EQ(log.errors.back(), "hbmp_decompress_s3tc() can not change the number of mipmaps.");
    for (rgba_t c : two) EXPECT_EQ(c, magenta);

    uint8_t rgb[48] = {};
    EXPECT_FALSE(hbmp_decompress_s3tc(rgb, 48, src.data(), 8, hbmp_rgb, hbmp_dxt1, 4, 4, 1, 1));
    EXPECT_EQ(log.errors.back(), "hbmp_decompress_s3tc() into non-RGBA is not implemented.");

    EXPECT_FALSE(hbmp_convert(src.data(), 8, out.data(), 64, hbmp_dxt1, hbmp_rgba, 4, 4, 1, 1));
    EXPECT_EQ(log.errors.back(), "hbmp_compress_s3tc() is not implemented.");

    // data that end before the last block, or a destination too small: nothing written
    std::vector<rgba_t> dst(16, rgba_t{1, 2, 3, 4});
    size_t const before = log.errors.size();
    EXPECT_FALSE(hbmp_decompress_s3tc(dst.data(), 64, src.data(), 15, hbmp_rgba, hbmp_dxt5, 4, 4, 1, 1));
    EXPECT_FALSE(hbmp_decompress_s3tc(dst.data(), 63, src.data(), 16, hbmp_rgba, hbmp_dxt5, 4, 4, 1, 1));
    EXPECT_EQ(log.errors.size(), before + 2);
    for (rgba_t c : dst) EXPECT_EQ(c, (rgba_t{1, 2, 3, 4}));
}
