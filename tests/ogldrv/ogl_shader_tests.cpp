// High-level and text shaders on a display: linked GLSL programs and their uniforms, the fixed-function path after them, ATI fragment shader constants and texture-combiner stages read back
#include <gtest/gtest.h>

#include <memory>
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
#include "tests/ogldrv/ogl_test_textures.h"

using namespace morva;

namespace {

// The position comes from ftransform, so it matches the fixed-function transform, and the vertex
// colour is passed on. A fragment shader that ignores gl_Color therefore hides the quad's colour.
const char* const pass_vertex = "void main()\n{\n    gl_Position = ftransform();\n    gl_FrontColor = gl_Color;\n}\n";
// The output depends on the uniform alone, so the pixel read back shows whether the value reached
// the program.
const char* const tint_fragment = "uniform vec4 tint;\nvoid main()\n{\n    gl_FragColor = tint;\n}\n";
// Compiles, but names a function nothing defines: the link fails.
const char* const unlinkable_fragment = "vec4 shade();\nvoid main()\n{\n    gl_FragColor = shade();\n}\n";

// The items of the running test, for the host's anonymous items.
ogl_shader_items_t* running_items = nullptr;

// Each test builds its items from source text, binds them on the context, draws one quad over the
// window and reads back the centre pixel. The message capture is checked beside the pixels, and
// tests clear it before a step whose messages they look for.
struct ogl_shader_test_t : ogl_shader_window_test_t {
    void prepare_host() override
    {
        ogl_host_textures_reset();
        running_items = &items;
        // The lambda captures nothing and finds the fixture's items through running_items, so that
        // pointer has to be set before the host asks for an item. The name given here is why the
        // messages about linked programs speak of (anonymous).
        ogl_host_obtain = [](const unit_descriptor_t* type) { return running_items->make(*type, "anonymous", ""); };
    }

    void TearDown() override
    {
        // The base tears down while the hook and running_items are still in place. Both are
        // cleared afterwards, so the next test cannot reach this fixture's items through a stale
        // pointer.
        ogl_shader_window_test_t::TearDown();
        ogl_host_obtain = nullptr;
        running_items = nullptr;
    }

    c_item_t* link(c_item_t* vertex, c_item_t* fragment)
    {
        c_item_t* program = context->link_program(vertex, fragment);
        // A null result is handed back but not recorded. A program whose link failed is not null,
        // so it lands in the list like a good one.
        if (program)
            loaded.push_back(program);
        return program;
    }

    // A quad over the whole window in one vertex colour.
    void draw_quad(const uint8_t (&colour)[4])
    {
        // Positions go in stream 0 and the colour in stream 3. Both are passed as plain memory
        // addresses beside the default buffer, so the colour array has to stay alive until draw
        // returns. The constant format supplies one colour for all four vertices.
        r_vertex_streams_t streams{};
        streams.vertex_count = 4;
        streams.streams[0].buffer = gfx_get_default_buffer();
        streams.streams[0].data = reinterpret_cast<uintptr_t>(corners);
        streams.streams[0].format = packet_float3;
        streams.streams[3].buffer = gfx_get_default_buffer();
        streams.streams[3].data = reinterpret_cast<uintptr_t>(colour);
        streams.streams[3].format = packet_ubyte4_const;
        streams.stream_count = R_STREAMS_BY_FIBRE;
        context->commit_state();
        context->vertex_stream(&streams);
        context->index_stream(nullptr);
        context->draw(6);
    }

    // A 1 x 1 texture item of the colour, sampled nearest, bound on the unit.
    void texture(uint32_t unit, const uint8_t (&rgb)[3])
    {
        // The vector holds pointers, so adding a second texture does not move the first one, whose
        // item address the context has already been given.
        textures.push_back(std::make_unique<ogl_test_texture_t>(TOBJ_MAP_2D, "/colour.tobj"));
        ogl_test_texture_t& made = *textures.back();
        made.texobj.header.min_filter = made.texobj.header.mag_filter = 0;
        made.set_map(0, 1, 1, hbmp_rgb, 1, {rgb[0], rgb[1], rgb[2]});
        context->texture_object(unit, &made.item);
        EXPECT_TRUE(made.item.has(CI_HW_VALID)) << capture.all();
    }

    const uint8_t white[4] = {255, 255, 255, 255};
};

// The pixel expression is evaluated once, so centre() reads the window a single time per check.
// The tolerance of 3 absorbs rounding: 0.25 * 255 is 63.75 and is expected as 64. ASSERT_EQ
// returns from the enclosing function, so the macro fits only functions returning void.
#define EXPECT_COLOUR(pixel, r, g, b)      \
    do {                                  \
        std::vector<int> p_ = (pixel);    \
        ASSERT_EQ(p_.size(), 3u);         \
        EXPECT_NEAR(p_[0], (r), 3);       \
        EXPECT_NEAR(p_[1], (g), 3);       \
        EXPECT_NEAR(p_[2], (b), 3);       \
    } while (0)

TEST_F(ogl_shader_test_t, a_linked_pair_takes_a_vec4_uniform_and_no_program_stays_current_after_it)
{
    ASSERT_TRUE(device.caps.arb_shader_objects && device.caps.arb_vertex_shader && device.caps.arb_fragment_shader);
    c_item_t* vertex = make(glsl_u::unit_descriptor, "/pass.glsl", pass_vertex);
    // The text is GLSL although the item is of the cg unit. The item's kind follows the unit
    // descriptor, not the source, and the two kinds are expected to link together.
    c_item_t* fragment = make(cg_u::unit_descriptor, "/tint.cg", tint_fragment);
    EXPECT_EQ(vertex->hw_kind, OGL_KIND_GLSL);
    EXPECT_EQ(fragment->hw_kind, OGL_KIND_CG);
    c_item_t* program = link(vertex, fragment);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->hw_kind, OGL_KIND_GLSL_PROGRAM);
    ASSERT_TRUE(program->has(CI_HW_VALID)) << capture.all();
    // Nothing before the link asked for the vertex shader, so linking has to compile it on the
    // way.
    EXPECT_TRUE(vertex->has(CI_HW_VALID));

    begin();
    context->use_program(program);
    EXPECT_EQ(context->shaders.program.get(), program);
    const int32_t tint = context->get_uniform_address(program, "tint");
    ASSERT_GE(tint, 0) << capture.all();
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // Type code 3 goes with four floats here. The quad is then drawn in white, so (64, 128, 191)
    // can come only from the uniform.
    context->set_uniform(program, 3, tint, colour);
    draw_quad(white);
    EXPECT_COLOUR(centre(), 64, 128, 191);

    // Without a program the fixed-function path draws the vertex colour.
    context->use_program(nullptr);
    // Starting at -1 keeps a query that writes nothing from passing as program 0.
    GLint current = -1;
    device.gl.glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    const uint8_t red[4] = {250, 10, 20, 255};
    draw_quad(red);
    EXPECT_COLOUR(centre(), 250, 10, 20);

    // Switching from the linked program to a program pair leaves no program current either.
    context->use_program(program);
    device.gl.glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_NE(current, 0);
    // An empty pair is enough to exercise the switch: the context must record the pair as its
    // program while GL itself has none current.
    ogl_program_pair_t nothing{nullptr, nullptr};
    c_item_t* pair = make(glsl_program_u::unit_descriptor, "/pair", "");
    pair->hw_kind = OGL_KIND_PROGRAM_PAIR;
    pair->data = &nothing;
    context->use_program(pair);
    device.gl.glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(context->shaders.program.get(), pair);
    context->use_program(nullptr);
    // The pair's data points at a local variable. It is unbound first and then cleared, so the
    // item does not keep a pointer into this function's stack.
    pair->data = nullptr;

    // A name the program lacks; a type code beyond the matrices.
    capture.entries.clear();
    EXPECT_EQ(context->get_uniform_address(program, "missing"), -1);
    EXPECT_TRUE(capture.has("[ogldrv] glsl: uniform (missing) not found in (anonymous)")) << capture.all();
    EXPECT_TRUE(capture.has("[ogldrv] get uniform addr - [missing] not found in (anonymous)"));
    // The address is still a good one, so the type code is the only thing that can be refused.
    context->set_uniform(program, 7, tint, colour);
    EXPECT_TRUE(capture.has("[ogldrv:fp] unhandled uniform type"));
    EXPECT_TRUE(capture.has("[ogldrv] unable to resolve uniform setup for (anonymous)"));
    EXPECT_FALSE(device.check_errors("glsl", __FILE__, __LINE__)) << capture.all();
}

TEST_F(ogl_shader_test_t, a_failed_link_is_reported_and_cannot_be_made_current_over_the_bound_program)
{
    c_item_t* vertex = make(glsl_u::unit_descriptor, "/pass.glsl", pass_vertex);
    c_item_t* fragment = make(glsl_u::unit_descriptor, "/tint.glsl", tint_fragment);
    c_item_t* unlinkable = make(glsl_u::unit_descriptor, "/unlinkable.glsl", unlinkable_fragment);
    c_item_t* good = link(vertex, fragment);
    ASSERT_NE(good, nullptr);
    capture.entries.clear();
    // A failed link still returns an item; only the absent CI_HW_VALID tells it apart from a good
    // program. The log is headed with the vertex item's name even though the fragment shader is
    // the one at fault.
    c_item_t* bad = link(vertex, unlinkable);
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->has(CI_HW_VALID));
    EXPECT_TRUE(capture.has("[ogldrv] glsl error log -- /pass.glsl")) << capture.all();
    EXPECT_GE(capture.entries.size(), 2u) << "the log itself follows";

    begin();
    context->use_program(good);
    const float colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    context->set_uniform(good, 3, context->get_uniform_address(good, "tint"), colour);
    // The second round checks that the refusal is reported again, not just the first time.
    // Clearing the capture inside the loop stops the first round's messages from satisfying it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        capture.entries.clear();
        context->use_program(bad);
        EXPECT_TRUE(capture.has("[ogldrv] glsl: invalid program item (anonymous)")) << capture.all();
        EXPECT_TRUE(capture.has("[ogldrv] can't use program (anonymous)"));
        EXPECT_EQ(context->shaders.program.get(), good);
    }
    EXPECT_EQ(context->get_uniform_address(bad, "tint"), -1);
    // Green shows that the good program is still in use and that its uniform survived both refused
    // switches.
    draw_quad(white);
    EXPECT_COLOUR(centre(), 0, 255, 0);
}

TEST_F(ogl_shader_test_t, linking_needs_a_high_level_vertex_item_and_makes_a_new_program_each_time)
{
    c_item_t* vertex = make(glsl_u::unit_descriptor, "/pass.glsl", pass_vertex);
    c_item_t* fragment = make(glsl_u::unit_descriptor, "/tint.glsl", tint_fragment);
    capture.entries.clear();
    // The missing vertex item is noticed before any work is done: no message appears and the
    // fragment item stays uncompiled.
    EXPECT_EQ(link(nullptr, fragment), nullptr);
    EXPECT_FALSE(fragment->has(CI_HW_VALID)) << "nothing was compiled";
    EXPECT_EQ(capture.entries.size(), 0u) << capture.all();

    c_item_t* first = link(vertex, fragment);
    c_item_t* second = link(vertex, fragment);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->has(CI_HW_VALID) && second->has(CI_HW_VALID));
    // The GL names differ as well as the items, so the same pair linked twice does not share one
    // program object.
    EXPECT_NE(ogl_hw_name(first), ogl_hw_name(second));

    // A vertex item alone links too; the fragment item is ignored beside another kind.
    c_item_t* alone = link(vertex, nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_TRUE(alone->has(CI_HW_VALID)) << capture.all();
    c_item_t* tint_fp = make(fp_u::unit_descriptor, "/tint.fp", "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n");
    // The item in the vertex slot decides: an assembly item there gives null even though the
    // fragment item is a valid GLSL one.
    EXPECT_EQ(link(tint_fp, fragment), nullptr);

    // Assembly text handed to the compiler as a fragment shader does not compile: its log is
    // reported and the item, which has no shader object, adds nothing to the program.
    capture.entries.clear();
    c_item_t* mixed = link(vertex, tint_fp);
    ASSERT_NE(mixed, nullptr);
    EXPECT_TRUE(capture.has("[ogldrv] glsl error log -- /tint.fp")) << capture.all();
    EXPECT_FALSE(tint_fp->has(CI_HW_VALID));
    EXPECT_FALSE(device.check_errors("mixed", __FILE__, __LINE__)) << capture.all();
}

TEST_F(ogl_shader_test_t, an_atifs_shader_draws_its_constant_and_a_constant_set_by_name)
{
    ASSERT_TRUE(device.caps.ati_fragment_shader);
    c_item_t* flat = make(atifs_u::unit_descriptor, "/flat.atifs",
                          "!!ATIfs1.0\nStartConstants;\nConstant c0 = {0.25, 0.5, 0.75, 1};\nEndConstants;\n"
                          "StartOutputPass;\nMOV r0, c0;\nEndPass;\n");
    begin();
    context->fragment_shader(flat);
    ASSERT_TRUE(flat->has(CI_HW_VALID)) << capture.all();
    draw_quad(white);
    EXPECT_COLOUR(centre(), 64, 128, 191);

    c_item_t* named = make(atifs_u::unit_descriptor, "/named.atifs",
                           "#var float4 tint : : c[3] : 0 : 1\nStartOutputPass;\nMUL r0, c3, color0;\nEndPass;\n");
    context->fragment_shader(named);
    const int32_t row = context->get_uniform_address(named, "tint");
    // The address is 0 although the variable sits in c[3], so it must not be taken for the
    // constant's register number.
    ASSERT_EQ(row, 0);
    const float tint[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    context->set_uniform(named, 3, row, tint);
    // Grey is 128 / 255 = 0.502, so multiplying by (1, 0.5, 0) gives (128, 64, 0). Both the
    // constant and the vertex colour have to arrive for this result.
    const uint8_t grey[4] = {128, 128, 128, 255};
    draw_quad(grey);
    EXPECT_COLOUR(centre(), 128, 64, 0);
    EXPECT_FALSE(device.check_errors("atifs", __FILE__, __LINE__)) << capture.all();
}

TEST_F(ogl_shader_test_t, combiner_stages_mix_textures_and_the_vertex_colour)
{
    ASSERT_TRUE(device.caps.arb_combine && device.texture_units >= 2);
    c_item_t* stages = make(ffix_u::unit_descriptor, "/sum.fgl",
                            "modulate {} combine { rgb { result = 2 * (tex + prev); } }");
    begin();
    const uint8_t grey[3] = {128, 128, 128};
    // The values keep the doubled sum under 255, where clamping would hide an error. Red in bytes
    // is 128 * 128 / 255 = 64.25, plus 32 is 96.25, doubled 192.5.
    const uint8_t dim[3] = {32, 64, 0};
    texture(0, grey);
    texture(1, dim);
    context->fragment_shader(stages);
    ASSERT_TRUE(stages->has(CI_HW_VALID)) << capture.all();
    const uint8_t colour[4] = {128, 64, 32, 255};
    draw_quad(colour);
    // unit 0: 0.502 * (0.502, 0.251, 0.125); unit 1: 2 * (that + (0.125, 0.251, 0))
    EXPECT_COLOUR(centre(), 193, 193, 32);
    EXPECT_FALSE(device.check_errors("fgl", __FILE__, __LINE__)) << capture.all();
}

TEST_F(ogl_shader_test_t, a_combine4_stage_adds_two_products)
{
    ASSERT_TRUE(device.caps.nv_combine4);
    c_item_t* stage = make(ffix_u::unit_descriptor, "/four.fgl",
                           "combine4 { const = {0.25, 0, 0.5, 1}; rgb { result = tex * primary + const; } }");
    begin();
    const uint8_t grey[3] = {128, 128, 128};
    texture(0, grey);
    context->fragment_shader(stage);
    ASSERT_TRUE(stage->has(CI_HW_VALID)) << capture.all();
    // The channels separate the two terms. Green has no constant, so it shows the product alone,
    // 128 * 128 / 255 = 64; blue has no vertex colour, so it shows the constant alone, 128; red
    // needs both, 128 + 64 = 192.
    const uint8_t colour[4] = {255, 128, 0, 255};
    draw_quad(colour);
    // 0.502 * (1, 0.502, 0) + (0.25, 0, 0.5)
    EXPECT_COLOUR(centre(), 192, 64, 128);
    EXPECT_FALSE(device.check_errors("combine4", __FILE__, __LINE__)) << capture.all();
}

}  // namespace
