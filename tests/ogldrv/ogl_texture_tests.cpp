// OpenGL texture tests on the recording table: mip-level ranges, formats, conversion without S3TC, address and filter codes, uploads, updates, statistics and freeing
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_texture_formats.h"
#include "drivers/ogldrv/ogl_units.h"
#include "tests/ogldrv/ogl_table_fixture.h"
#include "tests/ogldrv/ogl_shader_items.h"
#include "tests/ogldrv/ogl_test_textures.h"

using namespace morva;

namespace {

// These tests drive a context through texture loading, binding, updating and freeing, then compare
// the OpenGL calls it made with the expected ones, argument by argument. The fixture replaces
// glGenTextures and glTexImage2D with functions that also hand out a fixed name and keep the first
// bytes of each image; the other entry points only record. Overrides must be set before the table
// is filled, because filling copies the function pointers. A test clears the call list between
// steps, so that each check sees only the calls of its own step. The tests of the format helpers
// need no context.
constexpr GLuint NAME = 7;

void GLAPIENTRY gen_textures(GLsizei count, GLuint* names)
{
    ogl_twin_calls.push_back({"glGenTextures", {{uint64_t(count), 0.0}}});
    for (GLsizei i = 0; i < count; ++i)
        names[i] = NAME;
}

// The first four bytes each glTexImage2D call was given.
std::vector<std::vector<uint8_t>> first_texels;

// Records eight of the nine arguments and leaves out the data pointer, whose value changes from
// run to run, so that a whole call can be compared with one list of numbers.
void GLAPIENTRY tex_image_2d(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height, GLint border,
                             GLenum format, GLenum type, const void* data)
{
    ogl_twin_calls.push_back({"glTexImage2D",
                              {{target, 0}, {uint64_t(level), 0}, {uint64_t(internal), 0}, {uint64_t(width), 0},
                               {uint64_t(height), 0}, {uint64_t(border), 0}, {format, 0}, {type, 0}}});
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // A null pointer still adds an empty entry, which keeps first_texels in step with the recorded
    // glTexImage2D calls.
    first_texels.push_back(bytes ? std::vector<uint8_t>(bytes, bytes + 4) : std::vector<uint8_t>{});
}

struct ogl_texture_test_t : ogl_table::test_t {
    void SetUp() override
    {
        ogl_table::test_t::SetUp();
        ogl_host_textures_reset();
        first_texels.clear();
        // Both overrides come before the table is filled. The fill looks each name up once, so an
        // override set later would not reach device.gl.
        ogl_twin_override("glGenTextures", reinterpret_cast<void*>(&gen_textures));
        ogl_twin_override("glTexImage2D", reinterpret_cast<void*>(&tex_image_2d));
        // Every entry point, extension ones included, straight from the recording table.
        ogl_twin_fill(device.gl);
        // These are starting values. Tests change limits and capabilities after the context is
        // open and expect the next load to follow the new ones.
        device.max_texture_size[0] = device.max_texture_size[1] = 2048;
        device.texture_units = 4;
        device.caps.edge_clamp.set(true);
        device.caps.arb_border_clamp.set(true);
        device.caps.cube_map.set(true);
        device.caps.rectangle.set(true);
        open_context();
    }
    // Each call of one entry point as its integer arguments.
    static std::vector<std::vector<uint64_t>> args_of(const char* name)
    {
        // Only the integer word of each argument is kept. A floating-point argument shows as 0
        // here, so a test of one has to read the real field of the recorded call.
        std::vector<std::vector<uint64_t>> out;
        for (const ogl_twin_call_t& call : ogl_twin_calls_of(name)) {
            std::vector<uint64_t> words;
            for (const ogl_twin_arg_t& arg : call.args)
                words.push_back(arg.word);
            out.push_back(words);
        }
        return out;
    }
    static std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const ogl_twin_call_t& call : ogl_twin_calls)
            out.push_back(call.name);
        return out;
    }
    // The glTexParameteri calls as (parameter, value) pairs on a target.
    static std::vector<std::pair<uint64_t, uint64_t>> parameters(GLenum target)
    {
        // Calls made through glTexParameterf and glTexParameterfv, such as the anisotropy and the
        // border colour, have other names and do not appear in these pairs.
        std::vector<std::pair<uint64_t, uint64_t>> out;
        for (const std::vector<uint64_t>& a : args_of("glTexParameteri"))
            if (a[0] == target)
                out.push_back({a[1], a[2]});
        return out;
    }
};

using words_t = std::vector<uint64_t>;

// The skip counts levels dropped from the top of the image, first those too large for the device
// and then those the detail setting gives up; the count is what remains down to 1x1. For 256x256
// with detail 2, levels 256 and 128 go, and 64 down to 1 makes 7.
TEST(ogl_texture_formats, mip_level_ranges_skip_what_cannot_fit_and_what_detail_drops)
{
    struct row_t {
        uint32_t width, height, max_size;
        int32_t detail;
        bool no_mips;
        uint32_t skip, count;
    } rows[] = {
        {2048, 2048, 1024, 0, false, 1, 11},  // 1024 down to 1
        {2048, 512, 1024, 0, false, 1, 11},
        {2048, 2048, 1024, 0, true, 1, 1},
        {256, 256, 2048, 2, false, 2, 7},
        {256, 256, 2048, 20, false, 8, 1},  // detail never passes the last level
        {256, 256, 2048, 2, true, 0, 1},    // without mip-maps detail drops nothing
        {300, 10, 2048, 0, false, 0, 10},   // a side that is no power of two counts as the next
        {1, 1, 2048, 0, false, 0, 1},
        {0, 0, 2048, 0, false, 0, 1},
    };
    for (const row_t& r : rows) {
        // Row 300x10 shows the rounding: 300 counts as 512, and 512 down to 1 is 10 levels. The
        // 0x0 row still gives one level, so a caller does not get an empty range.
        ogl_mip_range_t range = ogl_mip_range(r.width, r.height, r.max_size, r.detail, r.no_mips);
        EXPECT_EQ(range.skip, r.skip) << r.width << "x" << r.height << " on " << r.max_size;
        EXPECT_EQ(range.count, r.count) << r.width << "x" << r.height << " on " << r.max_size;
    }
}

TEST(ogl_texture_formats, memory_sizes_follow_the_internal_format_and_the_mip_chain)
{
    // 64 * 64 texels at 4 bytes each make 16384, the same figure the loading test expects in the
    // context's statistics.
    EXPECT_EQ(ogl_texture_bytes(GL_RGBA8, ogl_texture_texels(64, 64, 1, false, false)), 16384u);
    EXPECT_EQ(ogl_texture_bytes(GL_RGBA4, ogl_texture_texels(4, 4, 1, true, false)), (16u + 4u + 1u) * 2u);
    EXPECT_EQ(ogl_texture_bytes(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, ogl_texture_texels(8, 8, 1, false, true)), 48u);
    EXPECT_EQ(ogl_texture_bytes(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 64), 16u);
    // Halving stops at 1 for the shorter side while the longer one goes on: 2x8, 1x4, 1x2 and 1x1
    // give 16 + 4 + 2 + 1 = 23 texels, at 2 bytes each 46.
    EXPECT_EQ(ogl_texture_bytes(GL_LUMINANCE8_ALPHA8, ogl_texture_texels(2, 8, 1, true, false)), (16u + 4u + 2u + 1u) * 2u);
    message_capture_t capture;
    // An unknown format is reported and counted as one byte per texel, so 10 texels give 10 bytes.
    EXPECT_EQ(ogl_texture_bytes(GL_HILO16_NV, 10), 10u);
    EXPECT_TRUE(capture.has("[ogldrv] Compute tobj size: unknown format."));
}

// The first flag chooses full or 16-bit storage. The second turns the 16-bit RGBA4 into RGB5_A1,
// trading alpha depth for colour depth. Compressed and HILO formats keep their own internal format
// even with the first flag off.
TEST(ogl_texture_formats, internal_formats_by_depth)
{
    EXPECT_EQ(ogl_internal_format(hbmp_bgr, true, false), GLenum(GL_RGB8));
    EXPECT_EQ(ogl_internal_format(hbmp_rgb, false, false), GLenum(GL_RGB5_A1));
    EXPECT_EQ(ogl_internal_format(hbmp_rgba, false, false), GLenum(GL_RGBA4));
    EXPECT_EQ(ogl_internal_format(hbmp_bgra, false, true), GLenum(GL_RGB5_A1));
    EXPECT_EQ(ogl_internal_format(hbmp_hilo8_signed, false, false), GLenum(GL_SIGNED_HILO8_NV));
    EXPECT_EQ(ogl_internal_format(hbmp_dxt3, false, false), GLenum(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT));
    message_capture_t capture;
    // Palette images have no internal format here; 0 is the failure value and comes with a
    // message.
    EXPECT_EQ(ogl_internal_format(hbmp_pal_rgb, true, false), 0u);
    EXPECT_TRUE(capture.has("[ogldrv] Unsupported image type."));
}

TEST_F(ogl_texture_test_t, a_2048_image_on_a_1024_device_sends_levels_1024_down_to_1)
{
    // Only the first limit is lowered and the second stays at 2048. Both sides still come down to
    // 1024, because a skipped level halves the two together.
    device.max_texture_size[0] = 1024;
    ogl_test_texture_t texture(TOBJ_MAP_2D);
    texture.texobj.header.mipmaps = 1;
    texture.set_map(0, 2048, 2048, hbmp_alpha);
    context->texture_object(0, &texture.item);
    std::vector<words_t> levels = args_of("glTexImage2D");
    ASSERT_EQ(levels.size(), 11u) << capture.all();
    for (uint32_t level = 0; level < 11; ++level) {
        // Levels are numbered from the first one sent, not from the image's own top level. The
        // 1024 side goes up as level 0 and level 10 is 1024 >> 10 = 1; the 2048 level is not sent.
        const uint64_t side = 1024u >> level;
        EXPECT_EQ(levels[level], (words_t{GL_TEXTURE_2D, level, GL_ALPHA8, side, side, 0, GL_ALPHA, GL_UNSIGNED_BYTE}));
    }
    EXPECT_TRUE(texture.item.has(CI_HW_VALID));
    EXPECT_TRUE(texture.item.has(OGL_TEXTURE_PRESENT));
    // For a texture item hw_size carries the OpenGL name and not a number of bytes; it is 0 again
    // after the free.
    EXPECT_EQ(texture.item.hw_size, NAME);
}

TEST_F(ogl_texture_test_t, loading_sets_sampling_binds_once_and_counts_the_memory)
{
    device.caps.anisotropic.set(true);
    device.caps.max_anisotropy[0] = 8.0f;
    // The factor runs from 1 up to the device's maximum: 1 + 0.5 * (8 - 1) = 4.5. That value is
    // exact in a float, so the check below can compare it without a tolerance.
    ogl_host_anisotropy = 0.5f;
    ogl_test_texture_t texture(TOBJ_MAP_2D);
    texture.texobj.header.wrap[0] = 0;
    texture.texobj.header.wrap[1] = 4;
    texture.texobj.header.min_filter = 0;
    // The value 2 turns mip-maps off, which is why the minifying filter below is plain GL_NEAREST
    // and a single level goes up. The value 1, used in other tests, turns them on.
    texture.texobj.header.mipmaps = 2;
    // The border flag is what accounts for the one glTexParameterfv call in the expected order.
    texture.texobj.header.use_border = 1;
    texture.set_map(0, 64, 64, hbmp_rgba);
    context->begin_scene(1);
    context->texture_object(1, &texture.item);
    // The order matters to OpenGL: a bind acts on the active unit, and the parameters and the
    // image go to whatever texture is bound, so unit, name and bind must come first.
    EXPECT_EQ(names(), (std::vector<std::string>{"glActiveTextureARB", "glGenTextures", "glBindTexture",
                                                 "glTexParameterf", "glTexParameteri", "glTexParameteri",
                                                 "glTexParameterfv", "glTexParameteri", "glTexParameteri",
                                                 "glTexImage2D", "glEnable"}))
        << capture.all();
    EXPECT_EQ(args_of("glBindTexture"), (std::vector<words_t>{{GL_TEXTURE_2D, NAME}}));
    ASSERT_EQ(ogl_twin_calls_of("glTexParameterf").size(), 1u);
    EXPECT_EQ(ogl_twin_calls_of("glTexParameterf")[0].args[2].real, 4.5);  // halfway from 1 to 8
    EXPECT_EQ(parameters(GL_TEXTURE_2D),
              (std::vector<std::pair<uint64_t, uint64_t>>{{GL_TEXTURE_WRAP_S, GL_REPEAT},
                                                          {GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT},
                                                          {GL_TEXTURE_MIN_FILTER, GL_NEAREST},
                                                          {GL_TEXTURE_MAG_FILTER, GL_LINEAR}}));
    EXPECT_EQ(args_of("glEnable"), (std::vector<words_t>{{GL_TEXTURE_2D}}));
    // Entry 5 is the memory now held and falls back to 0 at the free, while entry 6 gathers what
    // was freed. Entries 7 and 9 grow when the texture is bound. One 64x64 image at 4 bytes a
    // texel gives 16384 in each of the three.
    EXPECT_EQ(context->stats[5], 16384u);
    EXPECT_EQ(context->stats[7], 16384u);
    EXPECT_EQ(context->stats[9], 16384u);
    // A loaded texture keeps one hold on the render process, and its free gives that hold back.
    // The two must balance, so many tests free their textures before the items go out of scope.
    EXPECT_EQ(ogl_host_render_process.hold_count, 1);

    // Bound again in the same frame: nothing is sent, nothing counted.
    ogl_twin_calls.clear();
    context->texture_object(1, &texture.item);
    EXPECT_EQ(names(), std::vector<std::string>{});
    // A batch that binds nothing on the unit leaves it empty at its commit.
    context->commit_state();
    // The first commit ends the batch that used the texture, so the unit stays as it is. Clearing
    // the calls here leaves only the second commit to look at, the one with no binding before it.
    ogl_twin_calls.clear();
    context->commit_state();
    EXPECT_EQ(args_of("glBindTexture"), (std::vector<words_t>{{GL_TEXTURE_2D, 0}}));
    EXPECT_EQ(args_of("glDisable"), (std::vector<words_t>{{GL_TEXTURE_2D}}));
    // Bound anew in a later frame: bound and unique bytes both grow.
    ++device.frame_counter;
    context->texture_object(1, &texture.item);
    EXPECT_EQ(context->stats[7], 32768u);
    EXPECT_EQ(context->stats[9], 32768u);

    ogl_twin_calls.clear();
    context->texture_free(&texture.item);
    EXPECT_EQ(names(), std::vector<std::string>{"glDeleteTextures"});
    EXPECT_FALSE(texture.item.has(CI_HW_VALID));
    EXPECT_FALSE(texture.item.has(OGL_TEXTURE_PRESENT));
    EXPECT_EQ(texture.item.hw_size, 0u);
    EXPECT_EQ(context->stats[5], 0u);
    EXPECT_EQ(context->stats[6], 16384u);
    EXPECT_EQ(ogl_host_render_process.hold_count, 0);
    // Freeing an item that is no longer loaded must leave the hold count at 0 and not take it
    // below.
    context->texture_free(&texture.item);
    EXPECT_EQ(ogl_host_render_process.hold_count, 0) << "a second free releases nothing";
}

// Codes 2 and 3 need a capability and become GL_CLAMP when it is off; the other rows keep both
// capabilities on. A new texture is loaded for each row, since the parameters are sent during
// loading.
TEST_F(ogl_texture_test_t, address_codes_fall_back_to_clamp_without_edge_or_border_clamping)
{
    struct row_t {
        uint8_t code;
        bool edge, border;
        GLenum mode;
    } rows[] = {
        {1, true, true, GL_CLAMP},
        {2, true, true, GL_CLAMP_TO_EDGE},
        {2, false, true, GL_CLAMP},
        {3, true, true, GL_CLAMP_TO_BORDER},
        {3, true, false, GL_CLAMP},
        {5, true, true, GL_MIRROR_CLAMP_ATI},
        {6, true, true, GL_MIRROR_CLAMP_TO_EDGE_ATI},
    };
    for (const row_t& r : rows) {
        device.caps.edge_clamp.set(r.edge);
        device.caps.arb_border_clamp.set(r.border);
        ogl_test_texture_t texture(TOBJ_MAP_CUBE);
        texture.texobj.header.wrap[0] = texture.texobj.header.wrap[1] = texture.texobj.header.wrap[2] = r.code;
        // The cube gets a size but no face images. That is enough for the load to succeed, and
        // only its parameters matter here.
        texture.texobj.width = texture.texobj.height = 4;
        ogl_twin_calls.clear();
        EXPECT_TRUE(context->texture_load(&texture.item));
        std::vector<std::pair<uint64_t, uint64_t>> sent = parameters(GL_TEXTURE_CUBE_MAP_ARB);
        // A cube has three wrap directions, S, T and R, followed by the two filters. That puts S
        // at index 0 and R at index 2.
        ASSERT_EQ(sent.size(), 5u);
        EXPECT_EQ(sent[0], (std::pair<uint64_t, uint64_t>{GL_TEXTURE_WRAP_S, r.mode})) << int(r.code);
        EXPECT_EQ(sent[2], (std::pair<uint64_t, uint64_t>{GL_TEXTURE_WRAP_R, r.mode})) << int(r.code);
        context->texture_free(&texture.item);
    }
    ogl_test_texture_t texture(TOBJ_MAP_1D);
    // Code 9 is outside the known ones. The load reports it and sends no wrap mode, but goes on to
    // set the filters.
    texture.texobj.header.wrap[0] = 9;
    texture.set_map(0, 4, 1, hbmp_rgb);
    ogl_twin_calls.clear();
    context->texture_load(&texture.item);
    EXPECT_TRUE(capture.has("[ogldrv] wrong texture address !!!"));
    EXPECT_EQ(parameters(GL_TEXTURE_1D).size(), 2u) << "only the two filters";
    context->texture_free(&texture.item);
}

TEST_F(ogl_texture_test_t, dxt5_without_s3tc_goes_up_decoded_as_rgba)
{
    // One block: both alphas 255, colour 0 pure red, every index 0.
    std::vector<uint8_t> block = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0, 0, 0, 0, 0, 0};
    // The same block goes through both paths: decoded on our side when the device lacks S3TC,
    // passed on as it is when the device has it.
    for (bool s3tc : {false, true}) {
        device.caps.s3tc.set(s3tc);
        ogl_test_texture_t texture(TOBJ_MAP_2D);
        texture.set_map(0, 4, 4, hbmp_dxt5, 1, block);
        first_texels.clear();
        ogl_twin_calls.clear();
        context->texture_object(0, &texture.item);
        if (s3tc) {
            EXPECT_EQ(args_of("glTexImage2D").size(), 0u);
            std::vector<words_t> sent = args_of("glCompressedTexImage2DARB");
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0][2], uint64_t(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT));
            // Index 6 is the image size in bytes. A 4x4 DXT5 image is exactly one block of 16
            // bytes.
            EXPECT_EQ(sent[0][6], 16u) << "one block of bytes";
        } else {
            EXPECT_EQ(args_of("glCompressedTexImage2DARB").size(), 0u);
            EXPECT_EQ(args_of("glTexImage2D"),
                      (std::vector<words_t>{{GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE}}));
            ASSERT_EQ(first_texels.size(), 1u);
            // Full red has five bits in the block, 31. A decoder may widen it by shifting, 31 << 3
            // = 248, or by repeating bits, which gives 255; the check accepts both.
            EXPECT_GE(first_texels[0][0], 248);
            EXPECT_EQ(first_texels[0][1], 0);
            EXPECT_EQ(first_texels[0][2], 0);
            EXPECT_EQ(first_texels[0][3], 255);
        }
        EXPECT_TRUE(texture.item.has(OGL_TEXTURE_PRESENT)) << capture.all();
        context->texture_free(&texture.item);
    }
    // At 16 bits the decoded image takes the 16-bit RGBA format.
    device.caps.s3tc.set(false);
    ogl_test_texture_t texture(TOBJ_MAP_2D);
    // A precision of 1 asks for 16-bit storage. The source image is the same as above, so the
    // change from GL_RGBA8 to GL_RGBA4 comes from this field alone.
    texture.texobj.header.precision = 1;
    texture.set_map(0, 4, 4, hbmp_dxt5, 1, block);
    ogl_twin_calls.clear();
    context->texture_object(0, &texture.item);
    ASSERT_EQ(args_of("glTexImage2D").size(), 1u);
    EXPECT_EQ(args_of("glTexImage2D")[0][2], uint64_t(GL_RGBA4));
    context->texture_free(&texture.item);
}

TEST_F(ogl_texture_test_t, a_luminance_alpha_rectangle_is_refused)
{
    ogl_test_texture_t texture(TOBJ_MAP_RECT);
    texture.set_map(0, 8, 4, hbmp_lum_alpha);
    context->texture_object(0, &texture.item);
    EXPECT_TRUE(capture.has("[ogldrv] Unsupported internal format for rectangle texture"));
    EXPECT_EQ(args_of("glTexImage2D").size(), 0u);
    // The refused texture must not count as present, or a later bind would take it for one with an
    // image.
    EXPECT_FALSE(texture.item.has(OGL_TEXTURE_PRESENT));
    context->texture_free(&texture.item);

    // A colour image of the same size on the same target goes up, which shows that the format and
    // not the rectangle target caused the refusal.
    ogl_test_texture_t colour(TOBJ_MAP_RECT);
    colour.set_map(0, 8, 4, hbmp_bgr);
    ogl_twin_calls.clear();
    context->texture_object(0, &colour.item);
    EXPECT_EQ(args_of("glTexImage2D"),
              (std::vector<words_t>{{GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGB8, 8, 4, 0, GL_BGR, GL_UNSIGNED_BYTE}}));
    context->texture_free(&colour.item);
}

TEST_F(ogl_texture_test_t, mip_filter_none_uploads_one_level_of_an_image_with_levels)
{
    ogl_test_texture_t texture(TOBJ_MAP_2D);
    texture.texobj.header.mipmaps = 2;
    // A 16x8 image has five levels down to 1x1, and all five are supplied, so the single upload is
    // due to the filter setting and not to a short image.
    texture.set_map(0, 16, 8, hbmp_rgb, 5);
    ogl_host_texture_detail = 2;  // no effect without mip-maps
    context->texture_object(0, &texture.item);
    EXPECT_EQ(args_of("glTexImage2D"),
              (std::vector<words_t>{{GL_TEXTURE_2D, 0, GL_RGB8, 16, 8, 0, GL_RGB, GL_UNSIGNED_BYTE}}));
    EXPECT_EQ(parameters(GL_TEXTURE_2D)[0], (std::pair<uint64_t, uint64_t>{GL_TEXTURE_WRAP_S, GL_REPEAT}));
    context->texture_free(&texture.item);

    // With mip-maps the image's own levels are stepped through, never past the last.
    ogl_test_texture_t mipped(TOBJ_MAP_2D);
    mipped.texobj.header.mipmaps = 1;
    // The image carries only 16x8, 8x4 and 4x2. Detail 1 drops the first. The size alone would
    // allow four more levels, 8x4 down to 1x1, but only the two that exist are sent.
    mipped.set_map(0, 16, 8, hbmp_rgb, 3);
    ogl_host_texture_detail = 1;
    ogl_twin_calls.clear();
    context->texture_object(0, &mipped.item);
    std::vector<words_t> levels = args_of("glTexImage2D");
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0], (words_t{GL_TEXTURE_2D, 0, GL_RGB8, 8, 4, 0, GL_RGB, GL_UNSIGNED_BYTE}));
    EXPECT_EQ(levels[1], (words_t{GL_TEXTURE_2D, 1, GL_RGB8, 4, 2, 0, GL_RGB, GL_UNSIGNED_BYTE}));
    context->texture_free(&mipped.item);
}

TEST_F(ogl_texture_test_t, automatic_mipmaps_send_only_the_first_level)
{
    device.caps.generate_mipmap.set(true);
    ogl_test_texture_t texture(TOBJ_MAP_2D);
    texture.texobj.header.mipmaps = 1;
    texture.set_map(0, 32, 32, hbmp_bgra);
    context->texture_object(0, &texture.item);
    EXPECT_EQ(args_of("glTexImage2D").size(), 1u);
    std::vector<std::pair<uint64_t, uint64_t>> sent = parameters(GL_TEXTURE_2D);
    // A 32x32 image would otherwise need six levels. The switch is sent as the last integer
    // parameter, and the driver of the card then builds the lower levels from level 0.
    EXPECT_EQ(sent.back(), (std::pair<uint64_t, uint64_t>{GL_GENERATE_MIPMAP_SGIS, 1}));
    context->texture_free(&texture.item);
}

TEST_F(ogl_texture_test_t, a_cube_map_uploads_its_six_faces_and_updates_only_changed_ones)
{
    ogl_test_texture_t texture(TOBJ_MAP_CUBE);
    for (unsigned face = 0; face < 6; ++face)
        texture.set_map(face, 4, 4, hbmp_rgb);
    context->texture_object(0, &texture.item);
    std::vector<words_t> faces = args_of("glTexImage2D");
    ASSERT_EQ(faces.size(), 6u);
    // OpenGL numbers the six face targets one after another from positive X, so the face index can
    // be added to the first.
    for (unsigned face = 0; face < 6; ++face)
        EXPECT_EQ(faces[face][0], uint64_t(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face));
    EXPECT_EQ(args_of("glBindTexture"), (std::vector<words_t>{{GL_TEXTURE_CUBE_MAP_ARB, NAME}}));

    // The change is flagged on the face's map and on the item as well. Face 3 is negative Y in the
    // order +X, -X, +Y, -Y, and it is replaced inside the existing storage with glTexSubImage2D.
    texture.maps[3]->flags |= OGL_IMAGES_CHANGED;
    texture.item.flags |= OGL_IMAGES_CHANGED;
    ogl_twin_calls.clear();
    context->texture_object(0, &texture.item);
    std::vector<words_t> updated = args_of("glTexSubImage2D");
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0][0], uint64_t(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB));
    // Both flags must be cleared by the update; a flag left set would send the same face again at
    // the next bind.
    EXPECT_FALSE(texture.maps[3]->has(OGL_IMAGES_CHANGED));
    EXPECT_FALSE(texture.item.has(OGL_IMAGES_CHANGED));
    context->texture_free(&texture.item);
}

// A reflection texture object made an alias of a dynamic cube stands for the cube: the
// cube is bound in its place, and the object's own map only once the alias is cleared.
TEST_F(ogl_texture_test_t, an_alias_binds_its_target_in_its_place)
{
    ogl_test_texture_t cube(TOBJ_MAP_CUBE, "/cube.tobj");
    for (unsigned face = 0; face < 6; ++face)
        cube.set_map(face, 4, 4, hbmp_rgb);
    ogl_test_texture_t still(TOBJ_MAP_2D, "/still.tobj");
    still.set_map(0, 4, 4, hbmp_rgb);
    still.item.set_alias(&cube.item);
    context->texture_object(0, &still.item);
    // Both textures would get name 7, so the cube target is what proves that the cube was bound.
    // The flags below confirm that the object's own map was not loaded.
    EXPECT_EQ(args_of("glBindTexture"), (std::vector<words_t>{{GL_TEXTURE_CUBE_MAP_ARB, NAME}}));
    EXPECT_TRUE(cube.item.has(CI_HW_VALID));
    EXPECT_FALSE(still.item.has(CI_HW_VALID));

    still.item.set_alias(nullptr);
    ogl_twin_calls.clear();
    context->texture_object(0, &still.item);
    ASSERT_FALSE(args_of("glBindTexture").empty());
    // Only the first bind is checked, so the test allows further binds on the unit as it changes
    // from the cube to the 2D target.
    EXPECT_EQ(args_of("glBindTexture")[0][0], uint64_t(GL_TEXTURE_2D));
    EXPECT_TRUE(still.item.has(CI_HW_VALID));
    context->texture_free(&still.item);
    context->texture_free(&cube.item);
}

TEST_F(ogl_texture_test_t, volume_textures_go_up_whole_and_are_not_updated)
{
    device.caps.texture3d.set(true);
    ogl_test_texture_t texture(TOBJ_MAP_3D);
    texture.set_map(0, 4, 4, hbmp_rgba);
    texture.images[0].image.depth = 1;
    context->texture_object(0, &texture.item);
    EXPECT_EQ(ogl_twin_calls_of("glTexImage3DEXT").size(), 1u);
    // An item marked as changed would normally be updated in place. For a volume texture a message
    // is expected instead.
    texture.item.flags |= OGL_IMAGES_CHANGED;
    context->texture_object(0, &texture.item);
    EXPECT_TRUE(capture.has("[ogldrv] Missing update for volume textures"));
    context->texture_free(&texture.item);
}

TEST_F(ogl_texture_test_t, bad_items_are_reported)
{
    context->texture_object(0, nullptr);
    EXPECT_TRUE(capture.has("[ogldrv] texture_object: NULL item"));
    // This item has a name but no data behind it, and both calls below must report that with the
    // name in the message.
    ogl_test_item_t empty("/empty.tobj");
    context->texture_object(0, &empty);
    EXPECT_TRUE(capture.has("[ogldrv] texture_object: NULL item data (/empty.tobj)"));
    context->copy_to_texture(&empty);
    EXPECT_TRUE(capture.has("[ogldrv] NULL texture object at copy (/empty.tobj)"));

    ogl_test_texture_t palette(TOBJ_MAP_2D, "/palette.tobj");
    palette.set_map(0, 4, 4, hbmp_pal_rgb);
    context->texture_object(0, &palette.item);
    EXPECT_TRUE(capture.has("[ogldrv] Unable to determine source type & format of '/palette.tobj'"));
    EXPECT_EQ(args_of("glTexImage2D").size(), 0u);
    context->texture_free(&palette.item);
    // The upload failed, yet after the free no hold may remain on the render process.
    EXPECT_EQ(ogl_host_render_process.hold_count, 0);
}

// The general hardware load and free calls must give a texture item the same flags, upload and
// hold count as the texture calls used in the other tests.
TEST_F(ogl_texture_test_t, hardware_copies_of_texture_items_go_through_load_and_free)
{
    ogl_test_texture_t texture(TOBJ_MAP_2D);
    texture.set_map(0, 8, 8, hbmp_rgb);
    EXPECT_TRUE(context->hw_load(&texture.item));
    EXPECT_TRUE(texture.item.has(CI_HW_VALID));
    EXPECT_TRUE(texture.item.has(OGL_TEXTURE_PRESENT));
    EXPECT_EQ(args_of("glTexImage2D").size(), 1u);
    EXPECT_TRUE(context->hw_free(&texture.item));
    EXPECT_FALSE(texture.item.has(CI_HW_VALID));
    EXPECT_EQ(ogl_host_render_process.hold_count, 0);
}

TEST_F(ogl_texture_test_t, a_sampler_row_binds_the_texture_on_the_units_it_lists)
{
    ogl_shader_items_t items;
    c_item_t* shader = items.make(fp_u::unit_descriptor, "/tex.fp",
                                  "!!ARBfp1.0\n#var float4 tint : : c[0] : 0 : 1\n"
                                  "#var sampler2D tex : : texunit 2 : 1 : 1\nEND\n");
    ASSERT_TRUE(shader->unit->load_memory());
    ogl_test_texture_t texture(TOBJ_MAP_2D);
    texture.set_map(0, 4, 4, hbmp_rgb);
    // Row 1 is the second variable of the shader, the sampler on texture unit 2, hence
    // GL_TEXTURE2_ARB. The result is 1 for the one unit bound and 0 for a row that does not exist.
    EXPECT_EQ(context->sampler_texture(&texture.item, shader, 1), 1);
    EXPECT_EQ(args_of("glActiveTextureARB"), (std::vector<words_t>{{GL_TEXTURE2_ARB}}));
    EXPECT_EQ(args_of("glBindTexture"), (std::vector<words_t>{{GL_TEXTURE_2D, NAME}}));
    EXPECT_EQ(context->sampler_texture(&texture.item, shader, 5), 0);
    EXPECT_TRUE(capture.has("[ogldrv] sampler_texture: no sampler row 5 in (/tex.fp)"));
    context->texture_free(&texture.item);
    shader->unit->unload_memory();
}

TEST_F(ogl_texture_test_t, copies_into_a_texture_make_storage_first_then_replace_it)
{
    ogl_test_texture_t target(TOBJ_MAP_2D);
    // The texture object has a size but no image. The first copy creates 32x16 storage from the
    // frame buffer, and the second finds it there and only replaces its contents.
    target.texobj.width = 32;
    target.texobj.height = 16;
    context->copy_to_texture(&target.item);
    context->copy_to_texture(&target.item);
    EXPECT_EQ(args_of("glCopyTexImage2D"), (std::vector<words_t>{{GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 32, 16, 0}}));
    EXPECT_EQ(args_of("glCopyTexSubImage2D"), (std::vector<words_t>{{GL_TEXTURE_2D, 0, 0, 0, 0, 0, 32, 16}}));
    EXPECT_TRUE(target.item.has(OGL_TEXTURE_PRESENT));
    context->texture_free(&target.item);
}

}  // namespace
