// images: PNG files of stored deflate blocks, checked chunk by chunk and through libpng
#include "mvcore/image/png_writer.h"
#include "memory_file.h"
#include "message_capture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

using namespace morva;

namespace {

using bytes = std::vector<uint8_t>;

// Saves images as PNG into a memory file and checks the result in two ways: chunks_of splits the
// bytes so that block sizes and headers can be compared exactly, and decode lets libpng read the
// same bytes back into pixels. The writer spreads one zlib stream over several IDAT chunks: the
// two-byte header, one chunk for each stored block, then the Adler-32. That fixed order is why the
// tests address chunks by index.
struct chunk_t {
    std::string type;
    bytes data;
};

// PNG stores its integers with the highest byte first.
uint32_t be32(uint8_t const* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Splits a written PNG into its chunks after checking the signature.
std::vector<chunk_t> chunks_of(bytes const& png)
{
    static uint8_t const signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<chunk_t> out;
    EXPECT_GE(png.size(), 8u);
    EXPECT_EQ(0, memcmp(png.data(), signature, 8));
    // A chunk has 12 bytes besides its data: length, type and a trailing CRC. The CRC is stepped
    // over here and left to libpng.
    for (size_t pos = 8; pos + 12 <= png.size();) {
        uint32_t const length = be32(&png[pos]);
        chunk_t c{std::string(png.begin() + pos + 4, png.begin() + pos + 8),
                  bytes(png.begin() + pos + 8, png.begin() + pos + 8 + length)};
        out.push_back(c);
        pos += 12 + length;
    }
    return out;
}

bytes save(hbmp_t const& image)
{
    memory_file_t file;
    EXPECT_TRUE(png_simple_save(&file, &image));
    return file.bytes;
}

// Decodes with libpng into the given format; empty when libpng refuses the file.
bytes decode(bytes const& png, uint32_t format, uint32_t* width, uint32_t* height)
{
    png_image img;
    memset(&img, 0, sizeof img);
    // libpng's simplified reader needs a zeroed structure with the version set before the first
    // call.
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, png.data(), png.size())) return {};
    // Set after the header is read and before the size is computed, because PNG_IMAGE_SIZE depends
    // on the format as well as on the dimensions.
    img.format = format;
    bytes out(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.data(), 0, nullptr)) return {};
    *width = img.width;
    *height = img.height;
    return out;
}

uint32_t adler32_of(bytes const& data)
{
    // The sum starts at 1, so an empty stream gives 1, the value expected for the image of height
    // 0.
    uint32_t a = 1, b = 0;
    for (uint8_t x : data) {
        a = (a + x) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

}  // namespace

TEST(png_save, small_rgba_image_layout_and_libpng_decode)
{
    bytes pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
    hbmp_t const image{2, 2, 0, 1, hbmp_rgba, pixels.data()};
    bytes const png = save(image);

    auto const chunks = chunks_of(png);
    ASSERT_EQ(chunks.size(), 5u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    // Width 2 and height 2 as four bytes each, then bit depth 8 and colour type 6, which is RGBA.
    EXPECT_EQ(chunks[0].data, (bytes{0, 0, 0, 2, 0, 0, 0, 2, 8, 6, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[1].data, (bytes{0x78, 0x01}));
    bytes const& block = chunks[2].data;
    ASSERT_EQ(block.size(), 5u + 18u);
    // Stored block header: final flag, length 18 with the low byte first, then its complement
    // 0xFFED. The 18 bytes are two rows of one filter byte plus eight pixel bytes.
    EXPECT_EQ(bytes(block.begin(), block.begin() + 5), (bytes{1, 18, 0, 0xED, 0xFF}));
    bytes stream(block.begin() + 5, block.end());
    // Each row opens with filter type 0, so the pixel bytes follow unchanged.
    EXPECT_EQ(stream[0], 0);
    EXPECT_EQ(stream[9], 0);
    uint32_t const adler = adler32_of(stream);
    EXPECT_EQ(chunks[3].data, (bytes{uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)}));
    EXPECT_EQ(chunks[4].type, "IEND");
    EXPECT_TRUE(chunks[4].data.empty());

    uint32_t w = 0, h = 0;
    EXPECT_EQ(decode(png, PNG_FORMAT_RGBA, &w, &h), pixels);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 2u);
}

TEST(png_save, rgb_and_grey_decode_with_libpng)
{
    bytes rgb(5 * 3 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);
    hbmp_t const image{5, 3, 0, 1, hbmp_rgb, rgb.data()};
    uint32_t w = 0, h = 0;
    EXPECT_EQ(decode(save(image), PNG_FORMAT_RGB, &w, &h), rgb);
    EXPECT_EQ(w, 5u);

    // a one-pixel-wide grey image holds almost twice the row limit in one block
    bytes grey(20000);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 13);
    hbmp_t const tall{1, 20000, 0, 1, hbmp_alpha, grey.data()};
    bytes const png = save(tall);
    auto const chunks = chunks_of(png);
    EXPECT_EQ(chunks[0].data[9], 0);  // greyscale
    // The row count comes from pixel bytes alone: 16379 / 1 rows, each stored as two bytes with
    // its filter byte. The other 3621 rows go into a second block.
    EXPECT_EQ(chunks[2].data.size(), 5u + 2u * 16379u);
    EXPECT_EQ(decode(png, PNG_FORMAT_GRAY, &w, &h), grey);
}

TEST(png_save, wide_rgb_image_groups_eight_rows_per_block)
{
    bytes rgb(640 * 480 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i ^ (i >> 9));
    hbmp_t const image{640, 480, 0, 1, hbmp_rgb, rgb.data()};
    bytes const png = save(image);
    auto const chunks = chunks_of(png);
    // A row has 1920 pixel bytes, so 16379 / 1920 gives 8 rows a block and 480 rows make 60
    // blocks.
    ASSERT_EQ(chunks.size(), 1u + 1u + 60u + 1u + 1u);
    for (size_t i = 2; i < 62; ++i) {
        bytes const& d = chunks[i].data;
        // 8 rows of 1921 bytes are 15368, plus the 5-byte block header.
        ASSERT_EQ(d.size(), 15373u);
        // Only the last block, chunk 61, may carry the final flag, or a decoder would stop early.
        EXPECT_EQ(d[0], i == 61 ? 1 : 0) << "block " << i - 2;
        EXPECT_EQ(d[1] | d[2] << 8, 15368);
        EXPECT_EQ(d[3] | d[4] << 8, 15368 ^ 0xFFFF);
    }
    uint32_t w = 0, h = 0;
    EXPECT_EQ(decode(png, PNG_FORMAT_RGB, &w, &h), rgb);
}

TEST(png_save, edge_images)
{
    // height 0: no stored block between the zlib header and an Adler-32 of 1
    uint8_t px[4] = {};
    auto const empty = chunks_of(save(hbmp_t{4, 0, 0, 1, hbmp_rgba, px}));
    ASSERT_EQ(empty.size(), 4u);
    EXPECT_EQ(empty[1].data, (bytes{0x78, 0x01}));
    EXPECT_EQ(empty[2].data, (bytes{0, 0, 0, 1}));
    EXPECT_EQ(empty[3].type, "IEND");

    // type 4 is refused after the signature
    memory_file_t bgra;
    hbmp_t const wrong{1, 1, 0, 1, hbmp_bgra, px};
    EXPECT_FALSE(png_simple_save(&bgra, &wrong));
    EXPECT_EQ(bgra.bytes.size(), 8u);

    // a row too long for one block, or a width of 0, is refused with a message, nothing written
    message_capture_t log;
    // Both wide rows need 16380 pixel bytes, one more than the 16379 a block allows: 4095 * 4 and
    // 5460 * 3.
    for (hbmp_t const& image : {hbmp_t{4095, 1, 0, 1, hbmp_rgba, px}, hbmp_t{5460, 1, 0, 1, hbmp_rgb, px},
                                hbmp_t{0, 3, 0, 1, hbmp_alpha, px}}) {
        memory_file_t file;
        EXPECT_FALSE(png_simple_save(&file, &image));
        EXPECT_TRUE(file.bytes.empty());
    }
    EXPECT_EQ(log.errors.size(), 3u);

    // a failing write gives false
    bytes rgb(3 * 3 * 3, 9);
    // The limits stop the writer at different stages: 0 at the signature, 20 inside IHDR, 50 and
    // 80 inside the chunk of the stored block, which spans bytes 47 to 93.
    for (size_t limit : {size_t(0), size_t(20), size_t(50), size_t(80)}) {
        memory_file_t file;
        file.fail_after = limit;
        hbmp_t const image{3, 3, 0, 1, hbmp_rgb, rgb.data()};
        EXPECT_FALSE(png_simple_save(&file, &image)) << limit;
    }
}
