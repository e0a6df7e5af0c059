// Text shader replay tests on the recording table: the calls each parsed program sends, written out by hand
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/ogldrv/ogl_lang_replay.h"
#include "tests/mvcore/message_capture.h"
#include "tests/ogldrv/ogl_table_fixture.h"
#include "tests/ogldrv/ogl_twin.h"

using namespace morva;

namespace {

using ogl_table::call;
using ogl_table::trace_t;

// The float vectors the pointer-taking entry points were given, in call order.
std::vector<std::vector<float>> vectors_sent;

// Copies four floats out at once, because the caller's array need not outlive the call. The
// pointer pair in braces builds the vector from a range. A call that lands here is missing from
// the trace and is seen only in vectors_sent.
void GLAPIENTRY combiner_parameter_fv(GLenum, const GLfloat* v) { vectors_sent.push_back({v, v + 4}); }
void GLAPIENTRY combiner_stage_parameter_fv(GLenum, GLenum, const GLfloat* v) { vectors_sent.push_back({v, v + 4}); }
void GLAPIENTRY tex_env_fv(GLenum, GLenum pname, const GLfloat* v)
{
    // The constant eye has three components, so reading a fourth would run past the caller's data.
    // The other vectors sent through this entry point here, the offset matrix and the environment
    // colour, have four.
    vectors_sent.push_back({v, v + (pname == GL_CONST_EYE_NV ? 3 : 4)});
}
void GLAPIENTRY fragment_constant(GLuint, const GLfloat* v) { vectors_sent.push_back({v, v + 4}); }

// Parses a shader text, replays the parsed program into an entry table filled by the twin and
// compares what arrived. Two logs take the calls: ogl_twin_calls for the ordinary entry points and
// vectors_sent for the four overridden ones. The order between an entry in one log and an entry in
// the other is therefore not checked.
struct lang_replay_test_t : ::testing::Test {
    void SetUp() override
    {
        // The twin's state is global, so it is reset before and after each test to keep overrides
        // and calls from leaking into the next one.
        ogl_twin_reset();
        vectors_sent.clear();
        // Registered before the table is filled, so that the fill can hand out these functions
        // instead of the recording ones.
        ogl_twin_override("glCombinerParameterfvNV", reinterpret_cast<void*>(&combiner_parameter_fv));
        ogl_twin_override("glCombinerStageParameterfvNV", reinterpret_cast<void*>(&combiner_stage_parameter_fv));
        ogl_twin_override("glTexEnvfv", reinterpret_cast<void*>(&tex_env_fv));
        ogl_twin_override("glSetFragmentShaderConstantATI", reinterpret_cast<void*>(&fragment_constant));
        ogl_twin_fill(gl);
        // Cleared last, so that a test starts with an empty log whatever the set-up did.
        ogl_twin_calls.clear();
    }
    void TearDown() override { ogl_twin_reset(); }

    // The calls so far, each as its name and its arguments (reals where the entry point takes one).
    static trace_t calls()
    {
        // Turns the log into text in the format of ogl_table::call and empties it, so a second
        // call returns only what came after the first.
        trace_t out;
        for (const ogl_twin_call_t& call : ogl_twin_calls) {
            std::string text = call.name;
            // Only the third argument of glTexEnvf is printed as a real number, with the six
            // decimals of std::to_string, so 0 becomes 0.000000. The others are printed as whole
            // numbers.
            bool real = call.name == "glTexEnvf";
            for (size_t i = 0; i < call.args.size(); ++i)
                text += " " + (real && i == 2 ? std::to_string(call.args[i].real) : std::to_string(call.args[i].word));
            out.push_back(text);
        }
        ogl_twin_calls.clear();
        return out;
    }
    nvrc_record_t parse_nvrc(const std::string& text)
    {
        // Starts out zeroed and is returned even when the parse fails: ASSERT_TRUE cannot be used
        // in a function that returns a value, so the failure is only noted and the test goes on.
        nvrc_record_t r{};
        EXPECT_TRUE(nvrc_parse("test.nvrc", text.data(), text.size(), &r)) << capture.all();
        return r;
    }

    message_capture_t capture;
    ogl_entry_table_t gl;
};

// The two portions of a combiner that only discards.
void discarding_combiner(trace_t& t, uint64_t stage)
{
    // Appends ten calls: for colour and then for alpha, four zero inputs followed by one output
    // that discards its three results.
    for (uint64_t portion : {GL_RGB, GL_ALPHA}) {
        for (uint64_t v = GL_VARIABLE_A_NV; v <= GL_VARIABLE_D_NV; ++v)
            t.push_back(call("glCombinerInputNV", {stage, portion, v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, portion}));
        t.push_back(
            call("glCombinerOutputNV", {stage, portion, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, 0, 0, 0, 0, 0}));
    }
}

TEST_F(lang_replay_test_t, nvrc_final_statement_alone_compiles_the_default_combiner_list)
{
    nvrc_record_t r = parse_nvrc("!!RC1.0\nout.rgb = tex0;");
    // The third argument says that per stage constants are available. That alone adds the
    // glDisable before glEndList, although the text uses none.
    nvrc_replay(gl, r, true, "test.nvrc");
    // The twin's glGenLists returns 0, so 0 is the list name here.
    trace_t want = {call("glGenLists", {1}), call("glNewList", {0, GL_COMPILE_AND_EXECUTE})};
    discarding_combiner(want, GL_COMBINER0_NV);
    for (uint64_t v = GL_VARIABLE_A_NV; v <= GL_VARIABLE_C_NV; ++v)
        want.push_back(call("glFinalCombinerInputNV", {v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}));
    want.push_back(call("glFinalCombinerInputNV", {GL_VARIABLE_D_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB}));
    want.push_back(call("glFinalCombinerInputNV", {GL_VARIABLE_E_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}));
    want.push_back(call("glFinalCombinerInputNV", {GL_VARIABLE_F_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}));
    want.push_back(call("glFinalCombinerInputNV", {GL_VARIABLE_G_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA}));
    want.push_back(call("glCombinerParameteriNV", {GL_COLOR_SUM_CLAMP_NV, 0}));
    // At least one general combiner has to be active, so a text without any still counts as 1 and
    // sends the discarding one.
    want.push_back(call("glCombinerParameteriNV", {GL_NUM_GENERAL_COMBINERS_NV, 1}));
    want.push_back(call("glDisable", {GL_PER_STAGE_CONSTANTS_NV}));
    want.push_back(call("glEndList"));
    EXPECT_EQ(calls(), want);
}

TEST_F(lang_replay_test_t, nvrc_texture_shaders_and_constants_come_before_the_combiners)
{
    // Four texture shader stages, one global constant and two combiners. The first combiner has
    // only a colour portion and the second only an alpha portion, so the default for the absent
    // half is tested both ways.
    nvrc_record_t r = parse_nvrc(
        "!!TS1.0\ntexture_2d();\ndot_product_2d_1of2(expand(tex0));\ndot_product_2d_2of2(expand(tex0));\nnop();\n"
        "!!RC1.0\nconst0 = {0.25, 0.5, 0.75, 1};\n"
        "{ const1 = {1, 0, 0, 1}; rgb { spare0 = tex0 . tex1; } }\n"
        "{ alpha { spare1 = tex0 * col0 ? tex1; scale_by_four(); } }\n"
        "clamp_color_sum();\nout.rgb = tex2;");
    nvrc_replay(gl, r, true, "test.nvrc");
    const uint64_t ts = GL_TEXTURE_SHADER_NV;
    // Stage n is set up on texture unit n. The first dot product becomes a plain GL_DOT_PRODUCT_NV
    // on unit 1, and the second, on unit 2, carries the texture lookup. Both read tex0, and
    // expand() selects the GL_EXPAND_NORMAL_NV mapping. The closing nop() is sent as GL_NONE, and
    // unit 0 is selected again at the end.
    trace_t want = {
        call("glGenLists", {1}),
        call("glNewList", {0, GL_COMPILE_AND_EXECUTE}),
        call("glActiveTextureARB", {GL_TEXTURE0_ARB}),
        call("glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D}),
        call("glActiveTextureARB", {GL_TEXTURE1_ARB}),
        call("glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_DOT_PRODUCT_NV}),
        call("glTexEnvi", {ts, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GL_EXPAND_NORMAL_NV}),
        call("glTexEnvi", {ts, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0_ARB}),
        call("glActiveTextureARB", {GL_TEXTURE2_ARB}),
        call("glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_DOT_PRODUCT_TEXTURE_2D_NV}),
        call("glTexEnvi", {ts, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GL_EXPAND_NORMAL_NV}),
        call("glTexEnvi", {ts, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0_ARB}),
        call("glActiveTextureARB", {GL_TEXTURE3_ARB}),
        call("glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_NONE}),
        call("glActiveTextureARB", {GL_TEXTURE0_ARB}),
    };
    // (the constants go through the overrides, which record their values instead)
    // combiner 0: its stage constant, a dot product into spare0, default alpha portion
    want.push_back(call("glCombinerInputNV",
                        {GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_SIGNED_IDENTITY_NV, GL_RGB}));
    // A register written without a modifier is read with the signed identity mapping, while inputs
    // that are filled in by default are zero with the unsigned one.
    want.push_back(call("glCombinerInputNV",
                        {GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_TEXTURE1_ARB, GL_SIGNED_IDENTITY_NV, GL_RGB}));
    for (uint64_t v : {GL_VARIABLE_C_NV, GL_VARIABLE_D_NV})
        want.push_back(call("glCombinerInputNV", {GL_COMBINER0_NV, GL_RGB, v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}));
    // The first output takes A * B, here spare0, and the other two are discarded. The 1 among the
    // last three flags marks A * B as a dot product.
    want.push_back(call("glCombinerOutputNV", {GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, 0,
                                               0, 1, 0, 0}));
    for (uint64_t v = GL_VARIABLE_A_NV; v <= GL_VARIABLE_D_NV; ++v)
        want.push_back(
            call("glCombinerInputNV", {GL_COMBINER0_NV, GL_ALPHA, v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA}));
    want.push_back(call("glCombinerOutputNV", {GL_COMBINER0_NV, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV,
                                               0, 0, 0, 0, 0}));
    // combiner 1: default colour portion, a mux into spare1 scaled by four
    for (uint64_t v = GL_VARIABLE_A_NV; v <= GL_VARIABLE_D_NV; ++v)
        want.push_back(call("glCombinerInputNV", {GL_COMBINER1_NV, GL_RGB, v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}));
    want.push_back(call("glCombinerOutputNV", {GL_COMBINER1_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, 0,
                                               0, 0, 0, 0}));
    // The statement tex0 * col0 ? tex1 is spread over the four inputs: A is tex0, B is col0 and C
    // is tex1.
    want.push_back(call("glCombinerInputNV", {GL_COMBINER1_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB,
                                              GL_SIGNED_IDENTITY_NV, GL_ALPHA}));
    want.push_back(call("glCombinerInputNV", {GL_COMBINER1_NV, GL_ALPHA, GL_VARIABLE_B_NV, GL_PRIMARY_COLOR_NV,
                                              GL_SIGNED_IDENTITY_NV, GL_ALPHA}));
    want.push_back(call("glCombinerInputNV", {GL_COMBINER1_NV, GL_ALPHA, GL_VARIABLE_C_NV, GL_TEXTURE1_ARB,
                                              GL_SIGNED_IDENTITY_NV, GL_ALPHA}));
    // The text gives no factor for tex1, so D has to be one. It is made by inverting zero: 1 - 0 =
    // 1, and C * D stays tex1.
    want.push_back(call("glCombinerInputNV",
                        {GL_COMBINER1_NV, GL_ALPHA, GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA}));
    // The result goes to the third output, the one for the sum, and the last flag turns that sum
    // into a mux. The first two outputs are discarded.
    want.push_back(call("glCombinerOutputNV", {GL_COMBINER1_NV, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE1_NV,
                                               GL_SCALE_BY_FOUR_NV, 0, 0, 0, 1}));
    for (uint64_t v = GL_VARIABLE_A_NV; v <= GL_VARIABLE_C_NV; ++v)
        want.push_back(call("glFinalCombinerInputNV", {v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}));
    want.push_back(call("glFinalCombinerInputNV", {GL_VARIABLE_D_NV, GL_TEXTURE2_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB}));
    want.push_back(call("glFinalCombinerInputNV", {GL_VARIABLE_E_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}));
    want.push_back(call("glFinalCombinerInputNV", {GL_VARIABLE_F_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}));
    want.push_back(call("glFinalCombinerInputNV", {GL_VARIABLE_G_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA}));
    // Set by the clamp_color_sum() statement; without it the value sent is 0.
    want.push_back(call("glCombinerParameteriNV", {GL_COLOR_SUM_CLAMP_NV, GL_TRUE}));
    want.push_back(call("glCombinerParameteriNV", {GL_NUM_GENERAL_COMBINERS_NV, 2}));
    // One constant inside a combiner's braces is enough to enable the per stage constants. The
    // call comes after the combiners but still inside the list.
    want.push_back(call("glEnable", {GL_PER_STAGE_CONSTANTS_NV}));
    want.push_back(call("glEndList"));
    EXPECT_EQ(calls(), want);
    // The global constant, then the stage constant of combiner 0.
    EXPECT_EQ(vectors_sent, (std::vector<std::vector<float>>{{0.25f, 0.5f, 0.75f, 1.0f}, {1, 0, 0, 1}}));
}

TEST_F(lang_replay_test_t, nvrc_stage_constants_without_combiners2_are_reported_and_not_sent)
{
    // Written inside the braces, const0 belongs to the combiner and is not the global constant of
    // the same name.
    nvrc_record_t r = parse_nvrc("!!RC1.0\n{ const0 = {1, 0, 0, 1}; rgb { spare0 = const0; } }\n"
                                                "out.rgb = spare0;");
    nvrc_replay(gl, r, false, "red.nvrc");
    EXPECT_TRUE(capture.has("[ogldrv:nvrc] program (red.nvrc) is using per stage constants")) << capture.all();
    // The constant is dropped altogether and not sent as a global constant instead.
    EXPECT_TRUE(vectors_sent.empty());
    trace_t sent = calls();
    for (const std::string& c : sent)
        EXPECT_EQ(c.find("PER_STAGE"), std::string::npos);
    EXPECT_EQ(sent.back(), "glEndList");
    // The combiner count directly before glEndList shows that per stage constants are neither
    // enabled nor disabled on such a device.
    EXPECT_EQ(sent[sent.size() - 2], call("glCombinerParameteriNV", {GL_NUM_GENERAL_COMBINERS_NV, 1}));
}

TEST_F(lang_replay_test_t, nvrc_offset_and_constant_eye_stages_send_their_numbers)
{
    nvrc_record_t r = parse_nvrc(
        "!!TS1.0\noffset_2d(tex0, 1, 2, 3, 4);\ndot_product_reflect_cube_map_const_eye_1of3(tex0, 7, 8, 9);\n"
        "dot_product_reflect_cube_map_const_eye_2of3(tex0);\ndot_product_reflect_cube_map_const_eye_3of3(tex0);\n"
        "!!RC1.0\nout.rgb = tex3;");
    nvrc_replay(gl, r, true, "test.nvrc");
    trace_t sent = calls();
    const uint64_t ts = GL_TEXTURE_SHADER_NV;
    // The two glTexEnvf lines are put together by hand because call() takes whole numbers. The
    // offset matrix and the eye are missing here, since they go to vectors_sent. The first two
    // reflect stages are plain dot products and only the third, on unit 3, names the cube map
    // operation. Without expand() the mapping is the unsigned identity.
    trace_t want_start = {
        call("glGenLists", {1}),
        call("glNewList", {0, GL_COMPILE_AND_EXECUTE}),
        call("glActiveTextureARB", {GL_TEXTURE0_ARB}),
        call("glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_OFFSET_TEXTURE_2D_NV}),
        "glTexEnvf " + std::to_string(ts) + " " + std::to_string(GL_OFFSET_TEXTURE_BIAS_NV) + " " + std::to_string(0.0),
        "glTexEnvf " + std::to_string(ts) + " " + std::to_string(GL_OFFSET_TEXTURE_SCALE_NV) + " " + std::to_string(0.0),
        call("glActiveTextureARB", {GL_TEXTURE1_ARB}),
        call("glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_DOT_PRODUCT_NV}),
        call("glTexEnvi", {ts, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GL_UNSIGNED_IDENTITY_NV}),
        call("glTexEnvi", {ts, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0_ARB}),
        call("glActiveTextureARB", {GL_TEXTURE2_ARB}),
        call("glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_DOT_PRODUCT_NV}),
        call("glTexEnvi", {ts, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GL_UNSIGNED_IDENTITY_NV}),
        call("glTexEnvi", {ts, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0_ARB}),
        call("glActiveTextureARB", {GL_TEXTURE3_ARB}),
        call("glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV}),
        call("glTexEnvi", {ts, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GL_UNSIGNED_IDENTITY_NV}),
        call("glTexEnvi", {ts, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0_ARB}),
        call("glActiveTextureARB", {GL_TEXTURE0_ARB}),
    };
    // Guards the slice below, which would run past the end of a shorter trace. Only the beginning
    // is compared, up to the return to unit 0; the combiner calls behind it are left out.
    ASSERT_GE(sent.size(), want_start.size());
    EXPECT_EQ(trace_t(sent.begin(), sent.begin() + long(want_start.size())), want_start);
    // The offset matrix kept as a, c, b, d; the eye of the first stage sent with the third.
    EXPECT_EQ(vectors_sent, (std::vector<std::vector<float>>{{1, 3, 2, 4}, {7, 8, 9}}));
}

TEST_F(lang_replay_test_t, fgl_stages_set_their_environment_unit_by_unit)
{
    std::string text = "modulate {}\ncombine { const = {1, 0, 0, 1}; rgb { result = 2 * (tex + prev); } }";
    fgl_program_t p;
    ASSERT_TRUE(fgl_parse("test.fgl", text.data(), text.size(), &p));
    fgl_replay(gl, p, false);
    const uint64_t env = GL_TEXTURE_ENV;
    // The sum tex + prev becomes GL_ADD with the texture as source 0 and the previous stage as
    // source 1, and the factor 2 becomes the colour scale. The text has no alpha portion, so alpha
    // is replaced by the previous stage's alpha at scale 1.
    trace_t want = {
        call("glGenLists", {1}),
        call("glNewList", {0, GL_COMPILE_AND_EXECUTE}),
        call("glActiveTextureARB", {GL_TEXTURE0_ARB}),
        call("glTexEnvi", {env, GL_TEXTURE_ENV_MODE, GL_MODULATE}),
        call("glActiveTextureARB", {GL_TEXTURE1_ARB}),
        call("glTexEnvi", {env, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB}),
        call("glTexEnvi", {env, GL_COMBINE_RGB_ARB, GL_ADD}),
        call("glTexEnvi", {env, GL_SOURCE0_RGB_ARB, GL_TEXTURE}),
        call("glTexEnvi", {env, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR}),
        call("glTexEnvi", {env, GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB}),
        call("glTexEnvi", {env, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR}),
        call("glTexEnvi", {env, GL_RGB_SCALE_ARB, 2}),
        call("glTexEnvi", {env, GL_COMBINE_ALPHA_ARB, GL_REPLACE}),
        call("glTexEnvi", {env, GL_SOURCE0_ALPHA_ARB, GL_PREVIOUS_ARB}),
        call("glTexEnvi", {env, GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA}),
        call("glTexEnvi", {env, GL_ALPHA_SCALE, 1}),
        call("glActiveTextureARB", {GL_TEXTURE0_ARB}),
        call("glEndList"),
    };
    EXPECT_EQ(calls(), want);
    // The stage's const is sent through glTexEnvfv, so it shows up here and not in the trace
    // above.
    EXPECT_EQ(vectors_sent, (std::vector<std::vector<float>>{{1, 0, 0, 1}}));

    // With the route extension each portion also sends its output route.
    fgl_replay(gl, p, true);
    trace_t routed = calls();
    // Two more calls, one for the colour and one for the alpha portion of the combine stage. The
    // modulate stage has no portions and gets none.
    EXPECT_EQ(routed.size(), want.size() + 2);
    // Index 12 is the place right after the colour scale, which is call 11 in the list above, so
    // the route closes its portion.
    EXPECT_EQ(routed[12], call("glTexEnvi", {env, 0x8748, 0}));
}

TEST_F(lang_replay_test_t, atifs_masks_choose_the_colour_and_alpha_operations)
{
    // The four output instructions cover the mask cases: alpha alone, the three colours, no mask,
    // and a mix of some colours with alpha.
    std::string text =
        "StartConstants;\nConstant c1 = {1, 0.5};\nEndConstants;\n"
        "StartPrelimPass;\nSampleMap r0, t0.str;\nEndPass;\n"
        "StartOutputPass;\nMOV r0.a, c0;\nMOV r0.rgb, c0;\nMOV r0, c0;\nADD r0.rga, r1, r2;\nEndPass;";
    atifs_program_t p;
    ASSERT_TRUE(atifs_parse("test.atifs", text.data(), text.size(), &p));
    atifs_replay(gl, p);
    const uint64_t mov = GL_MOV_ATI, r0 = GL_REG_0_ATI, c0 = GL_CON_0_ATI;
    // The mask bits are 1 for red, 2 for green and 4 for blue. So .a sends only an alpha
    // operation, .rgb only a colour operation with 1 + 2 + 4 = 7, no mask sends both with 0, and
    // .rga sends a colour operation with 1 + 2 = 3 and an alpha one. The pass statements leave no
    // call of their own, and the twin's shader name is 0.
    trace_t want = {
        call("glGenFragmentShadersATI", {1}),
        call("glBindFragmentShaderATI", {0}),
        call("glBeginFragmentShaderATI"),
        call("glSampleMapATI", {r0, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ATI}),
        call("glAlphaFragmentOp1ATI", {mov, r0, 0, c0, 0, 0}),
        call("glColorFragmentOp1ATI", {mov, r0, 7, 0, c0, 0, 0}),
        call("glColorFragmentOp1ATI", {mov, r0, 0, 0, c0, 0, 0}),
        call("glAlphaFragmentOp1ATI", {mov, r0, 0, c0, 0, 0}),
        call("glColorFragmentOp2ATI", {GL_ADD_ATI, r0, 3, 0, GL_REG_1_ATI, 0, 0, GL_REG_2_ATI, 0, 0}),
        call("glAlphaFragmentOp2ATI", {GL_ADD_ATI, r0, 0, GL_REG_1_ATI, 0, 0, GL_REG_2_ATI, 0, 0}),
        call("glEndFragmentShaderATI"),
    };
    EXPECT_EQ(calls(), want);
    // The text gives c1 only two components and the other two are filled with zeros. The override
    // notes the values but not the register.
    EXPECT_EQ(vectors_sent, (std::vector<std::vector<float>>{{1, 0.5f, 0, 0}}));
}

}  // namespace
