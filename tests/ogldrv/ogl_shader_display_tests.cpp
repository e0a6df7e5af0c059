// OpenGL shader tests on a display: ARB fragment programs with a local parameter read back, a broken program keeps the bound one, streams routed through a vertex program's inputs
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drivers/ogldrv/ogl_buffer.h"
#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_device.h"
#include "host_api/host_api_exports.h"
#include "host_api/oswindow.h"
#include "mvcore/math/shapes.h"
#include "platform/window/window.h"
#include "tests/mvcore/message_capture.h"
#include "tests/ogldrv/ogl_shader_items.h"
#include "tests/ogldrv/ogl_test_host.h"
#include "tests/ogldrv/ogl_shader_window.h"

using namespace morva;

namespace {

// The #var line is a comment to the GL but a parameter record to the driver: tint lives in
// register c[0], which the program reads as program.local[0].
const char* const tint_fp =
    "!!ARBfp1.0\n"
    "#var float4 tint : : c[0] : 0 : 1\n"
    "MOV result.color, program.local[0];\n"
    "END\n";

// FOO is no ARB instruction, so compiling stops inside the text. The valid lines before it make
// the reported offset greater than 0.
const char* const broken_fp =
    "!!ARBfp1.0\n"
    "# a fragment program that does not compile\n"
    "MOV result.color, program.local[0];\n"
    "FOO result.color, fragment.color;\n"
    "END\n";

// Positions through the model-view-projection matrix; position and generic attribute 0 are inputs.
const char* const inputs_vp =
    "!!ARBvp1.0\n"
    "#var float4 where : $vin.POSITION : POSITION : 0 : 1\n"
    "#var float4 extra : $vin.ATTR0 : ATTR0 : 1 : 1\n"
    "PARAM mvp[4] = { state.matrix.mvp };\n"
    "DP4 result.position.x, mvp[0], vertex.position;\n"
    "DP4 result.position.y, mvp[1], vertex.position;\n"
    "DP4 result.position.z, mvp[2], vertex.position;\n"
    "DP4 result.position.w, mvp[3], vertex.position;\n"
    "END\n";

struct ogl_shader_display_test_t : ogl_shader_window_test_t {
    void SetUp() override
    {
        ogl_shader_window_test_t::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so without both program types
        // the tests fail here and do not draw.
        ASSERT_TRUE(device.caps.arb_fragment_program && device.caps.arb_vertex_program);
    }

    // A quad over the whole window, its positions fed by fibre or as the stream of usage index 0.
    void draw_quad(bool by_shader_input)
    {
        // Zeroed first, so the location stays 0. When routed by shader input the stream then goes
        // to the vertex program's input with usage index 0.
        r_vertex_streams_t streams{};
        streams.vertex_count = 4;
        streams.streams[0].buffer = gfx_get_default_buffer();
        // With the default buffer, data is the address of the corners in client memory and not an
        // offset into a buffer object. The corners must therefore stay alive until the draw.
        streams.streams[0].data = reinterpret_cast<uintptr_t>(corners);
        streams.streams[0].format = packet_float3;
        streams.stream_count = by_shader_input ? 1 : R_STREAMS_BY_FIBRE;
        // The pending shader and state changes are committed before the streams are set, and the
        // draw comes last because it uses both.
        context->commit_state();
        context->vertex_stream(&streams);
        context->index_stream(nullptr);
        context->draw(6);
    }
};

// Evaluates the pixel once and allows a difference of 2 in 255 per channel for rounding. ASSERT_EQ
// returns from the function it is in, so the macro fits only functions that return void; do and
// while make it one statement.
#define EXPECT_COLOUR(pixel, r, g, b)      \
    do {                                  \
        std::vector<int> p_ = (pixel);    \
        ASSERT_EQ(p_.size(), 3u);         \
        EXPECT_NEAR(p_[0], (r), 2);       \
        EXPECT_NEAR(p_[1], (g), 2);       \
        EXPECT_NEAR(p_[2], (b), 2);       \
    } while (0)

TEST_F(ogl_shader_display_test_t, a_fragment_program_draws_the_colour_set_as_its_local_parameter)
{
    c_item_t* tint = make(fp_u::unit_descriptor, "/tint.fp", tint_fp);
    begin();
    context->fragment_shader(tint);
    ASSERT_TRUE(tint->has(CI_HW_VALID)) << capture.all();
    // The address is the index from the #var line, 0 here, and set_uniform takes it back as its
    // row.
    const int32_t row = context->get_uniform_address(tint, "tint");
    ASSERT_EQ(row, 0);
    const float colour[4] = {0.2f, 0.6f, 1.0f, 1.0f};
    context->set_uniform(tint, 3, row, colour);
    draw_quad(false);
    // The local parameter comes out as the colour: 0.2 x 255 = 51, 0.6 x 255 = 153 and 1.0 x 255 =
    // 255.
    EXPECT_COLOUR(centre(), 51, 153, 255);
    EXPECT_FALSE(device.check_errors("tint", __FILE__, __LINE__)) << capture.all();
}

TEST_F(ogl_shader_display_test_t, a_broken_fragment_program_is_reported_and_the_bound_program_stays)
{
    c_item_t* tint = make(fp_u::unit_descriptor, "/tint.fp", tint_fp);
    c_item_t* broken = make(fp_u::unit_descriptor, "/broken.fp", broken_fp);
    begin();
    context->fragment_shader(tint);
    const float colour[4] = {1.0f, 0.4f, 0.0f, 1.0f};
    context->set_uniform(tint, 3, 0, colour);
    // Tried twice because a failed load leaves the item without its hardware flag: the second bind
    // must compile again and report again instead of staying silent.
    for (int attempt = 0; attempt < 2; ++attempt) {
        capture.entries.clear();
        context->fragment_shader(broken);
        EXPECT_FALSE(broken->has(CI_HW_VALID));
        EXPECT_EQ(context->shaders.fragment.get(), tint);
        // "failed to hwload /broken.fp, failed at offset N (0xN)", then Mesa's reason.
        std::string failure, reason;
        for (const message_capture_t::entry_t& entry : capture.entries) {
            if (entry.text.find("[ogldrv] failed to hwload /broken.fp, failed at offset ") != std::string::npos)
                failure = entry.text;
            // The first ": " in the message is the one after "reason", so adding 2 leaves the
            // compiler's own words.
            if (entry.text.find("[ogldrv] - reason : ") != std::string::npos)
                reason = entry.text.substr(entry.text.find(": ") + 2);
        }
        ASSERT_FALSE(failure.empty()) << attempt << "\n" << capture.all();
        // Adding 7 skips "offset " and leaves the decimal digits for atoi.
        const int offset = std::atoi(failure.c_str() + failure.find("offset ") + 7);
        EXPECT_GT(offset, 0);
        EXPECT_LT(offset, int(std::string(broken_fp).size()));
        char hex[32];
        // The # flag writes the 0x prefix for values other than zero, so offset 40 gives "(0x28)",
        // the form used in the message.
        std::snprintf(hex, sizeof hex, "(%#x)", unsigned(offset));
        EXPECT_NE(failure.find(hex), std::string::npos) << failure;
        EXPECT_FALSE(reason.empty()) << "Mesa gives its reason";
    }
    // The colour set before the failures must still be drawn, which shows that the first program
    // and its parameter both survived: 0.4 x 255 = 102.
    draw_quad(false);
    EXPECT_COLOUR(centre(), 255, 102, 0);
}

TEST_F(ogl_shader_display_test_t, streams_by_shader_input_follow_the_vertex_program_and_aliased_inputs_are_refused)
{
    c_item_t* program = make(vp_u::unit_descriptor, "/inputs.vp", inputs_vp);
    c_item_t* tint = make(fp_u::unit_descriptor, "/tint.fp", tint_fp);
    begin();

    // Without a vertex shader there is nothing to route by.
    draw_quad(true);
    EXPECT_TRUE(capture.has("[ogldrv] vertex_stream: no vertex shader provided")) << capture.all();

    // Routing by shader input needs the inputs declared in the vertex program's #var lines, so the
    // program is bound before the second draw_quad(true).
    context->vertex_shader(program);
    context->fragment_shader(tint);
    ASSERT_TRUE(program->has(CI_HW_VALID)) << capture.all();
    const float colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    context->set_uniform(tint, 3, 0, colour);
    draw_quad(true);
    EXPECT_COLOUR(centre(), 0, 255, 0);

    // Position and generic attribute 0 fed together.
    context->clear(true, false, false);
    r_vertex_streams_t streams{};
    streams.vertex_count = 4;
    streams.stream_count = 2;
    for (int i = 0; i < 2; ++i) {
        streams.streams[i].buffer = gfx_get_default_buffer();
        streams.streams[i].data = reinterpret_cast<uintptr_t>(corners);
        streams.streams[i].format = packet_float3;
        // Locations 0 and 1 are the usage indices of where and extra. ARB vertex programs let
        // generic attribute 0 share its storage with the conventional position, so the two cannot
        // be fed together.
        streams.streams[i].location = uint32_t(i);
    }
    capture.entries.clear();
    context->vertex_stream(&streams);
    EXPECT_TRUE(capture.has("[ogldrv] Attempt to use aliased conventional and generic vertex attributes."));
    EXPECT_EQ(device.gl.glIsEnabled(GL_VERTEX_ARRAY), GL_FALSE) << "every stream was reset";
    // The refusal has set the vertex count to zero, so the draw must stop with a warning and leave
    // the cleared window as it is.
    context->draw(6);
    EXPECT_TRUE(capture.has("[ogldrv] Skipping draw, due to zero vertex count.", message_t::WARNING));
    EXPECT_COLOUR(centre(), 0, 0, 0);

    // A usage index beyond the inputs is refused the same way.
    streams.stream_count = 1;
    // The program declares usage indices 0 and 1 only, so 7 finds no input. The rest of the
    // structure is reused from above.
    streams.streams[0].location = 7;
    capture.entries.clear();
    context->vertex_stream(&streams);
    EXPECT_TRUE(capture.has("[ogldrv] vertex_stream: stream 0 has no vertex input at usage index 7")) << capture.all();
}

}  // namespace
