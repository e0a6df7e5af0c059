// Texture-combiner language tests: stages, portions, the combine and combine4 expression tables, scales and the stage limit
#include <gtest/gtest.h>

#include <string>

#include "drivers/ogldrv/ogl_fgl_forms.h"
#include "drivers/ogldrv/ogl_fgl_parse.h"
#include "drivers/ogldrv/ogl_gl.h"
#include "tests/mvcore/message_capture.h"

using namespace morva;

namespace {

// Parses short texture-combiner programs and checks the stages they produce: mode, function,
// arguments, scale, route and constant colour. All parsing goes through the fixture's parse into
// one shared program, and portion_of returns a reference into it, so a portion has to be checked
// before the next parse. The expression tables list arguments as source and operand pairs in the
// order the parser stores them, which often differs from the order in the text. Rejected programs
// are checked by the false result and in places by the captured message.
struct pair_t {
    uint32_t source, operand;
};

struct fgl_parse_test_t : ::testing::Test {
    bool parse(const std::string& text) { return fgl_parse("test.fgl", text.data(), text.size(), &program); }
    // Parses one stage and gives its colour portion (or alpha portion).
    const fgl_portion_t& portion_of(const std::string& stage, bool alpha = false)
    {
        // These checks do not stop the helper, since gtest's fatal assertions need a void
        // function. After a failed parse the returned portion is whatever the program then holds.
        EXPECT_TRUE(parse(stage)) << stage << "\n" << capture.all();
        EXPECT_EQ(program.count, 1u);
        return alpha ? program.stages[0].alpha : program.stages[0].color;
    }
    static void expect_args(const fgl_portion_t& p, uint32_t function, std::initializer_list<pair_t> args,
                            const std::string& what)
    {
        EXPECT_EQ(p.function, function) << what;
        // A wrong count stops here, before the loop compares arguments that were never set.
        ASSERT_EQ(p.count, args.size()) << what;
        uint32_t i = 0;
        for (const pair_t& a : args) {
            EXPECT_EQ(p.arg[i][0], a.source) << what << " argument " << i;
            EXPECT_EQ(p.arg[i][1], a.operand) << what << " argument " << i;
            ++i;
        }
        // The unused places among the four must be zero. Combining source and operand with a
        // bitwise or gives zero only if both are.
        for (; i < 4; ++i)
            EXPECT_EQ(p.arg[i][0] | p.arg[i][1], 0u) << what << " argument " << i;
    }
    // A portion the text leaves out passes the previous stage's value on unchanged: replace with
    // the previous colour or alpha, scale 1 and no route.
    static void expect_default(const fgl_portion_t& p, bool alpha)
    {
        expect_args(p, GL_REPLACE, {{GL_PREVIOUS_ARB, alpha ? GLenum(GL_SRC_ALPHA) : GLenum(GL_SRC_COLOR)}},
                    alpha ? "default alpha" : "default colour");
        EXPECT_EQ(p.scale, 1);
        EXPECT_EQ(p.route, 0u);
    }

    message_capture_t capture;
    fgl_program_t program;
};

const uint32_t TEX = GL_TEXTURE, PREV = GL_PREVIOUS_ARB, COL = GL_SRC_COLOR, ALPHA = GL_SRC_ALPHA;

TEST_F(fgl_parse_test_t, an_empty_file_and_an_empty_section_have_no_stage)
{
    EXPECT_TRUE(parse(""));
    EXPECT_EQ(program.count, 0u);
    // The hash starts a comment that ends with the line, so the section on the next line is still
    // parsed.
    EXPECT_TRUE(parse("!!FFIX1.0 # nothing\nffix { }"));
    EXPECT_EQ(program.count, 0u);
    // The input ends inside the section, so the message shows an empty token.
    EXPECT_FALSE(parse("ffix {"));
    EXPECT_TRUE(capture.has("[ffix parse] syntax error in (test.fgl) at line 1 - token []")) << capture.all();
}

TEST_F(fgl_parse_test_t, a_classic_stage_then_a_scaled_sum_keeps_the_default_alpha)
{
    ASSERT_TRUE(parse("!!QVZFF1.0\nmodulate {}\ncombine { rgb { result = 2 * (tex + prev); } }")) << capture.all();
    ASSERT_EQ(program.count, 2u);
    EXPECT_EQ(program.stages[0].mode, uint32_t(GL_MODULATE));
    EXPECT_EQ(program.stages[1].mode, uint32_t(GL_COMBINE_ARB));
    // The factor 2 goes into the scale, while the bracketed sum alone decides the function and its
    // two arguments.
    expect_args(program.stages[1].color, GL_ADD, {{TEX, COL}, {PREV, COL}}, "sum");
    EXPECT_EQ(program.stages[1].color.scale, 2);
    expect_default(program.stages[1].alpha, true);
}

TEST_F(fgl_parse_test_t, portions_take_their_channel_and_go_to_the_block_their_name_selects)
{
    const fgl_portion_t& alpha = portion_of("combine { alpha { result = tex; } }", true);
    expect_args(alpha, GL_REPLACE, {{TEX, ALPHA}}, "alpha only");
    expect_default(program.stages[0].color, false);

    // An explicit suffix wins over the portion's channel: tex.a reads alpha even under rgb, while
    // the plain prev beside it reads colour.
    expect_args(portion_of("combine { rgb { result = tex.a * prev; } }"), GL_MODULATE, {{TEX, ALPHA}, {PREV, COL}},
                "alpha of tex under rgb");
    // Two portions in either order; a second takes the block the first did not.
    ASSERT_TRUE(parse("combine { alpha { result = prev; } rgb { result = tex.rgb; } }")) << capture.all();
    expect_args(program.stages[0].alpha, GL_REPLACE, {{PREV, ALPHA}}, "first alpha");
    expect_args(program.stages[0].color, GL_REPLACE, {{TEX, COL}}, "then rgb");
}

TEST_F(fgl_parse_test_t, combine_expressions_give_the_function_and_argument_order_of_the_table)
{
    struct case_t {
        const char* expression;
        uint32_t function;
        std::initializer_list<pair_t> args;
    };
    const uint32_t C = GL_CONSTANT_ARB, P = GL_PRIMARY_COLOR_ARB;
    // Arguments follow the OpenGL functions. Interpolation computes a0 * a2 + a1 * (1 - a2), so
    // the weight that lerp takes first is stored last. Modulate-add computes a0 * a2 + a1, so "tex
    // * prev + const" is stored as tex, const, prev. The constant one is written as zero with an
    // inverting operand, 1 - 0 = 1.
    const case_t cases[] = {
        {"tex", GL_REPLACE, {{TEX, COL}}},
        {"tex - prev", GL_SUBTRACT_ARB, {{TEX, COL}, {PREV, COL}}},
        {"1 * (tex - prev)", GL_SUBTRACT_ARB, {{TEX, COL}, {PREV, COL}}},
        {"tex + prev - 0.5", GL_ADD_SIGNED_ARB, {{TEX, COL}, {PREV, COL}}},
        {"dot(tex, prev)", GL_DOT3_RGB_EXT, {{TEX, COL}, {PREV, COL}}},
        {"lerp(tex.a, prev, tex)", GL_INTERPOLATE_ARB, {{PREV, COL}, {TEX, COL}, {TEX, ALPHA}}},
        {"tex * prev + const", GL_MODULATE_ADD_ATI, {{TEX, COL}, {C, COL}, {PREV, COL}}},
        {"tex + prev * primary", GL_MODULATE_ADD_ATI, {{PREV, COL}, {TEX, COL}, {P, COL}}},
        {"tex * prev + const - 0.5", GL_MODULATE_SIGNED_ADD_ATI, {{TEX, COL}, {C, COL}, {PREV, COL}}},
        {"tex + prev * primary - 0.5", GL_MODULATE_SIGNED_ADD_ATI, {{PREV, COL}, {TEX, COL}, {P, COL}}},
        {"tex * prev - const", GL_MODULATE_SUBTRACT_ATI, {{TEX, COL}, {C, COL}, {PREV, COL}}},
        {"4 * dot(tex, prev)", GL_DOT3_RGB_EXT, {{TEX, COL}, {PREV, COL}}},
        {"unsigned_invert(tex[2].a) * one", GL_MODULATE,
         {{GL_TEXTURE2_ARB, GL_ONE_MINUS_SRC_ALPHA}, {GL_ZERO, GL_ONE_MINUS_SRC_COLOR}}},
        {"zero + col[1]", GL_ADD, {{GL_ZERO, COL}, {FGL_SECONDARY_COLOR_ATIX, COL}}},
    };
    for (const case_t& c : cases)
        expect_args(portion_of(std::string("combine { rgb { result = ") + c.expression + "; } }"), c.function, c.args,
                    c.expression);
}

TEST_F(fgl_parse_test_t, scales_are_truncated_and_routes_name_a_texture_unit)
{
    const fgl_portion_t& p = portion_of("combine { rgb { tex[3] = 1.5 * tex; } }");
    // The scale is kept as an integer, so 1.5 becomes 1.
    EXPECT_EQ(p.scale, 1);
    // Writing to tex[3] instead of result is what sets the route.
    EXPECT_EQ(p.route, uint32_t(GL_TEXTURE3_ARB));
    // This parse refills the program that p refers to, so the checks on p have to come first. A
    // scaled product is accepted without brackets, unlike a scaled sum.
    EXPECT_EQ(portion_of("combine { rgb { result = 4 * tex * prev; } }").scale, 4);
    // Besides the cases explained beside them, these are refused for a sum of two products, which
    // only combine4 takes, an unknown source, a second assignment to result, an unknown target,
    // and a portion inside a classic stage.
    const char* refused[] = {
        "combine { rgb { result = 2 * tex + prev; } }",    // a scaled sum needs its brackets
        "combine { rgb { result = 2 * (tex * prev); } }",  // brackets hold sums only
        "combine { rgb { result = tex * prev + const * primary; } }",
        "combine { rgb { result = tex + prev - tex; } }",  // the signed forms end with a number
        "combine { rgb { result = local; } }",
        "combine { rgb { result = tex; result = prev; } }",
        "combine { rgb { output = tex; } }",
        "replace { rgb { result = tex; } }",
        "combine { rgb { result = 3000000000 * (tex + prev); } }",  // no integer holds the scale
    };
    for (const char* text : refused)
        EXPECT_FALSE(parse(text)) << text;
}

// A combine4 portion always computes a0 * a1 + a2 * a3. Missing factors are filled with one and a
// missing product with zero times zero, so "tex" becomes tex * 1 + 0 * 0, and "tex + prev" becomes
// tex * 1 + prev * 1.
TEST_F(fgl_parse_test_t, combine4_expressions_become_sums_of_two_products)
{
    struct case_t {
        const char* expression;
        uint32_t function;
        std::initializer_list<pair_t> args;
    };
    // Both constants read the source GL_ZERO. The plain operand gives 0 and the inverting one
    // gives 1 - 0 = 1.
    const pair_t one = {GL_ZERO, GL_ONE_MINUS_SRC_COLOR}, zero = {GL_ZERO, GL_SRC_COLOR};
    const uint32_t C = GL_CONSTANT_ARB, P = GL_PRIMARY_COLOR_ARB;
    // lerp(const, tex, prev) expands to tex * const + prev * (1 - const), which is why const
    // appears twice, the second time inverted. For "tex * prev + const" the signed form stores one
    // before const and the unsigned form const before one. The product is the same, but the
    // comparison depends on the order.
    const case_t cases[] = {
        {"tex", GL_ADD, {{TEX, COL}, one, zero, zero}},
        {"tex * prev", GL_ADD, {{TEX, COL}, {PREV, COL}, zero, zero}},
        {"tex + prev", GL_ADD, {{TEX, COL}, one, {PREV, COL}, one}},
        {"tex + prev - 0.5", GL_ADD_SIGNED_EXT, {{TEX, COL}, one, {PREV, COL}, one}},
        {"lerp(const, tex, prev)", GL_ADD, {{TEX, COL}, {C, COL}, {PREV, COL}, {C, GL_ONE_MINUS_SRC_COLOR}}},
        {"tex * prev + const", GL_ADD, {{TEX, COL}, {PREV, COL}, {C, COL}, one}},
        {"tex + prev * const", GL_ADD, {{TEX, COL}, one, {PREV, COL}, {C, COL}}},
        {"tex * prev + const - 0.5", GL_ADD_SIGNED_EXT, {{TEX, COL}, {PREV, COL}, one, {C, COL}}},
        {"tex + prev * const - 0.5", GL_ADD_SIGNED_EXT, {{TEX, COL}, one, {PREV, COL}, {C, COL}}},
        {"tex * prev + const * primary", GL_ADD, {{TEX, COL}, {PREV, COL}, {C, COL}, {P, COL}}},
        {"tex * prev + const * primary - 0.5", GL_ADD_SIGNED_EXT, {{TEX, COL}, {PREV, COL}, {C, COL}, {P, COL}}},
    };
    for (const case_t& c : cases)
        expect_args(portion_of(std::string("combine4 { rgb { result = ") + c.expression + "; } }"), c.function,
                    c.args, c.expression);
    // Under alpha the constant one and zero are alpha operands.
    expect_args(portion_of("combine4 { alpha { result = tex; } }", true), GL_ADD,
                {{TEX, ALPHA}, {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA}, {GL_ZERO, ALPHA}, {GL_ZERO, ALPHA}}, "alpha");
    // Differences, dot products and scaled expressions do not fit the sum of two products and are
    // refused here, although combine accepts the first two.
    for (const char* text : {"combine4 { rgb { result = tex - prev; } }", "combine4 { rgb { result = dot(tex, prev); } }",
                             "combine4 { rgb { result = 2 * tex; } }"})
        EXPECT_FALSE(parse(text)) << text;
}

TEST_F(fgl_parse_test_t, a_constant_colour_is_padded_and_a_ninth_stage_is_refused)
{
    // Two of the four components are given, and the last is checked to be 0.
    ASSERT_TRUE(parse("combine { const = {1, .5}; rgb { result = const; } }")) << capture.all();
    EXPECT_EQ(program.stages[0].has_constant, 1u);
    EXPECT_EQ(program.stages[0].constant[0], 1.0f);
    EXPECT_EQ(program.stages[0].constant[1], 0.5f);
    EXPECT_EQ(program.stages[0].constant[3], 0.0f);

    std::string eight;
    for (int i = 0; i < 8; ++i)
        eight += "replace {}\n";
    EXPECT_TRUE(parse(eight));
    EXPECT_EQ(program.count, 8u);
    capture.entries.clear();
    EXPECT_FALSE(parse(eight + "add {}"));
    EXPECT_TRUE(capture.has("[ffix parse] max stage limit exceeded in (test.fgl) at line 9 - token [add]"))
        << capture.all();
}

}  // namespace
