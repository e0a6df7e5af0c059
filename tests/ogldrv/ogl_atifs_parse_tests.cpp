// ATI fragment shader language tests: passes, masks, modifiers, constants, limits and located syntax errors
#include <gtest/gtest.h>

#include <string>

#include "drivers/ogldrv/ogl_atifs_parse.h"
#include "drivers/ogldrv/ogl_gl.h"
#include "tests/mvcore/message_capture.h"

using namespace morva;

namespace {

// Each test feeds program text to the parser and reads the outcome from three places: the returned
// bool, the shared program and the captured messages. The fixture's parse writes into that one
// program, so a check describes the latest parse and must come before the next one. Tests of
// statements alone go through output, which wraps them in an output pass. Messages pile up over
// the parses of a test until its entries are cleared, so counts and emptiness checks cover the
// parses since then.
struct atifs_parse_test_t : ::testing::Test {
    bool parse(const std::string& text) { return atifs_parse("test.atifs", text.data(), text.size(), &program); }
    // The text of an output pass holding the statements.
    static std::string output(const std::string& statements)
    {
        return "StartOutputPass;\n" + statements + "\nEndPass;\n";
    }
    // Points into the shared program, not at a copy, so read it before parsing again.
    const uint32_t* word(uint32_t i) const { return program.instructions[i].word; }

    message_capture_t capture;
    atifs_program_t program;
};

TEST_F(atifs_parse_test_t, an_empty_output_pass_gives_no_instructions_and_keywords_ignore_case)
{
    EXPECT_TRUE(parse("!!ATIfs1.0\n# a comment\nStartOutputPass; // another\nEndPass;"));
    EXPECT_EQ(program.instruction_count, 0u);
    EXPECT_EQ(program.constant_count, 0u);
    // The first line of the text above is optional, as this one parses without it.
    EXPECT_TRUE(parse("startoutputpass;\nENDPASS;"));
    EXPECT_EQ(capture.entries.size(), 0u) << capture.all();
}

TEST_F(atifs_parse_test_t, destination_masks_are_the_channel_bits_in_order)
{
    // A mask of ~0u marks a spelling that must be refused. It cannot clash with a real mask, which
    // uses four bits: r is 1, g is 2, b is 4 and a is 8, so rga gives 1 + 2 + 8 = 11. A
    // destination without a mask gives 0, not 15.
    struct case_t {
        const char* destination;
        uint32_t mask;
    };
    const case_t cases[] = {{"r0", 0}, {"r0.a", 8}, {"r0.rgb", 7}, {"r0.rga", 11}, {"r0.r.g.b", ~0u},
                            {"r0.gr", ~0u}, {"r0.rr", ~0u}, {"r0.b", 4}};
    for (const case_t& c : cases) {
        bool ok = parse(output(std::string("ADD ") + c.destination + ", r1, r2;"));
        if (c.mask == ~0u) {
            EXPECT_FALSE(ok) << c.destination;
            continue;
        }
        ASSERT_TRUE(ok) << c.destination << capture.all();
        ASSERT_EQ(program.instruction_count, 1u);
        EXPECT_EQ(word(0)[ATIFS_W_MASK], c.mask) << c.destination;
        EXPECT_EQ(word(0)[ATIFS_W_DEST], uint32_t(GL_REG_0_ATI));
    }
}

TEST_F(atifs_parse_test_t, arithmetic_words_hold_operation_destination_modifiers_and_arguments)
{
    ASSERT_TRUE(parse(output("MUL r0.rgb.2x.sat, r1.neg.bias, 1;\nMAD r5.half, c7.a.comp, color1, 0;")))
        << capture.all();
    ASSERT_EQ(program.instruction_count, 2u);
    // Six leading words (kind, operation, destination, mask, modifiers, argument count) are
    // followed by three words per argument: source, replicated channel and modifiers. MUL has two
    // arguments, so its third group stays zero.
    const uint32_t mul[ATIFS_WORDS] = {ATIFS_ARITHMETIC, GL_MUL_ATI, GL_REG_0_ATI, 7,
                                       GL_2X_BIT_ATI | GL_SATURATE_BIT_ATI, 2,
                                       GL_REG_1_ATI, 0, GL_NEGATE_BIT_ATI | GL_BIAS_BIT_ATI,
                                       GL_ONE, 0, 0,
                                       0, 0, 0};
    // The literal 0 becomes GL_ZERO, which is itself 0, so only the argument count of 3 tells this
    // last group from an unused one.
    const uint32_t mad[ATIFS_WORDS] = {ATIFS_ARITHMETIC, GL_MAD_ATI, GL_REG_5_ATI, 0, GL_HALF_BIT_ATI, 3,
                                       GL_CON_7_ATI, GL_ALPHA, GL_COMP_BIT_ATI,
                                       GL_SECONDARY_INTERPOLATOR_ATI, 0, 0,
                                       GL_ZERO, 0, 0};
    for (uint32_t i = 0; i < ATIFS_WORDS; ++i) {
        EXPECT_EQ(word(0)[i], mul[i]) << "MUL word " << i;
        EXPECT_EQ(word(1)[i], mad[i]) << "MAD word " << i;
    }
}

TEST_F(atifs_parse_test_t, modifiers_out_of_order_are_a_syntax_error_at_their_line_and_token)
{
    // The same two modifiers parse as neg.bias in the test above. Here bias is accepted first, so
    // the error names the later token, neg.
    EXPECT_FALSE(parse("StartOutputPass;\nMUL r0, r1.bias.neg, 1;\nEndPass;"));
    EXPECT_TRUE(capture.has("[atifs parse] syntax error in (test.atifs) at line 2 - token [neg]")) << capture.all();
    capture.entries.clear();
    EXPECT_FALSE(parse("StartOutputPass;\nMOV r0, r1.neg.neg;\nEndPass;"));
    EXPECT_FALSE(parse("StartOutputPass;\nMOV r0, r1.4x;\nEndPass;"));  // only 2x scales an argument
    EXPECT_FALSE(parse("StartOutputPass;\nMOV r0.sat.rgb, r1;\nEndPass;"));
    EXPECT_FALSE(parse("StartOutputPass;\nMOV r0, r1;\nEndPass;\nEndPass;"));
    EXPECT_TRUE(capture.has("at line 4 - token [EndPass]")) << capture.all();
    // The text ends before EndPass: the token is empty and the line is still 2, as no newline
    // follows the last statement.
    EXPECT_FALSE(parse("StartOutputPass;\nMOV r0, r1;"));
    EXPECT_TRUE(capture.has("at line 2 - token []")) << capture.all();
}

TEST_F(atifs_parse_test_t, constants_are_padded_with_zeros_and_integers_read_with_their_base)
{
    ASSERT_TRUE(parse("StartConstants;\nConstant c1 = {1, 0.5};\nConstant c0 = {010, 01, -2, 0};\n"
                      "EndConstants;\nStartOutputPass;\nEndPass;"))
        << capture.all();
    // Slots follow the order of the text, not the register number, so c1 sits in slot 0 and c0 in
    // slot 1.
    ASSERT_EQ(program.constant_count, 2u);
    EXPECT_EQ(program.constants[0].reg, uint32_t(GL_CON_1_ATI));
    EXPECT_EQ(program.constants[0].value[0], 1.0f);
    EXPECT_EQ(program.constants[0].value[1], 0.5f);
    EXPECT_EQ(program.constants[0].value[2], 0.0f);
    EXPECT_EQ(program.constants[0].value[3], 0.0f);
    EXPECT_EQ(program.constants[1].value[0], 8.0f);  // octal
    EXPECT_EQ(program.constants[1].value[1], 1.0f);
    EXPECT_EQ(program.constants[1].value[2], -2.0f);
    EXPECT_FALSE(parse("StartConstants;\nEndConstants;\nStartOutputPass;\nEndPass;"));
    EXPECT_FALSE(parse("StartConstants;\nConstant c0 = {1, 2, 3, 4, 5};\nEndConstants;\nStartOutputPass;\nEndPass;"));
}

TEST_F(atifs_parse_test_t, a_ninth_constant_and_a_65th_instruction_are_dropped_with_their_message)
{
    std::string text = "StartConstants;\n";
    // The ninth round wraps to c0 with the value 8. Were it stored, there would be nine constants;
    // slot 7 must still hold 7.
    for (int i = 0; i < 9; ++i)
        text += "Constant c" + std::to_string(i % 8) + " = {" + std::to_string(i) + "};\n";
    text += "EndConstants;\nStartPrelimPass;\n";
    for (int i = 0; i < 40; ++i)
        text += "MOV r1, r2;\n";
    text += "EndPass;\nStartOutputPass;\n";
    // The limit spans both passes: 40 MOVs and 25 ADDs make 65. The last one kept is the 24th ADD,
    // where i is 23 and 23 % 8 picks c7. Exceeding a limit drops the surplus, yet the parse
    // succeeds.
    for (int i = 0; i < 25; ++i)
        text += "ADD r0, r0, c" + std::to_string(i % 8) + ";\n";
    text += "EndPass;\n";
    ASSERT_TRUE(parse(text)) << capture.all();
    EXPECT_EQ(program.constant_count, 8u);
    EXPECT_EQ(program.constants[7].value[0], 7.0f);
    EXPECT_EQ(capture.count_of("[atifs] max constant limit exceeded"), 1u);
    EXPECT_EQ(program.instruction_count, 64u);
    EXPECT_EQ(program.instructions[63].word[ATIFS_W_OP], uint32_t(GL_ADD_ATI));
    EXPECT_EQ(program.instructions[63].word[ATIFS_W_ARGS + 3], uint32_t(GL_CON_7_ATI));  // the 24th ADD
    EXPECT_EQ(capture.count_of("[atifs] max instruction limit exceeded"), 1u);
}

TEST_F(atifs_parse_test_t, routing_comes_before_arithmetic_and_the_preliminary_pass_needs_a_statement)
{
    // The order of routing and arithmetic holds within a pass: the output pass may route again
    // although the preliminary one ended with a MOV.
    ASSERT_TRUE(parse("StartPrelimPass;\nSampleMap r0, t0.str;\nPassTexCoord r1, r0.stq_dq;\nMOV r0, r1;\nEndPass;\n"
                      "StartOutputPass;\nSampleMap r2, t5.stq;\nEndPass;"))
        << capture.all();
    ASSERT_EQ(program.instruction_count, 4u);
    EXPECT_EQ(word(0)[ATIFS_W_KIND], uint32_t(ATIFS_SAMPLE));
    EXPECT_EQ(word(0)[ATIFS_W_ROUTE_SOURCE], uint32_t(GL_TEXTURE0_ARB));
    EXPECT_EQ(word(0)[ATIFS_W_ROUTE_SWIZZLE], uint32_t(GL_SWIZZLE_STR_ATI));
    EXPECT_EQ(word(1)[ATIFS_W_KIND], uint32_t(ATIFS_PASS));
    EXPECT_EQ(word(1)[ATIFS_W_ROUTE_SWIZZLE], uint32_t(GL_SWIZZLE_STQ_DQ_ATI));
    // Word 4 holds the destination modifiers of an arithmetic instruction and stays zero for this
    // routing one.
    EXPECT_EQ(word(1)[4], 0u);
    EXPECT_EQ(word(3)[ATIFS_W_ROUTE_SOURCE], uint32_t(GL_TEXTURE5_ARB));
    EXPECT_FALSE(parse("StartPrelimPass;\nEndPass;\nStartOutputPass;\nEndPass;"));
    EXPECT_FALSE(parse(output("MOV r0, r1;\nSampleMap r0, t0.str;")));
    EXPECT_FALSE(parse(output("MOV r0, t0;")));     // texture coordinates only route
    EXPECT_FALSE(parse(output("MOV r6, r0;")));     // six registers
    // Both passes are valid by themselves; only their order is wrong.
    EXPECT_FALSE(parse("StartOutputPass;\nEndPass;\nStartPrelimPass;\nMOV r0, r1;\nEndPass;"));
}

}  // namespace
