// images: TGA header fields and decoding of plain, colour-mapped and run-length pixels
#include "mvcore/image/tga.h"
#include "message_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace morva;

namespace {

using bytes = std::vector<uint8_t>;

struct tga_fields_t {
    uint8_t image_type, depth, map_type = 0, entry_bits = 0;
    uint16_t map_length = 0, width = 3, height = 2;
    uint8_t id_length = 0;
};

bytes make_tga(tga_fields_t const& s, bytes const& body)
{
    bytes t(18 + s.id_length, 0);
    t[0] = s.id_length;
    t[1] = s.map_type;
    t[2] = s.image_type;
    t[5] = uint8_t(s.map_length);
    t[6] = uint8_t(s.map_length >> 8);
    t[7] = s.entry_bits;
    t[12] = uint8_t(s.width);
    t[13] = uint8_t(s.width >> 8);
    t[14] = uint8_t(s.height);
    t[15] = uint8_t(s.height >> 8);
    t[16] = s.depth;
    t.insert(t.end(), body.begin(), body.end());
    return t;
}

bytes decode(bytes const& tga, size_t out_size)
{
    bytes out(out_size, 0xCC);
    EXPECT_TRUE(tga_decompress(out.data(), out.size(), tga.data(), tga.size()));
    return out;
}

}  // namespace

TEST(tga_read, header_fields)
{
    struct {
        uint8_t depth, entry_bits;
        hbmp_type_t type;
    } const cases[] = {
        {8, 0, hbmp_alpha}, {8, 24, hbmp_bgr}, {24, 0, hbmp_bgr}, {8, 32, hbmp_bgra},
        {32, 0, hbmp_bgra}, {16, 0, hbmp_none}, {8, 16, hbmp_none},
    };
    for (auto const& c : cases) {
        bytes t = make_tga({2, c.depth, 0, c.entry_bits}, {});
        EXPECT_EQ(tga_type(t.data(), t.size()), c.type) << int(c.depth) << "/" << int(c.entry_bits);
    }
    bytes t = make_tga({.image_type = 2, .depth = 24, .width = 640, .height = 480}, {});
    EXPECT_EQ(tga_x_size(t.data(), t.size()), 640u);
    EXPECT_EQ(tga_y_size(t.data(), t.size()), 480u);
    // a header cut short reads as nothing
    EXPECT_EQ(tga_type(t.data(), 17), hbmp_none);
    EXPECT_EQ(tga_x_size(t.data(), 17), 0u);
}

TEST(tga_read, true_colour_runs_across_rows_equal_the_plain_twin)
{
    // 3 x 2 BGR: A A B / B B C; the run of B crosses the row end
    bytes const A = {1, 2, 3}, B = {4, 5, 6}, C = {7, 8, 9};
    bytes plain;
    for (auto const* p : {&A, &A, &B, &B, &B, &C}) plain.insert(plain.end(), p->begin(), p->end());
    bytes rle = {0x81, 1, 2, 3, 0x82, 4, 5, 6, 0x00, 7, 8, 9};
    bytes const expected = decode(make_tga({2, 24}, plain), 18);
    EXPECT_EQ(expected, plain);
    EXPECT_EQ(decode(make_tga({10, 24}, rle), 18), expected);

    // 32-bit pixels, a raw packet across the rows, an ID field before the pixels
    bytes rle32 = {0x03, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 0x81, 5, 5, 5, 5};
    tga_fields_t s{10, 32};
    s.id_length = 5;
    bytes out = decode(make_tga(s, rle32), 24);
    EXPECT_EQ(out[12], 4);
    EXPECT_EQ(out[20], 5);
}

TEST(tga_read, colour_mapped_plain_and_runs)
{
    // map of three 24-bit entries, indices 2 2 0 / 1 1 1
    bytes const map = {10, 11, 12, 20, 21, 22, 30, 31, 32};
    bytes plain_body = map, rle_body = map;
    for (uint8_t i : {2, 2, 0, 1, 1, 1}) plain_body.push_back(i);
    for (uint8_t b : {0x81, 2, 0x00, 0, 0x82, 1}) rle_body.push_back(b);
    tga_fields_t s{1, 8, 1, 24, 3};
    bytes const plain = decode(make_tga(s, plain_body), 18);
    EXPECT_EQ(plain, (bytes{30, 31, 32, 30, 31, 32, 10, 11, 12, 20, 21, 22, 20, 21, 22, 20, 21, 22}));
    s.image_type = 9;
    EXPECT_EQ(decode(make_tga(s, rle_body), 18), plain);
}

TEST(tga_read, damaged_data_fail_without_writing_past_the_image)
{
    message_capture_t log;
    bytes out(18, 0xCC);
    // pixels cut short, a run header without its pixel, a map index past the map
    bytes const plain_short = make_tga({2, 24}, bytes(17, 1));
    bytes const run_short = make_tga({10, 24}, {0x85});
    bytes const bad_index = make_tga({1, 8, 1, 24, 2}, {1, 1, 1, 2, 2, 2, 0, 1, 2, 0, 0, 0});
    bytes const bad_type = make_tga({11, 8}, bytes(6, 0));
    bytes const cut_map = make_tga({1, 8, 1, 24, 200}, bytes(30, 0));
    for (bytes const* t : {&plain_short, &run_short, &bad_index, &bad_type, &cut_map})
        EXPECT_FALSE(tga_decompress(out.data(), out.size(), t->data(), t->size()));
    EXPECT_EQ(log.errors.size(), 5u);
    EXPECT_NE(log.errors[2].find("byte 26"), std::string::npos) << log.errors[2];
    EXPECT_FALSE(tga_decompress(out.data(), out.size(), run_short.data(), 10));

    // a destination one byte short of the image writes nothing
    out.assign(18, 0xCC);
    bytes const ok = make_tga({2, 24}, bytes(18, 1));
    EXPECT_FALSE(tga_decompress(out.data(), 17, ok.data(), ok.size()));
    EXPECT_EQ(out, bytes(18, 0xCC));

    // a last run reaching past the image is cut at its end (the buffer is exact)
    bytes const long_run = make_tga({10, 24}, {0x84, 9, 9, 9, 0xFF, 7, 7, 7});
    EXPECT_EQ(decode(long_run, 18), (bytes{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 7, 7, 7}));
}
