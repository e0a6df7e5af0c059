// image loader tests: DDS, PNG and Targa files made here, loaded through the loaders plug-in
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_api/host_api_exports.h"
#include "morvane/mm_manager.h"
#include "mvcore/image/hbmp.h"
#include "mvshared/resource/resource_unit.h"
#include "tests/gfxcommon/gfx_test_support.h"
#include "tests/loaders/image_fixtures.h"
#include "tests/mvcore/message_capture.h"

using namespace morva;
using namespace image_fixtures;

namespace {

// Loads small DDS, PNG and Targa files through the loaders plug-in and checks the type, sides,
// levels, pixels and messages that result. The fixture registers the plug-in with the host in
// SetUp, write() puts a file into the test folder, and load() obtains it and keeps the item until
// TearDown. A file that cannot be used still gives an image, a single RGBA pixel of this colour,
// so the failure tests look for that pixel and a message instead of a null pointer.
const uint8_t magenta[4] = {0xFF, 0x00, 0xFF, 0xFF};

// The loaders plug-in registered with the real host, its "mm" process running.
struct image_loader_test_t : gfx_host_test_t {
    void SetUp() override
    {
        // The base set-up comes first, because manager() is asked for its loaders right after it.
        gfx_host_test_t::SetUp();
        ASSERT_EQ(manager().loader_count(), 1u);  // the fall-back loader
        ASSERT_NE(dll_register(string("../run/lib/loaders")), nullptr);
        // The fall-back loader and three more from the plug-in: 1 + 3 = 4.
        EXPECT_EQ(manager().loader_count(), 4u);
        // TearDown counts on this process to free the images and withdraw the loaders, so its
        // absence stops the test here.
        ASSERT_NE(process_get("__dl_guard"), nullptr);
    }

    void TearDown() override
    {
        // The test's own references go before the host shuts down, so that the guard finds images
        // nobody holds.
        for (c_item_t* item : held)
            item->release();
        // The guard frees what the images left, withdraws the loaders and lets the
        // library go as every process ends.
        gfx_host_test_t::TearDown();
    }

    // Takes the name without the slash that load() wants: "pal.png" here is "/pal.png" there.
    // Writing a name again replaces the whole file, which the refresh test relies on.
    void write(const char* name, const bytes_t& data)
    {
        FILE* f = fopen((m_folder + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);
    }

    // The image of a named resource, loaded and held until the end of the test.
    const hbmp_t* load(const char* name)
    {
        c_item_t* item = _mm_obtain_resource(7, string(name), nullptr, 0);
        if (!item)
            return nullptr;
        // Only items that were obtained get here, so TearDown can release each entry without a
        // null check.
        held.push_back(item);
        return static_cast<const hbmp_t*>(item->data);
    }

    // Copies count bytes from the start of the image's pixels. The image's own size is not
    // consulted, so count must lie within it.
    static bytes_t pixels(const hbmp_t* image, size_t count)
    {
        const uint8_t* p = static_cast<const uint8_t*>(image->data);
        return bytes_t(p, p + count);
    }

    // The null check and the sides come before the pixel compare, so four bytes are read only from
    // an image that claims one RGBA pixel. A null image gives false.
    static bool is_placeholder(const hbmp_t* image)
    {
        return image && image->width == 1 && image->height == 1 && image->depth == 1 && image->mip_count == 1 &&
               image->type == hbmp_rgba && memcmp(image->data, magenta, 4) == 0;
    }

    // Each entry stands for one reference that TearDown gives back; a test that obtains an item
    // itself must push it here too.
    std::vector<c_item_t*> held;
    message_capture_t messages;
};

// Each case pairs a PNG recipe with the type and bytes expected. The grey case packs four 2-bit
// samples into 0x1B, binary 00 01 10 11; the values 0 to 3 times 85 give 0x00, 0x55, 0xAA and
// 0xFF. The second palette case stores the indices 1, 0, so its colours come out in reverse order.
TEST_F(image_loader_test_t, png_colour_types_give_their_pixel_types_at_eight_bits)
{
    struct case_t {
        const char* name;
        png_recipe_t recipe;
        hbmp_type_t type;
        bytes_t first_pixels;
    } cases[] = {
        // palette with transparency: RGBA, alpha from the tRNS entries (1 left opaque)
        {"/pal_trns.png", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {10, 20, 30, 40, 50, 60}, {128}}, hbmp_rgba,
         {10, 20, 30, 128, 40, 50, 60, 255}},
        {"/pal.png", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {10, 20, 30, 40, 50, 60}, {}}, hbmp_rgb,
         {40, 50, 60, 10, 20, 30}},
        // 16 bits a channel: the high byte of each sample
        {"/rgb16.png", {1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, {}, {}}, hbmp_rgb,
         {0x12, 0x56, 0x9A}},
        // 2-bit grey: scaled to the full 8-bit range
        {"/grey2.png", {4, 1, PNG_COLOR_TYPE_GRAY, 2, {0x1B}, {}, {}}, hbmp_alpha, {0x00, 0x55, 0xAA, 0xFF}},
        {"/ga.png", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {7, 9}, {}, {}}, hbmp_lum_alpha, {7, 9}},
        {"/rgba.png", {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4}, {}, {}}, hbmp_rgba, {1, 2, 3, 4}},
    };
    for (const case_t& c : cases) {
        // Skips the leading slash, as write() joins folder and name with its own.
        write(c.name + 1, make_png(c.recipe));
        const hbmp_t* image = load(c.name);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->type, c.type) << c.name;
        EXPECT_EQ(image->width, c.recipe.width) << c.name;
        EXPECT_EQ(image->mip_count, 1) << c.name;
        EXPECT_EQ(pixels(image, c.first_pixels.size()), c.first_pixels) << c.name;
    }
    // Well-formed files must load silently; one message from any of the cases fails this.
    EXPECT_TRUE(messages.entries.empty()) << messages.all();
}

TEST_F(image_loader_test_t, broken_files_give_the_placeholder_with_their_message)
{
    bytes_t png = make_png({2, 2, PNG_COLOR_TYPE_RGB, 8, bytes_t(12, 7), {}, {}});
    // The closing IEND chunk takes 12 of the 20 bytes and the checksum of the image data 4, so the
    // last 4 bytes of the compressed data are lost as well.
    png.erase(png.end() - 20, png.end());  // the image data end early
    write("short.png", png);
    write("text.png", bytes_t{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    // Three bytes are fewer than the eight of a PNG signature, so the header cannot be read at
    // all. The 11 bytes of text.png are enough to compare, hence its different message.
    write("sig.png", bytes_t{0x89, 'P', 'N'});
    // The pixel data are complete, 100 * 64 * 3 bytes, which leaves the side of 100 as the only
    // fault.
    write("odd.tga", make_tga(100, 64, 0x20, bytes_t(100 * 64 * 3, 1)));
    write("zero.tga", make_tga(0, 4, 0x20, {}));
    // 4 x 4 pixels of 3 bytes need 48 bytes; the file holds 10.
    write("trunc.tga", make_tga(4, 4, 0x20, bytes_t(10, 1)));
    // three DXT5 levels claimed, one held
    write("trunc.dds", make_dds("DXT5", 4, 4, 3, 16));
    write("rgb.dds", make_dds("\0\0\0\0", 4, 4, 1, 64));
    // 60 bytes end inside the 128 that make_dds writes ahead of the pixels.
    write("head.dds", bytes_t(60, 0));
    write("huge.dds", make_dds("DXT1", 70000, 4, 1, 8));
    struct case_t {
        const char* name;
        const char* message;
    } cases[] = {
        {"/short.png", "[png] error reading image file /short.png"},
        {"/text.png", "[png] File '/text.png' is not recognized as a PNG file"},
        {"/sig.png", "[png] Unable to read '/sig.png' header."},
        {"/odd.tga", "[tga] The image '/odd.tga' dimensions 100 x 64 are not power of two."},
        {"/zero.tga", "[tga] The image '/zero.tga' dimensions 0 x 4 must be non-zero."},
        {"/trunc.tga", "[tga] Failed to decode image '/trunc.tga'."},
        {"/trunc.dds", "[dds] The file '/trunc.dds' holds fewer than the 3 levels its header claims."},
        {"/rgb.dds", "[dds] The file '/rgb.dds' is not DXT1, DXT3 or DXT5 compressed."},
        {"/head.dds", "[dds] The file '/head.dds' is shorter than its header."},
        {"/huge.dds", "unusable sides 70000 x 4"},
        {"/missing.png", "[png] Can not load '/missing.png'"},
        {"/missing.dds", "[dds] Can not load '/missing.dds'"},
        {"/missing.tga", "[tga] Can not load '/missing.tga'"},
    };
    for (const case_t& c : cases) {
        // Cleared for each case, so that a message left by an earlier file cannot satisfy the
        // check.
        messages.entries.clear();
        const hbmp_t* image = load(c.name);
        EXPECT_TRUE(is_placeholder(image)) << c.name;
        EXPECT_TRUE(messages.has(c.message)) << c.name << "\n" << messages.all();
    }
}

TEST_F(image_loader_test_t, dds_keeps_its_compressed_levels)
{
    // 8 x 4 pixels are two DXT5 blocks of 16 bytes, 32 in all.
    write("a.dds", make_dds("DXT5", 8, 4, 0, 32));  // level count 0 records one level
    // Sides of 4, 2 and 1 still take one whole block each: 3 * 8 = 24 bytes.
    write("b.dds", make_dds("DXT1", 4, 4, 3, 24));  // 8-byte blocks, three levels
    const hbmp_t* a = load("/a.dds");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->type, hbmp_dxt5);
    EXPECT_EQ(a->width, 8);
    EXPECT_EQ(a->height, 4);
    EXPECT_EQ(a->mip_count, 1);
    // make_dds numbers its data bytes from 0, so 31 at the end shows that the blocks arrived
    // unchanged.
    EXPECT_EQ(pixels(a, 32)[31], 31);
    const hbmp_t* b = load("/b.dds");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->type, hbmp_dxt1);
    EXPECT_EQ(b->mip_count, 3);
}

TEST_F(image_loader_test_t, bottom_up_targa_is_flipped_and_top_down_kept)
{
    // Two rows of two BGR pixels: the file's first row is row "1".
    const bytes_t file_rows = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
    write("up.tga", make_tga(2, 2, 0x00, file_rows));
    write("down.tga", make_tga(2, 2, 0x20, file_rows));
    const hbmp_t* up = load("/up.tga");
    const hbmp_t* down = load("/down.tga");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(up->type, hbmp_bgr);
    EXPECT_EQ(pixels(up, 12), (bytes_t{2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(pixels(down, 12), file_rows);
    // Grey images are flipped as well.
    write("grey.tga", make_tga(2, 2, 0x00, {1, 1, 2, 2}, true));
    const hbmp_t* grey = load("/grey.tga");
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->type, hbmp_alpha);
    EXPECT_EQ(pixels(grey, 4), (bytes_t{2, 2, 1, 1}));
}

TEST_F(image_loader_test_t, a_moved_image_points_at_its_new_pixels)
{
    write("m.tga", make_tga(1, 1, 0x20, {9, 8, 7}));
    c_item_t* item = _mm_obtain_resource(7, string("/m.tga"), nullptr, 0);
    ASSERT_NE(item, nullptr);
    held.push_back(item);
    // data_size spans the header and the pixels, so one copy moves both.
    std::vector<char> moved(item->data_size);
    memcpy(moved.data(), item->data, item->data_size);
    // Until this call the copied header still points at the pixels in the old memory.
    item->unit->post_move(item->data, moved.data());
    const hbmp_t* image = reinterpret_cast<const hbmp_t*>(moved.data());
    EXPECT_EQ(image->data, moved.data() + sizeof(hbmp_t));
    EXPECT_EQ(pixels(image, 3), (bytes_t{9, 8, 7}));
}

TEST_F(image_loader_test_t, targa_refresh_decodes_in_place_only_at_the_same_size)
{
    write("r.tga", make_tga(1, 1, 0x20, {1, 2, 3}));
    c_item_t* item = _mm_obtain_resource(7, string("/r.tga"), nullptr, 0);
    ASSERT_NE(item, nullptr);
    held.push_back(item);
    void* before = item->data;
    write("r.tga", make_tga(1, 1, 0x20, {4, 5, 6}));
    EXPECT_EQ(item->unit->refresh_item(), REFRESH_OK);
    // The same address shows that the new pixels were decoded into the existing memory.
    EXPECT_EQ(item->data, before);
    EXPECT_EQ(pixels(static_cast<const hbmp_t*>(item->data), 3), (bytes_t{4, 5, 6}));
    // 2 x 1 pixels need 6 bytes where the item has 3.
    write("r.tga", make_tga(2, 1, 0x20, bytes_t(6, 1)));
    EXPECT_EQ(item->unit->refresh_item(), REFRESH_CHANGED_TOO_MUCH);
}

TEST_F(image_loader_test_t, the_item_listing_names_unit_types_and_sizes)
{
    write("l.png", make_png({1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4}, {}, {}}));
    write("l.tga", make_tga(2, 2, 0x20, bytes_t(12, 1)));
    write("l.dds", make_dds("DXT1", 4, 4, 1, 8));
    for (const char* name : {"/l.png", "/l.tga", "/l.dds", "/gone.png"})
        ASSERT_NE(load(name), nullptr) << name;
    // Drops the messages of loading, such as the one for the absent file, so that line_of searches
    // the listing alone.
    messages.entries.clear();
    ASSERT_TRUE(manager().dump("i"));
    // Gives the first message that begins with the name, or an empty text, in which the later
    // searches find nothing.
    auto line_of = [&](const char* name) {
        for (const auto& e : messages.entries)
            if (e.text.rfind(name, 0) == 0)
                return e.text;
        return std::string();
    };
    const std::string header = std::to_string(sizeof(hbmp_t));
    struct case_t {
        const char* name;
        const char* type;
        size_t size;
    } cases[] = {{"/l.png", "png", 4}, {"/l.tga", "targa", 12}, {"/l.dds", "dds", 8}, {"/gone.png", "png", 4}};
    for (const case_t& c : cases) {
        const std::string line = line_of(c.name);
        EXPECT_NE(line.find(std::string(" ") + c.type + " "), std::string::npos) << line;
        // The spaces on both sides keep the size from matching inside a longer number.
        EXPECT_NE(line.find(" " + std::to_string(sizeof(hbmp_t) + c.size) + " "), std::string::npos) << line;
    }
}

}  // namespace
