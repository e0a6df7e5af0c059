// Register-combiner language tests: default and general combiners, operand mappings, the final combiner, texture shaders and limits
#include <gtest/gtest.h>

#include <string>

#include "drivers/ogldrv/ogl_gl.h"
#include "drivers/ogldrv/ogl_nvrc_parse.h"
#include "tests/mvcore/message_capture.h"

using namespace morva;

namespace {

// Feeds short register-combiner programs to nvrc_parse() and compares the record it fills with the
// expected GL enums. The fixture has a single record that each parse fills again, so checks must
// come before the next parse, also when they go through a reference from portion_of(). Operands
// are compared as triples of register, mapping and usage, and the helpers take a label so that a
// failing table row can be recognised. Messages collect in `capture`, which serves both to check
// error texts and to explain a parse that failed unexpectedly.
struct input_t {
    uint32_t reg, mapping, usage;
};

struct nvrc_parse_test_t : ::testing::Test {
    bool parse(const std::string& text) { return nvrc_parse("test.nvrc", text.data(), text.size(), &record); }
    // Parses one general combiner (with a final statement after it) and gives its portion.
    const nvrc_portion_t& portion_of(const std::string& combiner, bool alpha = false)
    {
        // The final statement is added because a program without one is refused. EXPECT is used
        // since a gtest ASSERT cannot return from a function that yields a value; after a failure
        // the caller still gets a reference, with contents that mean little.
        EXPECT_TRUE(parse("!!RC1.0\n" + combiner + "\nout.rgb = spare0;")) << combiner << "\n" << capture.all();
        EXPECT_EQ(record.general_count, 1u);
        return alpha ? record.general[0].alpha : record.general[0].color;
    }
    static void expect_input(const nvrc_input_t& in, input_t want, const std::string& what)
    {
        EXPECT_EQ(in.reg, want.reg) << what;
        EXPECT_EQ(in.mapping, want.mapping) << what;
        EXPECT_EQ(in.usage, want.usage) << what;
    }
    // Checks only as many inputs as `want` lists, so a shorter list leaves the rest untested.
    // Letters count from the pointer passed in: given `in + 4`, a failure on E is reported as
    // input A.
    static void expect_inputs(const nvrc_input_t* in, std::initializer_list<input_t> want, const std::string& what)
    {
        int i = 0;
        for (const input_t& w : want) {
            expect_input(in[i], w, what + " input " + char('A' + i));
            ++i;
        }
    }
    // Describes an unused portion: four zero inputs in the portion's own usage, and all three
    // outputs discarded.
    static void expect_discarding(const nvrc_portion_t& p, uint32_t usage, const std::string& what)
    {
        const input_t zero = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, usage};
        expect_inputs(p.in, {zero, zero, zero, zero}, what);
        EXPECT_EQ(p.ab_out, uint32_t(GL_DISCARD_NV)) << what;
        EXPECT_EQ(p.cd_out, uint32_t(GL_DISCARD_NV)) << what;
        EXPECT_EQ(p.sum_out, uint32_t(GL_DISCARD_NV)) << what;
        // The OR is 0 only if each of the five fields is 0, so one check covers them all.
        EXPECT_EQ(p.scale | p.bias | p.ab_dot | p.cd_dot | p.mux_sum, 0u) << what;
    }

    message_capture_t capture;
    nvrc_record_t record;
};

const uint32_t T0 = GL_TEXTURE0_ARB, T1 = GL_TEXTURE1_ARB, T2 = GL_TEXTURE2_ARB, C0 = GL_PRIMARY_COLOR_NV;
const uint32_t SI = GL_SIGNED_IDENTITY_NV, UI = GL_UNSIGNED_IDENTITY_NV, UINV = GL_UNSIGNED_INVERT_NV;
// There is no register holding one, so it is written as the zero register with the inverting
// mapping: 1 - 0 = 1.
const input_t ZERO_RGB = {GL_ZERO, UI, GL_RGB}, ONE_RGB = {GL_ZERO, UINV, GL_RGB};

TEST_F(nvrc_parse_test_t, a_final_statement_alone_gets_one_discarding_combiner)
{
    ASSERT_TRUE(parse("!!RC1.0\nout.rgb = tex0;")) << capture.all();
    EXPECT_EQ(record.general_count, 1u);
    expect_discarding(record.general[0].color, GL_RGB, "colour");
    expect_discarding(record.general[0].alpha, GL_ALPHA, "alpha");
    // The final combiner computes A*B + (1-A)*C + D, so a plain assignment needs only D, at index
    // 3, with A, B and C zero. Index 6 is G, the alpha output, which is zero when no out.a is
    // given.
    expect_inputs(record.final.in, {ZERO_RGB, ZERO_RGB, ZERO_RGB, {T0, UI, GL_RGB}, ZERO_RGB, ZERO_RGB,
                                    {GL_ZERO, UI, GL_ALPHA}},
                  "final");
    EXPECT_EQ(record.final.clamp, 0u);
    EXPECT_EQ(record.texture_shader, 0u);
    EXPECT_EQ(record.constant_mask, 0u);
    EXPECT_EQ(capture.entries.size(), 0u) << capture.all();
}

TEST_F(nvrc_parse_test_t, the_texture_shader_section_fills_its_stages_in_order)
{
    ASSERT_TRUE(parse("!!TS1.0\ntexture_2d();\ndot_product_2d_1of2(expand(tex0));\ndot_product_2d_2of2(expand(tex0));\n"
                      "nop();\n!!RC1.0\nout.rgb = tex2;"))
        << capture.all();
    EXPECT_EQ(record.texture_shader, 1u);
    EXPECT_EQ(record.stages[0].operation, uint32_t(GL_TEXTURE_2D));
    // The first half of the pair is a bare dot product; the texture lookup belongs to the second
    // half, in the following stage.
    EXPECT_EQ(record.stages[1].operation, uint32_t(GL_DOT_PRODUCT_NV));
    EXPECT_EQ(record.stages[2].operation, uint32_t(GL_DOT_PRODUCT_TEXTURE_2D_NV));
    EXPECT_EQ(record.stages[3].operation, uint32_t(GL_NONE));
    for (int s = 1; s <= 2; ++s) {
        EXPECT_EQ(record.stages[s].previous, T0) << s;
        EXPECT_EQ(record.stages[s].mapping, uint32_t(GL_EXPAND_NORMAL_NV)) << s;
    }
    expect_input(record.final.in[3], {T2, UI, GL_RGB}, "D");
}

TEST_F(nvrc_parse_test_t, texture_shader_arguments_keep_matrix_order_previous_stage_and_eye)
{
    ASSERT_TRUE(parse("ts {\noffset_2d_scale(tex0, 1, 2, 3, 4, 0.5, 2);\ndependent_ar(tex[1]);\n"
                      "dot_product_reflect_cube_map_const_eye_1of3(tex1, 7, 8, 9);\n"
                      "cull_fragment(gequal, less, less, gequal);\n}\nrc { out.a = one; }"))
        << capture.all();
    const nvrc_stage_t& offset = record.stages[0];
    EXPECT_EQ(offset.operation, uint32_t(GL_OFFSET_TEXTURE_2D_NV));
    // The four matrix arguments 1, 2, 3, 4 are stored with the middle two exchanged, which
    // transposes the 2x2 matrix. Bias and scale keep their written order.
    const float matrix[4] = {1, 3, 2, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(offset.matrix[i], matrix[i]) << i;
    EXPECT_EQ(offset.bias, 0.5f);
    EXPECT_EQ(offset.scale, 2.0f);
    EXPECT_EQ(record.stages[1].operation, uint32_t(GL_DEPENDENT_AR_TEXTURE_2D_NV));
    EXPECT_EQ(record.stages[1].previous, T1);
    // A stage argument without a mapping gets unsigned identity, whereas a bare operand in a
    // general combiner gets signed identity.
    EXPECT_EQ(record.stages[2].mapping, UI);
    EXPECT_EQ(record.stages[3].operation, uint32_t(GL_CULL_FRAGMENT_NV));
    expect_input(record.final.in[6], {GL_ZERO, UINV, GL_ALPHA}, "G");

    // The eye given with the first stage of the constant-eye form reaches the stage that reflects.
    ASSERT_TRUE(parse("!!TS1.0\ndot_product_reflect_cube_map_const_eye_1of3(expand(tex0), 7, 8, 9);\n"
                      "dot_product_reflect_cube_map_const_eye_2of3(expand(tex0));\n"
                      "dot_product_reflect_cube_map_const_eye_3of3(expand(tex0));\n!!RC1.0\nout.rgb = tex3;"))
        << capture.all();
    // The previous parse left cull_fragment in this stage, so GL_NONE also shows that the record
    // is reset between parses.
    EXPECT_EQ(record.stages[3].operation, uint32_t(GL_NONE));
    EXPECT_EQ(record.stages[2].operation, uint32_t(GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV));
    EXPECT_EQ(record.stages[2].eye[0], 7.0f);
    EXPECT_EQ(record.stages[2].eye[2], 9.0f);
}

TEST_F(nvrc_parse_test_t, products_fill_the_inputs_and_outputs_in_statement_order)
{
    const nvrc_portion_t& dot = portion_of("{ rgb { spare0 = tex0 . tex1; } }");
    expect_inputs(dot.in, {{T0, SI, GL_RGB}, {T1, SI, GL_RGB}, ZERO_RGB, ZERO_RGB}, "dot");
    EXPECT_EQ(dot.ab_dot, 1u);
    EXPECT_EQ(dot.ab_out, uint32_t(GL_SPARE0_NV));
    EXPECT_EQ(dot.cd_out, uint32_t(GL_DISCARD_NV));

    const nvrc_portion_t& two = portion_of(
        "{ rgb { spare0 = tex0 * col0; spare1 = -expand(tex1); discard = sum(); scale_by_two(); } }");
    // The second statement has a single operand, so its product is completed with one as D. The
    // minus sign has no field of its own: it is folded into the mapping, turning expand into
    // GL_EXPAND_NEGATE_NV.
    expect_inputs(two.in, {{T0, SI, GL_RGB}, {C0, SI, GL_RGB}, {T1, GL_EXPAND_NEGATE_NV, GL_RGB}, ONE_RGB}, "mul mul");
    EXPECT_EQ(two.ab_out, uint32_t(GL_SPARE0_NV));
    EXPECT_EQ(two.cd_out, uint32_t(GL_SPARE1_NV));
    EXPECT_EQ(two.sum_out, uint32_t(GL_DISCARD_NV));
    EXPECT_EQ(two.scale, uint32_t(GL_SCALE_BY_TWO_NV));
    EXPECT_EQ(two.ab_dot | two.cd_dot | two.mux_sum, 0u);

    const nvrc_portion_t& mux = portion_of("{ rgb { spare0 = tex0 * col0; spare1 = tex1; spare0 = mux(); } }");
    EXPECT_EQ(mux.sum_out, uint32_t(GL_SPARE0_NV));
    // mux() and sum() write the same sum_out; only this flag tells them apart.
    EXPECT_EQ(mux.mux_sum, 1u);

    // Among the uncommented rows, fog may be read but not written, discard may be written but not
    // read, and unsigned has no negated mapping. Empty portions and empty combiners are errors,
    // not defaults.
    const char* refused[] = {
        "{ rgb { spare0 = mux(); } }",
        "{ rgb { spare0 = tex0 . tex1; spare1 = tex0; spare0 = sum(); } }",  // mux and sum follow two muls only
        "{ rgb { spare0 = tex0 + tex1; spare1 = tex0; } }",                 // an implicit statement stands alone
        "{ rgb { spare0 = tex0; spare0 = tex0; spare0 = tex0; } }",
        "{ rgb { fog = tex0; } }",
        "{ rgb { spare0 = discard; } }",
        "{ rgb { spare0 = -unsigned(tex0); } }",
        "{ rgb { } }",
        "{ }",
    };
    for (const char* text : refused)
        EXPECT_FALSE(parse(std::string("!!RC1.0\n") + text + "\nout.rgb = spare0;")) << text;
}

TEST_F(nvrc_parse_test_t, implicit_statements_set_all_four_inputs_and_the_sum)
{
    struct case_t {
        const char* statement;
        input_t a, b, c, d;
        uint32_t mux;
    };
    const input_t t0 = {T0, SI, GL_RGB}, t1 = {T1, SI, GL_RGB}, t2 = {T2, SI, GL_RGB}, c0 = {C0, SI, GL_RGB};
    // The hardware form is A*B + C*D, or a choice between the two products for `?`, and a missing
    // factor becomes one. tex0 * (tex1 + tex2) is spread out as tex0*tex1 + tex0*tex2, so tex0
    // fills both A and C. lerp(tex0, tex1, tex2) becomes tex0*tex1 + (1-tex0)*tex2, with the
    // weight unsigned in A and inverted in C; for a weight of one, C turns into plain zero.
    const case_t cases[] = {
        {"spare0 = tex0 * col0 ? tex1;", t0, c0, t1, ONE_RGB, 1},
        {"spare0 = tex0 * col0 ? tex1 * tex2;", t0, c0, t1, t2, 1},
        {"spare0 = tex0 ? tex1 * tex2;", t0, ONE_RGB, t1, t2, 1},
        {"spare0 = tex0 ? tex1;", t0, ONE_RGB, t1, ONE_RGB, 1},
        {"spare0 = tex0 * col0 + tex1 * tex2;", t0, c0, t1, t2, 0},
        {"spare0 = tex0 * (tex1 + tex2);", t0, t1, t0, t2, 0},
        {"spare0 = (tex1 + tex2) * tex0;", t0, t1, t0, t2, 0},
        {"spare0 = tex0 * col0 + tex1;", t0, c0, t1, ONE_RGB, 0},
        {"spare0 = tex0 + tex1 * tex2;", t0, ONE_RGB, t1, t2, 0},
        {"spare0 = tex0 + tex1;", t0, ONE_RGB, t1, ONE_RGB, 0},
        {"spare0 = lerp(tex0, tex1, tex2);", {T0, UI, GL_RGB}, t1, {T0, UINV, GL_RGB}, t2, 0},
        {"spare0 = lerp(one, tex1, tex2);", ONE_RGB, t1, ZERO_RGB, t2, 0},
    };
    for (const case_t& c : cases) {
        const nvrc_portion_t& p = portion_of(std::string("{ rgb { ") + c.statement + " } }");
        expect_inputs(p.in, {c.a, c.b, c.c, c.d}, c.statement);
        EXPECT_EQ(p.sum_out, uint32_t(GL_SPARE0_NV)) << c.statement;
        // An implicit statement has one target, and it receives the sum, so the separate products
        // must not be written anywhere.
        EXPECT_EQ(p.ab_out, uint32_t(GL_DISCARD_NV)) << c.statement;
        EXPECT_EQ(p.cd_out, uint32_t(GL_DISCARD_NV)) << c.statement;
        EXPECT_EQ(p.mux_sum, c.mux) << c.statement;
    }
}

TEST_F(nvrc_parse_test_t, operand_mappings_and_the_register_one_realised_as_zero)
{
    struct case_t {
        const char* operand;
        uint32_t reg, mapping;
    };
    // Rows with `one` apply a mapping to register zero that yields the wanted value. Expand normal
    // gives 2*0 - 1 = -1 for -one, expand negate gives -2*0 + 1 = 1 for expand(one), and half bias
    // negate gives -0 + 0.5 = 0.5 for half_bias(one).
    const case_t cases[] = {
        {"tex1", T1, SI},
        {"-tex1", T1, GL_SIGNED_NEGATE_NV},
        {"expand(tex1)", T1, GL_EXPAND_NORMAL_NV},
        {"-expand(tex1)", T1, GL_EXPAND_NEGATE_NV},
        {"half_bias(tex1)", T1, GL_HALF_BIAS_NORMAL_NV},
        {"-half_bias(tex1)", T1, GL_HALF_BIAS_NEGATE_NV},
        {"unsigned(tex1)", T1, UI},
        {"unsigned_invert(tex1)", T1, UINV},
        {"one", GL_ZERO, UINV},
        {"-one", GL_ZERO, GL_EXPAND_NORMAL_NV},
        {"expand(one)", GL_ZERO, GL_EXPAND_NEGATE_NV},
        {"-expand(one)", GL_ZERO, GL_EXPAND_NORMAL_NV},
        {"half_bias(one)", GL_ZERO, GL_HALF_BIAS_NEGATE_NV},
        {"-half_bias(one)", GL_ZERO, GL_HALF_BIAS_NORMAL_NV},
        {"unsigned(one)", GL_ZERO, UINV},
        {"unsigned_invert(one)", GL_ZERO, UI},
        {"zero", GL_ZERO, SI},
        {"const[1]", GL_CONSTANT_COLOR1_NV, SI},
        {"fog", GL_FOG, SI},
    };
    for (const case_t& c : cases) {
        // The operand under test is written first in the product so that it lands in input A, at
        // index 0.
        const nvrc_portion_t& p = portion_of(std::string("{ rgb { spare0 = ") + c.operand + " * tex0; } }");
        expect_input(p.in[0], {c.reg, c.mapping, GL_RGB}, c.operand);
    }
    // Components: given ones hold; otherwise the portion's own.
    const nvrc_portion_t& alpha = portion_of("{ alpha { spare0 = tex0 * col0.b; } }", true);
    expect_inputs(alpha.in, {{T0, SI, GL_ALPHA}, {C0, SI, GL_BLUE}}, "alpha portion");
    // This reads the record of the parse just above: only an alpha portion was written, so the
    // colour one must hold the discarding defaults.
    expect_discarding(record.general[0].color, GL_RGB, "absent colour portion");
    const nvrc_portion_t& rgb = portion_of("{ rgb { spare0 = tex0.a * fog.rgb; } }");
    expect_inputs(rgb.in, {{T0, SI, GL_ALPHA}, {GL_FOG, SI, GL_RGB}}, "rgb portion");
}

TEST_F(nvrc_parse_test_t, the_final_combiner_forms_and_its_optional_statements)
{
    struct case_t {
        const char* statement;
        input_t a, b, c, d;
    };
    // Final combiner operands default to unsigned identity, unlike the signed identity of the
    // general combiners.
    const input_t t0 = {T0, UI, GL_RGB}, t1 = {T1, UI, GL_RGB}, t2 = {T2, UI, GL_RGB}, c0 = {C0, UI, GL_RGB};
    // All forms are fitted to A*B + (1-A)*C + D. A lone product leaves C and D zero, and tex0 +
    // col0 becomes tex0*one + col0, using A, B and D. The order around the plus sign does not
    // matter for lerp. final_product and color_sum are accepted as D with the mapping written
    // around them.
    const case_t cases[] = {
        {"out.rgb = lerp(tex0, tex1, tex2) + col0;", t0, t1, t2, c0},
        {"out.rgb = col0 + lerp(tex0, tex1, tex2);", t0, t1, t2, c0},
        {"out.rgb = lerp(tex0, tex1, tex2);", t0, t1, t2, ZERO_RGB},
        {"out.rgb = tex0 * tex1 + col0;", t0, t1, ZERO_RGB, c0},
        {"out.rgb = tex0 * tex1;", t0, t1, ZERO_RGB, ZERO_RGB},
        {"out.rgb = tex0 + col0;", t0, ONE_RGB, ZERO_RGB, c0},
        {"out.rgb = unsigned_invert(final_product);", ZERO_RGB, ZERO_RGB, ZERO_RGB,
         {GL_E_TIMES_F_NV, UINV, GL_RGB}},
        {"out.rgb = unsigned(color_sum);", ZERO_RGB, ZERO_RGB, ZERO_RGB,
         {GL_SPARE0_PLUS_SECONDARY_COLOR_NV, UI, GL_RGB}},
    };
    for (const case_t& c : cases) {
        ASSERT_TRUE(parse(std::string("rc ") + c.statement)) << c.statement << capture.all();
        expect_inputs(record.final.in, {c.a, c.b, c.c, c.d}, c.statement);
    }
    ASSERT_TRUE(parse("!!RC1.0 {\nfinal_product = tex0 * col0.a;\nclamp_color_sum();\nout.a = tex1.b;\n"
                      "out.rgb = final_product;\n}"))
        << capture.all();
    // Offset 4 skips A to D: final_product fills E and F, and out.a fills G. A component given in
    // the text, such as .a or .b, replaces the default usage.
    expect_inputs(record.final.in + 4, {t0, {C0, UI, GL_ALPHA}, {T1, UI, GL_BLUE}}, "E F G");
    EXPECT_EQ(record.final.clamp, uint32_t(GL_TRUE));
    // The refusals are, in order: no final statement, out.rgb given twice, a clamp placed after
    // out.rgb, a negated final operand, a missing header and an unmatched closing brace.
    const char* refused[] = {"!!RC1.0", "!!RC1.0 out.rgb = tex0; out.rgb = tex1;",
                             "!!RC1.0 out.rgb = tex0; clamp_color_sum();", "!!RC1.0 out.rgb = -tex0;",
                             "out.rgb = tex0;", "!!RC1.0 out.rgb = tex0; }"};
    for (const char* text : refused)
        EXPECT_FALSE(parse(text)) << text;
}

TEST_F(nvrc_parse_test_t, constants_are_kept_by_index_and_limits_refuse_the_file)
{
    ASSERT_TRUE(parse("!!QVZRC1.0 !!RC1.0\nconst1 = {0.5, 1};\n{ const0 = {1, 0, 0, 1}; rgb { spare0 = const0; } }\n"
                      "out.rgb = spare0;"))
        << capture.all();
    // The mask has one bit per constant index, so const1 alone gives 2. const0 is declared inside
    // a combiner and marks that combiner's own mask instead; otherwise this would read 3.
    EXPECT_EQ(record.constant_mask, 2u);
    EXPECT_EQ(record.constant[1][0], 0.5f);
    EXPECT_EQ(record.constant[1][1], 1.0f);
    // Only two components were given for const1, and the third reads as zero.
    EXPECT_EQ(record.constant[1][2], 0.0f);
    EXPECT_EQ(record.general[0].constant_mask, 1u);
    EXPECT_EQ(record.general[0].constant[0][3], 1.0f);

    std::string combiners = "!!RC1.0\n";
    for (int i = 0; i < 8; ++i)
        combiners += "{ rgb { spare0 = tex0; } }\n";
    EXPECT_TRUE(parse(combiners + "out.rgb = spare0;"));
    EXPECT_EQ(record.general_count, 8u);
    EXPECT_FALSE(parse(combiners + "{ rgb { spare0 = tex0; } }\nout.rgb = spare0;"));
    EXPECT_TRUE(capture.has("[frc_parse] max general combiner limit exceeded in (test.nvrc) at line 10 - token [{]"))
        << capture.all();

    EXPECT_FALSE(parse("!!TS1.0 nop(); nop(); nop(); nop();\nnop();\n!!RC1.0 out.rgb = tex0;"));
    EXPECT_TRUE(capture.has("[frc_parse] max texture shader stage limit exceeded in (test.nvrc) at line 2 - token [nop]"))
        << capture.all();
}

TEST_F(nvrc_parse_test_t, unknown_characters_are_reported_and_skipped_and_syntax_errors_located)
{
    // An unknown character is only reported: the parser skips it and the statement still counts,
    // so the parse succeeds.
    EXPECT_TRUE(parse("!!RC1.0\nout.rgb = tex0 @;"));
    EXPECT_TRUE(capture.has("unknown token : [@]")) << capture.all();
    capture.entries.clear();
    // The second factor is missing, so the error names the semicolon found in its place and the
    // line it is on.
    EXPECT_FALSE(parse("!!RC1.0\n{ rgb {\nspare0 = tex0 * ;\n} }\nout.rgb = spare0;"));
    EXPECT_TRUE(capture.has("[frc_parse] syntax error in (test.nvrc) at line 3 - token [;]")) << capture.all();
    // Empty text has no header and no final statement, so it is refused and not taken as an empty
    // program.
    EXPECT_FALSE(parse(""));
}

}  // namespace
