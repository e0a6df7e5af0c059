// marked-up text: tags, escapes and state stacks, word wrap, alignment, images, visibility and measuring
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mvshared/ui/zml/zml.h"
#include "mvshared/ui/zml/zml_state.h"
#include "tests/mvshared/ui/ui_text_fixture.h"

using namespace morva;

namespace {

class zml_test_t : public zml_fixture_t {
protected:
    // Lays text out in rect on a screen of width x height and returns the items.
    std::vector<zml_item_t> render(const char* text, ui_rect_t rect = {100, 150, 700, 500}, int width = 1024,
                                   int height = 768)
    {
        zml_set_bounds(width, height, rect, false);
        zml_render(text);
        std::vector<zml_item_t> items;
        names.clear();
        zml_buffer_t* buffer = zml_shared_buffer();
        buffer->set_position(0);
        while (zml_item_t* item = buffer->get()) {
            names.push_back(item->name() ? item->name() : "");
            items.push_back(*item);
            items.back().name_length = 0;  // the copy has no name bytes behind it
        }
        buffer->reset();
        return items;
    }

    std::vector<std::string> names;  // the resource paths the rendered items carry
};

TEST_F(zml_test_t, tag_names_are_case_insensitive_and_unknown_tags_are_text)
{
    std::vector<zml_item_t> items = render("<IMG src=/ui/pic.mat>");
    ASSERT_EQ(items.size(), 1u) << messages.all();
    EXPECT_EQ(items[0].type, -1);
    EXPECT_EQ(names[0], "/ui/pic.mat");
    // The material's 32 x 16 texels give the size.
    EXPECT_EQ(items[0].quad[1] - items[0].quad[0], 32.f);
    EXPECT_EQ(items[0].quad[2] - items[0].quad[3], 16.f);

    EXPECT_EQ(render("<image>", {0, 1024, 768, 0}).size(), 7u);  // "<image>" drawn
    EXPECT_EQ(render("<>x").size(), 3u);                          // an empty tag is text
    // An img without src after an image places nothing.
    EXPECT_EQ(render("<img src=/ui/pic.mat><img width=4>").size(), 1u);
}

TEST_F(zml_test_t, a_type_before_a_face_is_reset_by_the_face)
{
    EXPECT_EQ(render("<font type=2 face=/system/font/default.font>A")[0].type, 0);
    EXPECT_EQ(render("<font face=/system/font/default.font type=0x2>A")[0].type, 2);
}

TEST_F(zml_test_t, escapes_colours_and_verbatim)
{
    std::vector<zml_item_t> items = render("\\rA\\\\B<color value=ff00ff00>C", {0, 1024, 768, 0});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].colour, 0xFF0000FFu);
    EXPECT_EQ(items[1].colour, 0xFF0000FFu);  // the backslash drawn
    EXPECT_EQ(items[2].colour, 0xFF00FF00u);  // "\B" set black, the tag then green
    // In verbatim a tag and an escape followed by '>' are text; only </verbatim> ends it.
    EXPECT_EQ(render("<verbatim>\\r<br></verbatim>A", {0, 1024, 768, 0}).size(), 7u);
}

TEST_F(zml_test_t, seventeen_nested_fonts_save_sixteen)
{
    zml_set_bounds(1024, 768, {0, 1024, 768, 0}, false);
    std::string text;
    for (int i = 1; i <= 17; ++i)
        text += "<font xscale=" + std::to_string(i) + ">";
    text += "</font>";
    zml_render(text.c_str());
    EXPECT_EQ(zml_state().font.xscale, 15.f);
    for (int i = 0; i < 20; ++i)
        zml_render("</font>");  // pops past the bottom restore nothing
    EXPECT_EQ(zml_state().font.xscale, 1.f);
}

TEST_F(zml_test_t, a_long_word_breaks_before_its_last_glyph_and_a_wrapped_space_is_hidden)
{
    // Bounds 100 to 150: five glyphs of 8 with an advance of 10 fit on a line.
    std::vector<zml_item_t> word = render("ABCDEFG");
    ASSERT_EQ(word.size(), 7u);
    EXPECT_EQ(word[4].quad[0], 140.f);
    EXPECT_EQ(word[5].quad[0], 100.f);  // F starts the next line
    EXPECT_EQ(word[5].quad[2], 682.f);  // 700 - 16 span - 2 offset; no line spacing without a font tag
    EXPECT_EQ(word[6].quad[0], 110.f);

    std::vector<zml_item_t> spaced = render("ABCDE FG");
    ASSERT_EQ(spaced.size(), 8u);
    EXPECT_EQ(spaced[5].flags, ZML_SPACE | ZML_HIDDEN);
    EXPECT_EQ(spaced[6].quad[0], 100.f);
    EXPECT_EQ(spaced[6].quad[2], 682.f);
    // A whole word moves when it is not the whole line.
    std::vector<zml_item_t> words = render("AB CDEF");
    EXPECT_EQ(words[3].quad[0], 100.f);
    EXPECT_EQ(words[6].quad[0], 130.f);
}

TEST_F(zml_test_t, images_stretch_across_the_line_or_down_to_the_bottom)
{
    std::vector<zml_item_t> across = render("<img src=/ui/pic.mat xscale=stretch>AB");
    ASSERT_EQ(across.size(), 3u);
    EXPECT_EQ(across[0].quad[0], 100.f);
    EXPECT_EQ(across[0].quad[1], 150.f);
    EXPECT_EQ(across[0].quad[3], 684.f);
    EXPECT_EQ(across[1].quad[0], 100.f);  // the text goes on below it
    EXPECT_EQ(across[1].quad[2], 682.f);

    std::vector<zml_item_t> down = render("<img src=/ui/pic.mat yscale=stretch>A");
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(down[0].quad[3], 500.f);
    EXPECT_EQ(down[1].quad[0], 132.f);  // same line, right of the image
    EXPECT_EQ(down[1].quad[2], 698.f);

    std::vector<zml_item_t> tiled = render("<img src=/ui/pic.mat xscale=repeat width=8>");
    ASSERT_EQ(tiled.size(), 1u);
    EXPECT_EQ(tiled[0].tex[1], 1.f);  // 8 units of 8
    EXPECT_TRUE(render("<img src=/ui/pic.mat left=0.5 xscale=repeat>").empty());
    EXPECT_TRUE(messages.has("[zml] bitmap clipping and image repeat in same axis not allowed !"));
}

TEST_F(zml_test_t, glyphs_more_than_one_unit_past_the_edge_are_hidden)
{
    // Right edge 147.5: E ends 0.5 past it and stays, F ends 10.5 past it.
    std::vector<zml_item_t> items = render("<nowrap>ABCDEF", {100, 147.5f, 700, 500});
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[4].flags & ZML_HIDDEN, 0);
    EXPECT_EQ(items[5].flags & ZML_HIDDEN, ZML_HIDDEN);
}

TEST_F(zml_test_t, measuring_leaves_the_buffer_and_an_empty_text_is_a_point)
{
    zml_set_bounds(1024, 768, {100, 150, 700, 500}, false);
    zml_render("A");
    const int count = zml_shared_buffer()->get_count();
    ui_rect_t rect;
    zml_get_bounds("", &rect);
    EXPECT_EQ(rect.left, 100.f);
    EXPECT_EQ(rect.right, 100.f);
    EXPECT_EQ(rect.top, 700.f);
    EXPECT_EQ(rect.bottom, 700.f);
    zml_get_bounds("AB", &rect);
    EXPECT_EQ(rect.left, 100.f);
    EXPECT_EQ(rect.right, 118.f);
    EXPECT_EQ(rect.top, 698.f);
    EXPECT_EQ(rect.bottom, 686.f);
    EXPECT_EQ(zml_shared_buffer()->get_count(), count);
}

TEST_F(zml_test_t, an_open_tag_stops_the_string_without_its_end_steps)
{
    std::vector<zml_item_t> items = render("<align hstyle=right>AB<CD");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].quad[0], 100.f);  // not aligned: the end of the text never came
    std::vector<zml_item_t> closed = render("<align hstyle=right>AB");
    EXPECT_EQ(closed[0].quad[0], 132.f);
    // A right bound given before hstyle is lost; given after it, it counts from the right.
    EXPECT_EQ(render("<align right=-10 hstyle=right>AB")[0].quad[0], 132.f);
    EXPECT_EQ(render("<align hstyle=right right=-10>AB")[0].quad[0], 122.f);
}

TEST_F(zml_test_t, missing_fonts_and_a_full_buffer_are_reported)
{
    std::filesystem::remove(m_dir + "/system/font/default.font");
    std::vector<zml_item_t> items = render("<font face=gone>A");
    EXPECT_TRUE(messages.has("Failed to load the font 'gone'")) << messages.all();
    EXPECT_TRUE(messages.has("[zml] cannot load font /system/font/default.font. Character 'A' skipped."));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].flags & ZML_HIDDEN, ZML_HIDDEN);

    write_test_font("system/font/default.font");
    const std::string many(5000, 'x');
    items = render(("<nowrap>" + many).c_str(), {0, 1024, 768, 0});
    EXPECT_LT(items.size(), 5000u);
    EXPECT_EQ(messages.count_of("[zml] buffer too small, dropping zml item."), 1u);
    render("<font face=@@x%@@>A");
    EXPECT_TRUE(messages.has("[zml] Incomplete font specification '@@x%@@'.", message_t::MESSAGE));
}

// Golden quads of a wrapped, centred paragraph with an image: x0, x1, y0, y1 per item.
struct golden_t {
    int width, height;
    std::vector<std::vector<float>> quads;
};

TEST_F(zml_test_t, golden_quads_of_a_wrapped_centred_paragraph_with_an_image)
{
    // Line spacing stays 0 without a font tag: the second line starts below the glyphs'
    // span. At 1280 x 1024 x lands on multiples of 0.8 units and y of 0.75.
    const golden_t cases[] = {
        {1024,
         768,
         {{106, 126, 700, 690},
          {126, 134, 698, 686},
          {136, 144, 698, 686},
          {146, 154, 698, 686},
          {106, 114, 682, 670},
          {116, 124, 682, 670},
          {126, 134, 682, 670},
          {136, 144, 682, 670},
          {146, 154, 682, 670}}},
        {1280,
         1024,
         {{105.6f, 125.6f, 700, 690},
          {125.6f, 133.6f, 697.5f, 685.5f},
          {136, 144, 697.5f, 685.5f},
          {146.4f, 154.4f, 697.5f, 685.5f},
          {104.8f, 112.8f, 681.75f, 669.75f},
          {115.2f, 123.2f, 681.75f, 669.75f},
          {125.6f, 133.6f, 681.75f, 669.75f},
          {136, 144, 681.75f, 669.75f},
          {146.4f, 154.4f, 681.75f, 669.75f}}},
    };
    for (const golden_t& golden : cases) {
        std::vector<zml_item_t> items =
            render("<align hstyle=center><img src=/ui/pic.mat width=20 height=10>AB CD EF</align>",
                   {100, 160, 700, 500}, golden.width, golden.height);
        ASSERT_EQ(items.size(), golden.quads.size()) << golden.width;
        for (size_t i = 0; i < items.size(); ++i)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(items[i].quad[k], golden.quads[i][k], 1e-3) << golden.width << " item " << i << " " << k;
    }
}

}  // namespace
