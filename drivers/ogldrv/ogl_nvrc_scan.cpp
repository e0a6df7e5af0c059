// OpenGL driver: the register-combiner language's scanner: section words switch modes, registers carry index and component
#include "drivers/ogldrv/ogl_nvrc_scan.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "drivers/ogldrv/ogl_gl.h"
#include "mvcore/messages.h"

namespace morva {

// Turns nvrc text into tokens for the parser, one per call of next. A section header selects the
// mode, and the mode decides which tables a word is looked up in, so "tex0" is a register in the
// combiner section and a stage number in the texture-shader section. The word tables map spellings
// to a token kind and value; for scale and bias words and for instructions that value is an index
// into the two tables shared with the parser. Text that fits nothing is reported and skipped, so
// next returns only real tokens or the end.
const nvrc_scale_bias_t nvrc_scale_bias[5] = {
    {"bias_by_negative_one_half_scale_by_two", GL_SCALE_BY_TWO_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV},
    {"bias_by_negative_one_half", GL_NONE, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV},
    {"scale_by_one_half", GL_SCALE_BY_ONE_HALF_NV, GL_NONE},
    {"scale_by_two", GL_SCALE_BY_TWO_NV, GL_NONE},
    {"scale_by_four", GL_SCALE_BY_FOUR_NV, GL_NONE},
};

// Each row gives the word, the GL operation stored for the stage and the form of its arguments.
// Several words share one operation: the early stages of a multi-stage dot product are
// GL_DOT_PRODUCT_NV, and the last names the lookup. Among the const_eye words only the 1of3 forms
// take the eye's three numbers, so the row, not the operation, tells the parser what to read.
const nvrc_instruction_t nvrc_instructions[] = {
    {"nop", GL_NONE, NVRC_TS_NONE},
    {"pass_through", GL_PASS_THROUGH_NV, NVRC_TS_NONE},
    {"texture_1d", GL_TEXTURE_1D, NVRC_TS_NONE},
    {"texture_2d", GL_TEXTURE_2D, NVRC_TS_NONE},
    {"texture_rectangle", GL_TEXTURE_RECTANGLE_NV, NVRC_TS_NONE},
    {"texture_3d", GL_TEXTURE_3D, NVRC_TS_NONE},
    {"texture_cube_map", GL_TEXTURE_CUBE_MAP_ARB, NVRC_TS_NONE},
    {"cull_fragment", GL_CULL_FRAGMENT_NV, NVRC_TS_CULL},
    {"offset_2d", GL_OFFSET_TEXTURE_2D_NV, NVRC_TS_OFFSET},
    {"offset_rectangle", GL_OFFSET_TEXTURE_RECTANGLE_NV, NVRC_TS_OFFSET},
    {"offset_projective_2d", GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV, NVRC_TS_OFFSET},
    {"offset_projective_rectangle", GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_NV, NVRC_TS_OFFSET},
    {"offset_hilo_2d", GL_OFFSET_HILO_TEXTURE_2D_NV, NVRC_TS_OFFSET},
    {"offset_hilo_rectangle", GL_OFFSET_HILO_TEXTURE_RECTANGLE_NV, NVRC_TS_OFFSET},
    {"offset_hilo_projective_2d", GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV, NVRC_TS_OFFSET},
    {"offset_hilo_projective_rectangle", GL_OFFSET_HILO_PROJECTIVE_TEXTURE_RECTANGLE_NV, NVRC_TS_OFFSET},
    {"offset_2d_scale", GL_OFFSET_TEXTURE_2D_NV, NVRC_TS_OFFSET_SIX},
    {"offset_rectangle_scale", GL_OFFSET_TEXTURE_RECTANGLE_NV, NVRC_TS_OFFSET_SIX},
    {"offset_projective_2d_scale", GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV, NVRC_TS_OFFSET_SIX},
    {"offset_projective_rectangle_scale", GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV, NVRC_TS_OFFSET_SIX},
    {"dependent_ar", GL_DEPENDENT_AR_TEXTURE_2D_NV, NVRC_TS_DEPENDENT},
    {"dependent_gb", GL_DEPENDENT_GB_TEXTURE_2D_NV, NVRC_TS_DEPENDENT},
    {"dependent_rgb", GL_DEPENDENT_RGB_TEXTURE_3D_NV, NVRC_TS_DEPENDENT},
    {"dependent_rgb_cube", GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV, NVRC_TS_DEPENDENT},
    {"dependent_hilo", GL_DEPENDENT_HILO_TEXTURE_2D_NV, NVRC_TS_DEPENDENT},
    {"dot_product_pass_through", GL_DOT_PRODUCT_PASS_THROUGH_NV, NVRC_TS_DOT},
    {"dot_product_1d", GL_DOT_PRODUCT_TEXTURE_1D_NV, NVRC_TS_DOT},
    {"dot_product_2d_1of2", GL_DOT_PRODUCT_NV, NVRC_TS_DOT},
    {"dot_product_rectangle_1of2", GL_DOT_PRODUCT_NV, NVRC_TS_DOT},
    {"dot_product_depth_replace_1of2", GL_DOT_PRODUCT_NV, NVRC_TS_DOT},
    {"dot_product_affine_depth_replace_1of2", GL_DOT_PRODUCT_NV, NVRC_TS_DOT},
    {"dot_product_3d_1of3", GL_DOT_PRODUCT_NV, NVRC_TS_DOT},
    {"dot_product_3d_2of3", GL_DOT_PRODUCT_NV, NVRC_TS_DOT},
    {"dot_product_cube_map_1of3", GL_DOT_PRODUCT_NV, NVRC_TS_DOT},
    {"dot_product_cube_map_2of3", GL_DOT_PRODUCT_NV, NVRC_TS_DOT},
    {"dot_product_reflect_cube_map_eye_from_qs_1of3", GL_DOT_PRODUCT_NV, NVRC_TS_DOT},
    {"dot_product_reflect_cube_map_eye_from_qs_2of3", GL_DOT_PRODUCT_NV, NVRC_TS_DOT},
    {"dot_product_reflect_cube_map_const_eye_1of3", GL_DOT_PRODUCT_NV, NVRC_TS_DOT_EYE},
    {"dot_product_reflect_cube_map_const_eye_2of3", GL_DOT_PRODUCT_NV, NVRC_TS_DOT},
    {"dot_product_cube_map_and_reflect_cube_map_eye_from_qs_1of3", GL_DOT_PRODUCT_NV, NVRC_TS_DOT},
    {"dot_product_cube_map_and_reflect_cube_map_const_eye_1of3", GL_DOT_PRODUCT_NV, NVRC_TS_DOT_EYE},
    {"dot_product_2d_2of2", GL_DOT_PRODUCT_TEXTURE_2D_NV, NVRC_TS_DOT},
    {"dot_product_rectangle_2of2", GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV, NVRC_TS_DOT},
    {"dot_product_depth_replace_2of2", GL_DOT_PRODUCT_DEPTH_REPLACE_NV, NVRC_TS_DOT},
    {"dot_product_affine_depth_replace_2of2", GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV, NVRC_TS_DOT},
    {"dot_product_3d_3of3", GL_DOT_PRODUCT_TEXTURE_3D_NV, NVRC_TS_DOT},
    {"dot_product_cube_map_3of3", GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV, NVRC_TS_DOT},
    {"dot_product_reflect_cube_map_eye_from_qs_3of3", GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV, NVRC_TS_DOT},
    {"dot_product_reflect_cube_map_const_eye_3of3", GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV, NVRC_TS_DOT},
    {"dot_product_cube_map_and_reflect_cube_map_eye_from_qs_2of3", GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV, NVRC_TS_DOT},
    {"dot_product_cube_map_and_reflect_cube_map_eye_from_qs_3of3", GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV, NVRC_TS_DOT},
    {"dot_product_cube_map_and_reflect_cube_map_const_eye_2of3", GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV, NVRC_TS_DOT},
    {"dot_product_cube_map_and_reflect_cube_map_const_eye_3of3", GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV,
     NVRC_TS_DOT},
};
// Counted here because the header declares the array without a size, so sizeof cannot be applied
// to it elsewhere.
const size_t nvrc_instruction_count = sizeof nvrc_instructions / sizeof nvrc_instructions[0];

namespace {

// Registers of the combiner mode, with the bits of their operand but the component.
const ogl_lang_word_t registers[] = {
    {"tex0", NVRC_T_REG, GL_TEXTURE0_ARB},
    {"tex1", NVRC_T_REG, GL_TEXTURE1_ARB},
    {"tex2", NVRC_T_REG, GL_TEXTURE2_ARB},
    {"tex3", NVRC_T_REG, GL_TEXTURE3_ARB},
    {"col0", NVRC_T_REG, GL_PRIMARY_COLOR_NV},
    {"col1", NVRC_T_REG, GL_SECONDARY_COLOR_NV},
    {"spare0", NVRC_T_REG, GL_SPARE0_NV},
    {"spare1", NVRC_T_REG, GL_SPARE1_NV},
    {"fog", NVRC_T_REG, int32_t(GL_FOG | NVRC_READ_ONLY)},
    {"const0", NVRC_T_REG, int32_t(GL_CONSTANT_COLOR0_NV | NVRC_READ_ONLY)},
    {"const1", NVRC_T_REG, int32_t(GL_CONSTANT_COLOR1_NV | NVRC_READ_ONLY)},
    {"zero", NVRC_T_REG, int32_t(GL_ZERO | NVRC_READ_ONLY)},
    {"one", NVRC_T_REG, int32_t(NVRC_REG_ONE | NVRC_READ_ONLY)},
    {"discard", NVRC_T_DISCARD, GL_DISCARD_NV},
};

// The value of a scale or bias word is its row in nvrc_scale_bias, so both tables must keep the
// same order: "scale_by_two" has 3, and row 3 holds GL_SCALE_BY_TWO_NV with no bias.
const ogl_lang_word_t combiner_words[] = {
    {"final_product", NVRC_T_FINAL_PRODUCT, GL_E_TIMES_F_NV},
    {"color_sum", NVRC_T_COLOR_SUM, GL_SPARE0_PLUS_SECONDARY_COLOR_NV},
    {"expand", NVRC_T_EXPAND, 0},
    {"half_bias", NVRC_T_HALF_BIAS, 0},
    {"unsigned", NVRC_T_UNSIGNED, 0},
    {"unsigned_invert", NVRC_T_UNSIGNED_INVERT, 0},
    {"rgb", NVRC_T_RGB, 0},
    {"alpha", NVRC_T_ALPHA, 0},
    {"mux", NVRC_T_MUX, 0},
    {"sum", NVRC_T_SUM, 0},
    {"lerp", NVRC_T_LERP, 0},
    {"clamp_color_sum", NVRC_T_CLAMP, 0},
    {"bias_by_negative_one_half_scale_by_two", NVRC_T_SCALE_BIAS, 0},
    {"bias_by_negative_one_half", NVRC_T_SCALE_BIAS, 1},
    {"scale_by_one_half", NVRC_T_SCALE_BIAS, 2},
    {"scale_by_two", NVRC_T_SCALE_BIAS, 3},
    {"scale_by_four", NVRC_T_SCALE_BIAS, 4},
};

// The bracketed spellings are entries of their own, because scan_word looks the word up together
// with its index here, while scan_register folds the index into the name.
const ogl_lang_word_t shader_words[] = {
    {"tex0", NVRC_T_STAGE, 0},          {"tex1", NVRC_T_STAGE, 1},   {"tex2", NVRC_T_STAGE, 2},
    {"tex3", NVRC_T_STAGE, 3},          {"tex[0]", NVRC_T_STAGE, 0}, {"tex[1]", NVRC_T_STAGE, 1},
    {"tex[2]", NVRC_T_STAGE, 2},        {"tex[3]", NVRC_T_STAGE, 3}, {"expand", NVRC_T_EXPAND, 0},
    {"gequal", NVRC_T_GEQUAL, GL_GEQUAL}, {"less", NVRC_T_LESS, GL_LESS},
};

// The cast is needed because isalnum is undefined for negative values, which a plain char above
// 127 may have.
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

// Takes exactly one digit with no spaces inside the brackets. The digit's range is not checked
// here: "[7]" also gives 3, and the table lookup then finds no such name.
size_t nvrc_scanner_t::index_at(size_t offset) const
{
    char digit = m_cursor.peek(offset + 1);
    return m_cursor.peek(offset) == '[' && digit >= '0' && digit <= '9' && m_cursor.peek(offset + 2) == ']' ? 3 : 0;
}

// Loops until a token is complete. Each pass starts a fresh token, so skipped text never becomes
// part of the one returned.
ogl_lang_token_t nvrc_scanner_t::next()
{
    for (;;) {
        ogl_lang_token_t t = m_cursor.start_token();
        if (m_cursor.at_end())
            return t;
        // This header yields no token and leaves the mode unchanged.
        if (m_cursor.skip_text("!!QVZRC1.0"))
            continue;
        if (m_cursor.starts_with("!!RC1.0") || m_cursor.starts_with("!!TS1.0")) {
            // Character 2 follows the two exclamation marks. Setting bit 0x20 turns an ASCII
            // capital into its small letter, so 'R' and 'r' both select the combiner mode.
            bool combiner = (m_cursor.peek(2) | 0x20) == 'r';
            m_mode = combiner ? COMBINER : TEXTURE_SHADER;
            m_cursor.take(t, combiner ? NVRC_T_RC : NVRC_T_TS, 0, 7);
            return t;
        }
        size_t length = m_cursor.word_length();
        if (length) {
            if (scan_word(t, length))
                return t;
            // The token's text points into the source and is not ended at the word, hence the
            // explicit length.
            error("unknown token : [%.*s]", int(length), t.text);
            m_cursor.advance(length);
            continue;
        }
        // Numbers are tried first, so a character that begins a number is not split off as a
        // punctuation mark.
        if (scan_number(t) || scan_punctuation(t))
            return t;
        error("unknown token : [%c]", m_cursor.peek());
        // Moving on by one character guarantees progress; without it the loop would meet the same
        // character forever.
        m_cursor.advance(1);
    }
}

// Returns false without moving the cursor, and next then reports and skips the word. Before the
// first section header only "rc" and "ts" are accepted.
bool nvrc_scanner_t::scan_word(ogl_lang_token_t& t, size_t length)
{
    // Tested ahead of the mode tables so that a section can follow the other one. The mode changes
    // while the header itself is scanned, before the parser asks for the token after it.
    if (length == 2 && (m_cursor.starts_with("rc") || m_cursor.starts_with("ts"))) {
        bool combiner = (t.text[0] | 0x20) == 'r';
        m_mode = combiner ? COMBINER : TEXTURE_SHADER;
        return m_cursor.take(t, combiner ? NVRC_T_RC : NVRC_T_TS, 0, length);
    }
    if (m_mode == COMBINER) {
        if (scan_register(t, length))
            return true;
        // A word stops at the dot, so "out" has length 3 and the suffix has to be examined here.
        // "out.rgb" is taken as 4 + 3 = 7 characters and "out.a" as 4 + 1 = 5.
        if (length == 3 && m_cursor.starts_with("out.")) {
            size_t part = m_cursor.starts_with("out.rgb") ? 3 : m_cursor.starts_with("out.a") ? 1 : 0;
            // The character after the suffix must not continue a word; otherwise "out.alpha" would
            // be taken as "out.a" followed by "lpha".
            if (part && !is_word_char(m_cursor.peek(4 + part)))
                return m_cursor.take(t, part == 3 ? NVRC_T_OUT_RGB : NVRC_T_OUT_A, 0, 4 + part);
        }
        if (const ogl_lang_word_t* w = ogl_lang_find(combiner_words, t.text, length))
            return m_cursor.take(t, w->kind, w->value, length);
        return false;
    }
    if (m_mode == TEXTURE_SHADER) {
        // Only a three-letter word can be "tex" with an index: "tex[2]" is looked up with length 3
        // + 3 = 6.
        size_t index = length == 3 ? index_at(3) : 0;
        if (const ogl_lang_word_t* w = ogl_lang_find(shader_words, t.text, length + index))
            return m_cursor.take(t, w->kind, w->value, length + index);
        // The lengths are compared first because strncasecmp alone would let "offset_2d" match the
        // start of "offset_2d_scale". The token carries the row, as the operation would not
        // identify the argument form.
        for (size_t i = 0; i < nvrc_instruction_count; ++i)
            if (std::strlen(nvrc_instructions[i].word) == length &&
                strncasecmp(nvrc_instructions[i].word, t.text, length) == 0)
                return m_cursor.take(t, NVRC_T_INSTRUCTION, int32_t(i), length);
    }
    return false;
}

// Takes a register with its optional index and component as one token. For "const[1].a" the name
// looked up is "const1", the text grows from 5 to 8 characters with the index and to 10 with the
// suffix, and the component is 1.
bool nvrc_scanner_t::scan_register(ogl_lang_token_t& t, size_t length)
{
    // "tex[0]", "col[1]", "spare[0]", "const[1]": the index stands for the name's last digit.
    char name[8];
    // The strict limit keeps one byte free for the index digit: seven letters fill name[0] to
    // name[6], and the digit goes to name[7].
    if (length >= sizeof name)
        return false;
    // The copy has no terminating zero; the lookup is given name_length instead.
    std::memcpy(name, t.text, length);
    size_t name_length = length;
    size_t text_length = length;
    if (size_t index = index_at(length)) {
        name[length] = m_cursor.peek(length + 1);
        name_length = length + 1;
        text_length = length + index;
    }
    const ogl_lang_word_t* w = ogl_lang_find(registers, name, name_length);
    if (!w)
        return false;
    uint32_t operand = uint32_t(w->value);
    // With no suffix the component stays 3, which leaves the choice to the parser once it knows
    // the portion.
    uint32_t component = NVRC_COMPONENT_NONE;
    // "discard" takes no component, so a dot after it is left for the next token. The same happens
    // to a dot with an unknown suffix.
    if (w->kind == NVRC_T_REG && m_cursor.peek(text_length) == '.') {
        // The position is the component's code in the operand, so the order must match the layout
        // in the header.
        static const char* const parts[] = {"rgb", "a", "b"};
        for (uint32_t c = 0; c < 3; ++c) {
            size_t n = std::strlen(parts[c]);
            bool same = true;
            for (size_t k = 0; k < n; ++k)
                same = same && (m_cursor.peek(text_length + 1 + k) | 0x20) == parts[c][k];
            // The boundary check stops ".a" from matching the start of ".alpha".
            if (same && !is_word_char(m_cursor.peek(text_length + 1 + n))) {
                component = c;
                text_length += 1 + n;
                break;
            }
        }
    }
    // Fog's alpha gets a bit of its own besides the component. "fog.a" becomes 0xD0B60: GL_FOG
    // 0x0B60, component 1 as 0x10000, read-only 0x40000 and this flag 0x80000.
    if (nvrc_reg_gl(operand) == GL_FOG && component == 1)
        operand |= NVRC_FOG_ALPHA;
    // Component 3 is also set on "discard", so its GL value has to be read through nvrc_reg_gl.
    operand |= component << NVRC_COMPONENT_SHIFT;
    return m_cursor.take(t, w->kind, int32_t(operand), text_length);
}

bool nvrc_scanner_t::scan_number(ogl_lang_token_t& t)
{
    bool real = false;
    size_t length = m_cursor.number_length(true, &real);
    // A length of 0 means no number starts here, and the cursor stays where it is.
    return length && m_cursor.take_number(t, length, real, NVRC_T_INTEGER, NVRC_T_REAL);
}

bool nvrc_scanner_t::scan_punctuation(ogl_lang_token_t& t)
{
    // The kinds pair with the characters of the string below by position, so both must be changed
    // together.
    static const int32_t kinds[] = {NVRC_T_LBRACE, NVRC_T_RBRACE, NVRC_T_LPAREN, NVRC_T_RPAREN,
                                    NVRC_T_SEMI,   NVRC_T_COMMA,  NVRC_T_EQUAL,  NVRC_T_STAR,
                                    NVRC_T_PLUS,   NVRC_T_MINUS,  NVRC_T_DOT,    NVRC_T_QUESTION};
    return m_cursor.take_mark(t, "{}();,=*+-.?", kinds);
}

}  // namespace morva
