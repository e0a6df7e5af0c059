// video mode record tests: the "WxHxDxR" text read into the record and written back
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mvshared/app/gfx_mode.h"

using namespace morva;

namespace {

// Reads mode texts into gfx_mode_t and compares the fields and the text that format_mode() writes
// back. Each case gives a text, the four numbers expected and the formatted form, so a field the
// text leaves out shows its default of 640, 480, 16 or 60. A separate test covers names that are
// too long, a null device name and a buffer too short for the text.
struct parse_case_t {
    const char* text;
    uint32_t width, height, depth, refresh;
    const char* formatted;
};

class gfx_mode_parse_test_t : public ::testing::TestWithParam<parse_case_t> {};

TEST_P(gfx_mode_parse_test_t, reads_the_fields_the_text_has_and_keeps_the_defaults_of_the_others)
{
    const parse_case_t& c = GetParam();
    gfx_mode_t mode;
    mode.parse("OglDrv", "Default", c.text, true);
    EXPECT_STREQ(mode.driver, "OglDrv");
    EXPECT_STREQ(mode.device, "Default");
    EXPECT_TRUE(mode.full_screen);
    EXPECT_EQ(mode.width, c.width);
    EXPECT_EQ(mode.height, c.height);
    EXPECT_EQ(mode.depth, c.depth);
    EXPECT_EQ(mode.refresh, c.refresh);
    char out[64];
    // All four numbers are written even where the text gave fewer: "1024x768" comes back as
    // "1024x768x16x60".
    mode.format_mode(out, sizeof out);
    EXPECT_STREQ(out, c.formatted);
}

INSTANTIATE_TEST_SUITE_P(texts, gfx_mode_parse_test_t,
                         ::testing::Values(parse_case_t{"", 640, 480, 16, 60, "640x480x16x60"},
                                           parse_case_t{"1024x768", 1024, 768, 16, 60, "1024x768x16x60"},
                                           parse_case_t{"800x600x32", 800, 600, 32, 60, "800x600x32x60"},
                                           parse_case_t{"1280x1024x32x75", 1280, 1024, 32, 75, "1280x1024x32x75"},
                                           // C literals: a leading zero is octal.
                                           parse_case_t{"0100x0200", 64, 128, 16, 60, "64x128x16x60"},
                                           // Runs of the separator make no empty field.
                                           parse_case_t{"800xx600", 800, 600, 16, 60, "800x600x16x60"}));

TEST(gfx_mode_test_t, names_are_cut_at_127_characters_and_the_text_at_the_buffer)
{
    const std::string long_name(200, 'n');
    gfx_mode_t mode;
    mode.parse(long_name.c_str(), nullptr, "800x600", false);
    EXPECT_EQ(std::strlen(mode.driver), 127u);
    EXPECT_STREQ(mode.device, "");
    EXPECT_FALSE(mode.full_screen);

    // Six bytes hold five characters and the terminator, so "800x600x16x60" is cut to "800x6".
    char out[6] = "?????";
    mode.format_mode(out, sizeof out);
    EXPECT_STREQ(out, "800x6");
}

}  // namespace
