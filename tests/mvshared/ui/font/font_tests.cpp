// fonts: .font files with glyphs, kerning and materials, and drawing through the quad batch
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/ui/font/font.h"
#include "tests/mvshared/ui/ui_text_fixture.h"
#include "tests/test_paths.h"

using namespace morva;

namespace {

using font_test_t = ui_text_fixture_t;

// Looks only at the first packet, so it gives the whole count just for a proto whose geometry sits
// in one packet, and the proto must have at least one.
uint32_t vertex_count(r_proto_t* proto)
{
    r_packet_t* packet = proto->vpacket[0];
    return packet->vertex_layout->count(packet);
}

TEST_F(font_test_t, a_font_without_images_loads_with_texel_rectangles_and_any_keyword_case)
{
    write_file("f/plain.font",
               "# a comment\n"
               "VERT_SPAN : 20\n"
               "Line_Spacing: 3\n"
               "$300\n"
               "$65, 10, 20, 8, 12, 1, -2, 9\n"
               "$66,0x10,0,4,4,0,0,5\n");
    c_item_ptr_t item = obtain_font("/f/plain.font");
    font_t* font = font_of(item.get());
    ASSERT_NE(font, nullptr) << messages.all();
    EXPECT_TRUE(messages.has("[font scan] bad character code : '$300' at line 4")) << messages.all();
    EXPECT_EQ(font->vert_span, 20);
    EXPECT_EQ(font->line_spacing, 3);
    EXPECT_EQ(font->material_count, 0u);
    // A glyph line holds code, left, top, width, height, x offset, y offset and advance. Right and
    // bottom are derived: 10 + 8 = 18 and 20 + 12 = 32. With no image there is no page size to
    // divide by, so the rectangle stays in texels.
    const font_glyph_t& a = font->glyphs['A'];
    EXPECT_EQ(a.left, 10.f);
    EXPECT_EQ(a.right, 18.f);
    EXPECT_EQ(a.top, 20.f);
    EXPECT_EQ(a.bottom, 32.f);
    EXPECT_EQ(a.width, 8);
    EXPECT_EQ(a.height, 12);
    EXPECT_EQ(a.x_offset, 1);
    EXPECT_EQ(a.y_offset, -2);
    EXPECT_EQ(a.advance, 9);
    EXPECT_EQ(font->glyphs['B'].left, 16.f);  // hexadecimal with 0x
    // Drawing without materials draws nothing and says so.
    font->select_material(nullptr, 0);
    EXPECT_TRUE(messages.has("font: no materials defined!"));
}

TEST_F(font_test_t, kerning_pairs_of_one_character_must_follow_each_other)
{
    write_file("f/kern.font",
               "$65,0,0,1,1,0,0,1\n$66,0,0,1,1,0,0,1\n"
               "kern: $65, $66, -2\n"
               "kern: $65, $67, 3\n"
               "kern: $66, $65, 1\n"
               "KERN: $65, $68, 4\n");
    c_item_ptr_t item = obtain_font("/f/kern.font");
    font_t* font = font_of(item.get());
    ASSERT_NE(font, nullptr) << messages.all();
    EXPECT_TRUE(messages.has("[font parse] line 6 : kerning info in mixed order")) << messages.all();
    EXPECT_EQ(font->kern_count, 3u);
    EXPECT_EQ(font->kerning('A', 'B'), -2);
    EXPECT_EQ(font->kerning('A', 'C'), 3);
    EXPECT_EQ(font->kerning('A', 'D'), 0);  // the mixed-order line was ignored
    EXPECT_EQ(font->kerning('B', 'A'), 1);
    // A pair has a direction: 'A' before 'C' gives 3, while 'C' before 'A' was never listed and
    // falls back to 0.
    EXPECT_EQ(font->kerning('C', 'A'), 0);
}

TEST_F(font_test_t, broken_and_missing_files_fail_to_load_with_their_messages)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"vert_span : 3", "[font parse] '/f/bad.font' syntax error - token [end of file] at line 1"},
        {"$65,1,2,3\n", "[font parse] '/f/bad.font' syntax error - token [end of file] at line 2"},
        {"$65,1,2,3,4,5,6,7\nvert_span:1\n", "[font parse] '/f/bad.font' syntax error - token [vert_span] at line 2"},
        {"image : tex.tga\n$65,1,2,3,4,5,6,7\n", "[font scan] unknown token : 'tex.tga' at line 1"},
    };
    for (const auto& c : cases) {
        // Without this a message left by an earlier case could satisfy the check of a later one.
        messages.entries.clear();
        write_file("f/bad.font", c.text);
        c_item_ptr_t item = obtain_font("/f/bad.font");
        EXPECT_EQ(font_of(item.get()), nullptr) << c.text;
        EXPECT_TRUE(messages.has(c.message)) << c.text << messages.all();
        // Each case writes its text to the same path. The handle is dropped and the resources are
        // freed before the next pass, so that the next load parses the new text instead of meeting
        // the item of the last one.
        item.clear();
        free_all();
    }
    c_item_ptr_t missing = obtain_font("/f/none.font");
    EXPECT_EQ(font_of(missing.get()), nullptr);
    EXPECT_TRUE(messages.has("[font parse] can't open /f/none.font"));
}

TEST_F(font_test_t, glyph_rectangles_become_coordinates_of_the_first_material_and_a_17th_image_is_refused)
{
    write_material("f/page.mat", 64, 32);
    std::string text;
    for (int i = 0; i < 17; ++i)
        text += "image : /f/page.mat\n";
    text += "$65, 16, 8, 8, 16, 0, 0, 8\n";
    write_file("f/many.font", text);
    c_item_ptr_t item = obtain_font("/f/many.font");
    font_t* font = font_of(item.get());
    ASSERT_NE(font, nullptr) << messages.all();
    EXPECT_TRUE(messages.has("too many images, the line is refused - token [/f/page.mat] at line 17")) << messages.all();
    EXPECT_EQ(font->material_count, 16u);
    const font_glyph_t& a = font->glyphs['A'];
    // The page is 64 wide and 32 high, so x is divided by 64 and y by 32: 16/64 = 0.25, 24/64 =
    // 0.375, 8/32 = 0.25 and 24/32 = 0.75. The unequal sides would expose a mix-up of the two
    // axes.
    EXPECT_FLOAT_EQ(a.left, 0.25f);
    EXPECT_FLOAT_EQ(a.right, 0.375f);
    EXPECT_FLOAT_EQ(a.top, 0.25f);
    EXPECT_FLOAT_EQ(a.bottom, 0.75f);
    // With 16 materials the last valid index is 15; the first one past it gives null and a
    // message.
    EXPECT_EQ(font->material(16), nullptr);
    EXPECT_TRUE(messages.has("font: material index too high!"));
}

TEST_F(font_test_t, the_batch_flushes_at_650_quads_and_on_a_change_of_material)
{
    write_material("f/page.mat", 64, 64);
    write_material("f/page2.mat", 64, 64);
    write_file("f/batch.font", "image: /f/page.mat\nimage: /f/page2.mat\n$65,0,0,8,8,0,0,8\n");
    c_item_ptr_t item = obtain_font("/f/batch.font");
    font_t* font = font_of(item.get());
    ASSERT_NE(font, nullptr) << messages.all();
    r_queue_t queue;
    const float uv[4] = {0, 0.5f, 0, 0.5f};
    for (int i = 0; i < 650; ++i)
        font->emit(&queue, 0, float(i), float(i + 8), 20, 12, uv, 0xFF0000FFu);
    // The 650th quad itself triggers the flush, so the batch is empty again before another quad
    // arrives. Each quad is two triangles of 6 vertices in all: 650 * 6 = 3900.
    ASSERT_EQ(queue.get_array().count(), 1u);
    EXPECT_EQ(vertex_count(queue.get_array()[0]), 3900u);
    EXPECT_EQ(font->quad_count, 0u);
    font->emit(&queue, 0, 0, 8, 20, 12, uv, 0xFF0000FFu);
    EXPECT_EQ(queue.get_array().count(), 1u);
    EXPECT_EQ(font->quad_count, 1u);  // the 651st waits
    // Another material flushes the waiting quad in the first one.
    font->emit(&queue, 1, 0, 8, 20, 12, uv, 0xFF00FF00u);
    ASSERT_EQ(queue.get_array().count(), 2u);
    EXPECT_EQ(vertex_count(queue.get_array()[1]), 6u);
    EXPECT_EQ(queue.get_array()[1]->material, font->materials[0]);
    // A quad that neither fills the batch nor meets a change of material stays in the font until
    // flush is called, so drawing has to end with this call.
    font->flush(&queue);
    ASSERT_EQ(queue.get_array().count(), 3u);
    EXPECT_EQ(queue.get_array()[2]->material, font->materials[1]);
    // The corners of the last quad: (left, bottom), (left, top), (right, top) ...
    const float* p = font->positions;
    EXPECT_EQ(p[0], 0.f);
    EXPECT_EQ(p[1], 12.f);
    EXPECT_EQ(p[3 * 2], 8.f);
    EXPECT_EQ(p[3 * 2 + 1], 20.f);
    EXPECT_EQ(font->texcoords[1], 0.5f);  // v bottom at the first corner
    // Index 5 is the last of the quad's six vertices, so the colour must have been written to all
    // of them.
    EXPECT_EQ(font->colors[5], 0xFF00FF00u);
    queue.flush();
}

TEST_F(font_test_t, the_shipped_default_font_loads_with_its_page)
{
    for (const char* name : {"default.font", "default.mat", "default.tobj", "default.tga"}) {
        // The files are copied from the generated data into the test's own tree under the same
        // paths, so the references between font, material and page resolve as they do there.
        std::ifstream in(std::string(test_path("MORVA_GEN_DIR")) + "/system/font/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        write_file(std::string("system/font/") + name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    c_item_ptr_t item = obtain_font("/system/font/default.font");
    font_t* font = font_of(item.get());
    ASSERT_NE(font, nullptr) << messages.all();
    EXPECT_EQ(font->material_count, 1u);
    // Codes 33 to 126 are the visible ASCII characters. The space, 32, is left out because the
    // checks below demand a rectangle with an area.
    for (unsigned c = 33; c < 127; ++c) {
        const font_glyph_t& glyph = font->glyphs[c];
        EXPECT_GT(glyph.advance, 0) << c;
        EXPECT_GT(glyph.right, glyph.left) << c;
        EXPECT_GT(glyph.bottom, glyph.top) << c;
        // Texels of the 128 x 128 page: this host has no image loader to size the page.
        EXPECT_LE(glyph.right, 128.f) << c;
        EXPECT_LE(glyph.bottom, 128.f) << c;
    }
}

}  // namespace
