// Text shader items on the recording table: loading, binding, constants and freeing of .nvrc, .fgl and .atifs items, against call lists written by hand
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drivers/ogldrv/ogl_context.h"
#include "tests/ogldrv/ogl_table_fixture.h"
#include "tests/ogldrv/ogl_shader_items.h"

using namespace morva;
using namespace ogl_table;

namespace {

// Names handed out, and the vectors of the pointer-taking entry points (whole numbers in the tests).
GLuint GLAPIENTRY gen_lists(GLsizei n)
{
    // The fixed name 5 lets a test follow it from glNewList to glCallList and glDeleteLists. A
    // test that loads two items gets 5 for both.
    record("glGenLists", {uint64_t(n)});
    return 5;
}
GLuint GLAPIENTRY gen_fragment_shaders(GLuint n)
{
    // Returns 3, which differs from the list name, so a mix-up of the two kinds of object would
    // show in a trace.
    record("glGenFragmentShadersATI", {n});
    return 3;
}
// Reads exactly four floats and cuts off fractions, so 0.5 would be recorded as 0. Tests that use
// it therefore pass small whole numbers, never negative ones.
std::vector<uint64_t> whole(const GLfloat* v) { return {uint64_t(v[0]), uint64_t(v[1]), uint64_t(v[2]), uint64_t(v[3])}; }
void GLAPIENTRY combiner_parameter_fv(GLenum name, const GLfloat* v)
{
    std::vector<uint64_t> args = {name};
    for (uint64_t x : whole(v))
        args.push_back(x);
    record("glCombinerParameterfvNV", args);
}
void GLAPIENTRY combiner_stage_parameter_fv(GLenum stage, GLenum name, const GLfloat* v)
{
    std::vector<uint64_t> args = {stage, name};
    for (uint64_t x : whole(v))
        args.push_back(x);
    record("glCombinerStageParameterfvNV", args);
}
void GLAPIENTRY tex_env_fv(GLenum target, GLenum name, const GLfloat* v)
{
    std::vector<uint64_t> args = {target, name};
    for (uint64_t x : whole(v))
        args.push_back(x);
    record("glTexEnvfv", args);
}
void GLAPIENTRY fragment_constant(GLuint reg, const GLfloat* v)
{
    std::vector<uint64_t> args = {reg};
    for (uint64_t x : whole(v))
        args.push_back(x);
    record("glSetFragmentShaderConstantATI", args);
}

// Checks the driver by the calls it sends: a test binds, sets or frees an item and compares the
// recorded trace with one built by hand. Taking the trace with calls() also empties it, so a
// comparison covers only what happened since the previous one, and a bare calls() throws away
// calls that are of no interest.
struct ogl_lang_context_test_t : ogl_table::test_t {
    void SetUp() override
    {
        ogl_table::test_t::SetUp();
        ASSERT_TRUE(ogldrv_read(&device, "opengl32.dll"));
        ogl_twin_fill(device.gl);
        // These assignments follow the fill of the table, so the fill cannot replace them. They
        // add returned names and the contents of float vectors to the trace.
        device.gl.glGenLists = &gen_lists;
        device.gl.glGenFragmentShadersATI = &gen_fragment_shaders;
        device.gl.glCombinerParameterfvNV = &combiner_parameter_fv;
        device.gl.glCombinerStageParameterfvNV = &combiner_stage_parameter_fv;
        device.gl.glTexEnvfv = &tex_env_fv;
        device.gl.glSetFragmentShaderConstantATI = &fragment_constant;
        device.texture_units = 4;
        open_context();
        ogl_host_rendering_device = &device;
    }

    ogl_shader_items_t items;
};

// "out.rgb = tex0;" with one combiner that discards everything, compiled into list 5.
trace_t default_combiner_list()
{
    // Stops before glEndList, because what comes in between differs: with register_combiners2 a
    // glDisable of the per stage constants follows, without it nothing does. The caller appends
    // the rest.
    trace_t t = {call("glGenLists", {1}), call("glNewList", {5, GL_COMPILE_AND_EXECUTE})};
    for (uint64_t portion : {GL_RGB, GL_ALPHA}) {
        // Counts through the enum values, which are consecutive from A to G. The portion appears
        // twice in a call, once as the half being set up and once as the component read.
        for (uint64_t v = GL_VARIABLE_A_NV; v <= GL_VARIABLE_D_NV; ++v)
            t.push_back(call("glCombinerInputNV", {GL_COMBINER0_NV, portion, v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, portion}));
        t.push_back(call("glCombinerOutputNV",
                         {GL_COMBINER0_NV, portion, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, 0, 0, 0, 0, 0}));
    }
    // The final combiner computes A * B + (1 - A) * C + D. With A, B and C zero only D is left,
    // which is tex0 here.
    for (uint64_t v = GL_VARIABLE_A_NV; v <= GL_VARIABLE_C_NV; ++v)
        t.push_back(call("glFinalCombinerInputNV", {v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}));
    t.push_back(call("glFinalCombinerInputNV", {GL_VARIABLE_D_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB}));
    for (uint64_t v = GL_VARIABLE_E_NV; v <= GL_VARIABLE_F_NV; ++v)
        t.push_back(call("glFinalCombinerInputNV", {v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}));
    t.push_back(call("glFinalCombinerInputNV", {GL_VARIABLE_G_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA}));
    // Zero because the text has no clamp_color_sum() statement.
    t.push_back(call("glCombinerParameteriNV", {GL_COLOR_SUM_CLAMP_NV, 0}));
    // The text has no general combiner, yet OpenGL accepts no count below 1, which is why a
    // discarding one is sent.
    t.push_back(call("glCombinerParameteriNV", {GL_NUM_GENERAL_COMBINERS_NV, 1}));
    return t;
}

// The number before the last in a #var line is the index given to set_uniform: 0 is base in c[1],
// 1 is tint in c[5], 2 is rows from c[0]. The four registers of rows include the one of base.
const char* const nvrc_text =
    "!!RC1.0\n"
    "#var float4 base : : c[1] : 0 : 1\n"
    "#var float4 tint : : c[5] : 1 : 1\n"
    "#var float4x4 rows : : c[0] : 2 : 1\n"
    "out.rgb = tex0;\n";

TEST_F(ogl_lang_context_test_t, an_nvrc_item_loads_into_a_list_binds_by_replaying_it_and_sets_its_constants)
{
    device.caps.register_combiners2.set(true);
    c_item_t* item = items.make(nvrc_u::unit_descriptor, "/flat.nvrc", nvrc_text);
    EXPECT_EQ(item->hw_kind, OGL_KIND_NVRC);
    // The first bind loads the item. The list is compiled with GL_COMPILE_AND_EXECUTE, so its
    // state already applies and no glCallList follows.
    context->fragment_shader(item);
    trace_t want = default_combiner_list();
    want.push_back(call("glDisable", {GL_PER_STAGE_CONSTANTS_NV}));
    want.push_back(call("glEndList"));
    // Sent after glEndList and so not part of the list; that is why a later bind has to send it
    // again after glCallList.
    want.push_back(call("glEnable", {GL_REGISTER_COMBINERS_NV}));
    EXPECT_EQ(calls(), want);
    EXPECT_TRUE(item->has(CI_HW_VALID));
    EXPECT_EQ(ogl_hw_name(item), 5u);
    EXPECT_EQ(item->hw_kind, OGL_KIND_NVRC);
    EXPECT_EQ(context->shaders.fragment.get(), item);

    // Register 1 is global constant 1; register 5 stage constant 1 of combiner 1; a matrix
    // fills registers 0 to 3 row by row.
    const float base[4] = {1, 2, 3, 4};
    // Registers 0 and 1 are the global constants. From 2 on, register n belongs to combiner (n -
    // 2) / 2 and its constant (n - 2) % 2, so 5 gives combiner 1, constant 1.
    context->set_uniform(item, 3, 0, base);
    // The second argument is the value type. Type 3 sends four floats; type 1 sends two and fills
    // up with zeros, hence 1, 2, 0, 0.
    context->set_uniform(item, 1, 1, base);
    // A different number on each row makes a swapped or repeated row visible in the trace.
    const float rows[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4};
    context->set_uniform(item, 6, 2, rows);
    EXPECT_EQ(calls(), (trace_t{call("glCombinerParameterfvNV", {GL_CONSTANT_COLOR1_NV, 1, 2, 3, 4}),
                                call("glCombinerStageParameterfvNV", {GL_COMBINER1_NV, GL_CONSTANT_COLOR1_NV, 1, 2, 0, 0}),
                                call("glCombinerParameterfvNV", {GL_CONSTANT_COLOR0_NV, 1, 0, 0, 0}),
                                call("glCombinerParameterfvNV", {GL_CONSTANT_COLOR1_NV, 0, 2, 0, 0}),
                                call("glCombinerStageParameterfvNV", {GL_COMBINER0_NV, GL_CONSTANT_COLOR0_NV, 0, 0, 3, 0}),
                                call("glCombinerStageParameterfvNV", {GL_COMBINER0_NV, GL_CONSTANT_COLOR1_NV, 0, 0, 0, 4})}));
    // Type 7 is reported and sends nothing: the next trace holds only the call of the unbind.
    context->set_uniform(item, 7, 0, base);
    EXPECT_TRUE(capture.has("[ogldrv:nvrc] unhandled uniform type"));
    EXPECT_TRUE(capture.has("[ogldrv] unable to resolve uniform setup for (/flat.nvrc)"));

    // Bound again after another item, the list is replayed.
    context->fragment_shader(nullptr);
    EXPECT_EQ(calls(), (trace_t{call("glDisable", {GL_REGISTER_COMBINERS_NV})}));
    context->fragment_shader(item);
    EXPECT_EQ(calls(), (trace_t{call("glCallList", {5}), call("glEnable", {GL_REGISTER_COMBINERS_NV})}));
    // Unbound first and the trace dropped, so that the comparison sees the calls of the free
    // alone.
    context->fragment_shader(nullptr);
    calls();
    context->hw_free(item);
    EXPECT_EQ(calls(), (trace_t{call("glDeleteLists", {5, 1})}));
    EXPECT_FALSE(item->has(CI_HW_VALID));
}

TEST_F(ogl_lang_context_test_t, without_stage_constants_only_the_global_constants_are_set)
{
    c_item_t* item = items.make(nvrc_u::unit_descriptor, "/flat.nvrc", nvrc_text);
    // Loading without binding ends at glEndList: the combiners are not enabled.
    context->hw_load(item);
    trace_t want = default_combiner_list();
    want.push_back(call("glEndList"));
    EXPECT_EQ(calls(), want);
    const float base[4] = {1, 2, 3, 4};
    // Index 1 is tint in register 5, a stage constant, and is dropped without a call. Index 0 is a
    // global constant and still goes out, so exactly one call is expected.
    context->set_uniform(item, 3, 1, base);
    context->set_uniform(item, 3, 0, base);
    EXPECT_EQ(calls(), (trace_t{call("glCombinerParameterfvNV", {GL_CONSTANT_COLOR1_NV, 1, 2, 3, 4})}));
}

TEST_F(ogl_lang_context_test_t, an_nvrc_item_with_texture_shaders_becomes_kind_15_and_enables_both_targets)
{
    c_item_t* item = items.make(nvrc_u::unit_descriptor, "/bump.nvrc",
                                "!!TS1.0\ntexture_2d();\ndot_product_2d_1of2(expand(tex0));\n"
                                "dot_product_2d_2of2(expand(tex0));\nnop();\n!!RC1.0\nout.rgb = tex2;");
    // Moves the context off unit 0 before the load. Otherwise the later select_unit(0) would be
    // silent even if the context had missed the unit change made by the list.
    context->select_unit(2);
    calls();
    context->fragment_shader(item);
    // The !!TS1.0 section decides the kind, which is settled by the time the bind returns.
    EXPECT_EQ(item->hw_kind, OGL_KIND_NVTSRC);
    trace_t trace = calls();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[trace.size() - 2], call("glEnable", {GL_TEXTURE_SHADER_NV}));
    EXPECT_EQ(trace.back(), call("glEnable", {GL_REGISTER_COMBINERS_NV}));
    // The list leaves unit 0 selected, and the context knows it.
    context->select_unit(0);
    EXPECT_EQ(calls(), trace_t{});

    c_item_t* flat = items.make(nvrc_u::unit_descriptor, "/flat.nvrc", nvrc_text);
    context->fragment_shader(flat);
    trace = calls();
    ASSERT_GE(trace.size(), 3u);
    // The new item is loaded first, so its list calls precede these three. Both targets of the old
    // item are switched off before the combiners are switched on again.
    EXPECT_EQ(trace_t(trace.end() - 3, trace.end()),
              (trace_t{call("glDisable", {GL_TEXTURE_SHADER_NV}), call("glDisable", {GL_REGISTER_COMBINERS_NV}),
                       call("glEnable", {GL_REGISTER_COMBINERS_NV})}));
    context->fragment_shader(nullptr);
    calls();
    context->hw_free(item);
    context->hw_free(flat);
}

TEST_F(ogl_lang_context_test_t, a_broken_nvrc_item_creates_nothing_and_is_parsed_again_at_each_bind)
{
    c_item_t* item = items.make(nvrc_u::unit_descriptor, "/broken.nvrc", "!!RC1.0\nout.rgb = ;\n");
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Emptied in each round, so the message found in the second round must come from a second
        // parse.
        capture.entries.clear();
        context->fragment_shader(item);
        EXPECT_TRUE(capture.has("[frc_parse] syntax error in (/broken.nvrc) at line 2 - token [;]")) << capture.all();
        // Without this flag the next bind has no finished object to reuse and tries the load
        // again.
        EXPECT_FALSE(item->has(CI_HW_VALID));
        context->fragment_shader(nullptr);
    }
    // Creating, compiling, calling and deleting a list have "List" in the entry point's name, so
    // one search covers them.
    for (const std::string& c : calls())
        EXPECT_EQ(c.find("List"), std::string::npos) << c;
}

TEST_F(ogl_lang_context_test_t, an_fgl_item_replays_its_list_and_sets_the_constant_colour_of_its_units)
{
    c_item_t* item = items.make(ffix_u::unit_descriptor, "/two.fgl",
                                "#var float4 colour : : texunit 1 : 0 : 1\nreplace {}\nadd {}\n");
    context->fragment_shader(item);
    EXPECT_EQ(calls(), (trace_t{call("glGenLists", {1}), call("glNewList", {5, GL_COMPILE_AND_EXECUTE}),
                                call("glActiveTextureARB", {GL_TEXTURE0_ARB}),
                                call("glTexEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE}),
                                call("glActiveTextureARB", {GL_TEXTURE1_ARB}),
                                call("glTexEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD}),
                                call("glActiveTextureARB", {GL_TEXTURE0_ARB}), call("glEndList")}));
    const float colour[3] = {1, 2, 3};
    // Type 2 carries three floats and the fourth is sent as 0. The colour belongs to a texture
    // unit, so unit 1 is selected first and stays selected.
    context->set_uniform(item, 2, 0, colour);
    EXPECT_EQ(calls(), (trace_t{call("glActiveTextureARB", {GL_TEXTURE1_ARB}),
                                call("glTexEnvfv", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, 1, 2, 3, 0})}));
    context->fragment_shader(nullptr);
    context->fragment_shader(item);
    // The unbind before this bind sent nothing: fixed function stages have no target to disable.
    // Replaying the list also brings unit 0 back after the constant had selected unit 1.
    EXPECT_EQ(calls(), (trace_t{call("glCallList", {5})}));
    context->select_unit(0);
    EXPECT_EQ(calls(), trace_t{}) << "the list ends on unit 0";
    context->set_uniform(item, 9, 0, colour);
    EXPECT_TRUE(capture.has("[ogldrv:ffix] unhandled uniform type"));
    context->fragment_shader(nullptr);
    context->hw_free(item);
    EXPECT_EQ(calls(), (trace_t{call("glDeleteLists", {5, 1})}));
}

TEST_F(ogl_lang_context_test_t, an_atifs_item_creates_its_shader_on_bind_sets_constants_and_is_unbound_at_the_scene_end)
{
    c_item_t* item = items.make(atifs_u::unit_descriptor, "/flat.atifs",
                                "!!ATIfs1.0\n#var float4 tint : : c[2] : 0 : 1\nStartOutputPass;\nMOV r0, c2;\nEndPass;\n");
    context->fragment_shader(item);
    // An instruction without a mask becomes a colour and an alpha operation. The colour call has
    // one argument more, the mask, where 0 writes all three channels.
    EXPECT_EQ(calls(), (trace_t{call("glGenFragmentShadersATI", {1}), call("glBindFragmentShaderATI", {3}),
                                call("glBeginFragmentShaderATI"),
                                call("glColorFragmentOp1ATI", {GL_MOV_ATI, GL_REG_0_ATI, 0, 0, GL_CON_2_ATI, 0, 0}),
                                call("glAlphaFragmentOp1ATI", {GL_MOV_ATI, GL_REG_0_ATI, 0, GL_CON_2_ATI, 0, 0}),
                                call("glEndFragmentShaderATI"), call("glEnable", {GL_FRAGMENT_SHADER_ATI})}));
    const float tint[4] = {1, 0, 1, 1};
    context->set_uniform(item, 3, 0, tint);
    EXPECT_EQ(calls(), (trace_t{call("glSetFragmentShaderConstantATI", {GL_CON_2_ATI, 1, 0, 1, 1})}));
    context->end_scene();
    trace_t trace = calls();
    // Searched for rather than compared, since the scene end may send other calls as well.
    EXPECT_NE(std::find(trace.begin(), trace.end(), call("glBindFragmentShaderATI", {0})), trace.end());
    context->fragment_shader(item);
    // The scene end unbinds the shader but keeps it loaded, so this bind creates nothing.
    EXPECT_EQ(calls(), (trace_t{call("glBindFragmentShaderATI", {3}), call("glEnable", {GL_FRAGMENT_SHADER_ATI})}));
    // The item is still bound here, so the free first binds 0 and only then deletes the shader.
    context->hw_free(item);
    EXPECT_EQ(calls(), (trace_t{call("glBindFragmentShaderATI", {0}), call("glDeleteFragmentShaderATI", {3})}));
    EXPECT_FALSE(item->has(CI_HW_VALID));
    context->fragment_shader(nullptr);
}

TEST_F(ogl_lang_context_test_t, a_device_without_the_extensions_reports_and_binds_nothing)
{
    // Null entry points play the device without the extensions. The driver has to notice them
    // before a call, since calling through one would crash the test.
    device.gl.glCombinerInputNV = nullptr;
    device.gl.glCombinerParameterfvNV = nullptr;
    device.gl.glGenFragmentShadersATI = nullptr;
    device.gl.glBindFragmentShaderATI = nullptr;
    c_item_t* combiners = items.make(nvrc_u::unit_descriptor, "/flat.nvrc", nvrc_text);
    context->fragment_shader(combiners);
    EXPECT_TRUE(capture.has("[ogldrv] unable to hw_load (/flat.nvrc), register combiners are not available"))
        << capture.all();
    EXPECT_TRUE(capture.has("[ogldrv] texture shader setup error - unknown state.bound.f_shader type (/flat.nvrc)"));
    // After the failed load the context holds no fragment item, not even the one just asked for.
    EXPECT_EQ(context->shaders.fragment.get(), nullptr);
    const float value[4] = {1, 2, 3, 4};
    // Setting a constant of an item that was not loaded must return without using the missing
    // glCombinerParameterfvNV.
    context->set_uniform(combiners, 3, 0, value);

    c_item_t* shader = items.make(atifs_u::unit_descriptor, "/flat.atifs", "StartOutputPass;\nEndPass;\n");
    context->fragment_shader(shader);
    EXPECT_TRUE(capture.has("[ogldrv] unable to hw_load (/flat.atifs), ATI fragment shaders are not available"));
    context->end_scene();
    EXPECT_FALSE(combiners->has(CI_HW_VALID) || shader->has(CI_HW_VALID));
    for (const std::string& c : calls())
        EXPECT_TRUE(c.find("Combiner") == std::string::npos && c.find("List") == std::string::npos) << c;
}

}  // namespace
