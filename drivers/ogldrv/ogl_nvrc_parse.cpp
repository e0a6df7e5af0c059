// OpenGL driver: the register-combiner language's sections, constants and final combiner, and the record's defaults
#include "drivers/ogldrv/ogl_nvrc_parse.h"

#include <cstring>

#include "drivers/ogldrv/ogl_gl.h"
#include "drivers/ogldrv/ogl_nvrc_parser.h"

namespace morva {

// The packed form of a register token: GL name, read-only flag and component. With no component
// named, the operand takes the usage of the place it is resolved for.
nvrc_operand_t nvrc_zero()
{
    return {GL_ZERO | NVRC_READ_ONLY | (NVRC_COMPONENT_NONE << NVRC_COMPONENT_SHIFT), GL_UNSIGNED_IDENTITY_NV};
}

// NVRC_REG_ONE is a marker of the parser and not a register GL knows; nvrc_resolve must turn it
// into a mapped zero before the record is used.
nvrc_operand_t nvrc_one()
{
    return {NVRC_REG_ONE | NVRC_READ_ONLY | (NVRC_COMPONENT_NONE << NVRC_COMPONENT_SHIFT), GL_UNSIGNED_IDENTITY_NV};
}

nvrc_input_t nvrc_resolve(const nvrc_operand_t& operand, uint32_t default_usage)
{
    static const uint32_t usages[3] = {GL_RGB, GL_ALPHA, GL_BLUE};
    uint32_t component = nvrc_reg_component(operand.reg);
    // Components 0, 1 and 2 pick a usage from the table; a higher value means none was written and
    // gives the default.
    nvrc_input_t input{nvrc_reg_gl(operand.reg), operand.mapping, component < 3 ? usages[component] : default_usage};
    if (input.reg == NVRC_REG_ONE) {
        // One is zero read through the mapping that turns 0 into the value asked for.
        input.reg = GL_ZERO;
        // For example, plain one becomes 1 - 0 = 1, its negative 2 * 0 - 1 = -1, and
        // half_bias(one), which is 0.5, becomes -0 + 0.5. unsigned_invert(one) is 0, so zero is
        // then read unchanged.
        switch (operand.mapping) {
        case GL_SIGNED_IDENTITY_NV:
        case GL_UNSIGNED_IDENTITY_NV: input.mapping = GL_UNSIGNED_INVERT_NV; break;
        case GL_UNSIGNED_INVERT_NV: input.mapping = GL_UNSIGNED_IDENTITY_NV; break;
        case GL_SIGNED_NEGATE_NV:
        case GL_EXPAND_NEGATE_NV: input.mapping = GL_EXPAND_NORMAL_NV; break;
        case GL_EXPAND_NORMAL_NV: input.mapping = GL_EXPAND_NEGATE_NV; break;
        case GL_HALF_BIAS_NORMAL_NV: input.mapping = GL_HALF_BIAS_NEGATE_NV; break;
        case GL_HALF_BIAS_NEGATE_NV: input.mapping = GL_HALF_BIAS_NORMAL_NV; break;
        default: break;
        }
    }
    return input;
}

nvrc_parser_t::nvrc_parser_t(const char* name, const char* text, size_t length, nvrc_record_t* record)
    : m_name(name), m_scanner(text, length), m_record(record)
{
    // The record is cleared before anything is parsed, so its former content is lost even when the
    // parse fails.
    std::memset(record, 0, sizeof *record);
    // Final inputs that the text does not set stay at zero: 0 to 5 are read as RGB and 6 as alpha.
    nvrc_input_t zero_rgb = nvrc_resolve(nvrc_zero(), GL_RGB);
    for (int i = 0; i < 6; ++i)
        record->final.in[i] = zero_rgb;
    record->final.in[6] = nvrc_resolve(nvrc_zero(), GL_ALPHA);
    // The parser always looks at one token ahead, so the first must be read before any is() test.
    m_token = m_scanner.next();
}

bool nvrc_parser_t::fail(const char* what) { return fail_at(m_token, what); }

// Returns false so that a caller can report and leave in one statement; taking the token as an
// argument allows an error to be located at an earlier one.
bool nvrc_parser_t::fail_at(const ogl_lang_token_t& token, const char* what)
{
    ogl_lang_report("[frc_parse]", what, m_name, token);
    return false;
}

bool nvrc_parser_t::expect(int32_t kind)
{
    // A token that does not match is not consumed, so the report shows the one that was found.
    if (!is(kind))
        return fail();
    take();
    return true;
}

bool nvrc_parser_t::parse_color(float* color)
{
    if (!expect(NVRC_T_EQUAL) || !expect(NVRC_T_LBRACE))
        return false;
    // Components that are left out stay 0: "{1, 0.5}" gives 1, 0.5, 0, 0.
    for (int i = 0; i < 4; ++i)
        color[i] = 0.0f;
    for (int i = 0;; ++i) {
        // Refuses an empty list, a comma with no number after it and a fifth number.
        if (i == 4 || !is_number())
            return fail();
        color[i] = m_token.real;
        take();
        if (!is(NVRC_T_COMMA))
            break;
        take();
    }
    return expect(NVRC_T_RBRACE) && expect(NVRC_T_SEMI);
}

// Only looks at the token and consumes nothing, so parse_constants can stop at anything else and
// leave it for its caller. A constant written with a component does not count.
int32_t nvrc_parser_t::constant_index() const
{
    if (!is(NVRC_T_REG) || nvrc_reg_component(uint32_t(m_token.value)) != NVRC_COMPONENT_NONE)
        return -1;
    uint32_t reg = nvrc_reg_gl(uint32_t(m_token.value));
    return reg == GL_CONSTANT_COLOR0_NV ? 0 : reg == GL_CONSTANT_COLOR1_NV ? 1 : -1;
}

bool nvrc_parser_t::parse_file()
{
    if (is(NVRC_T_TS) && !parse_shader_section())
        return false;
    if (!is(NVRC_T_RC))
        return fail();
    if (!parse_combiner_section())
        return false;
    if (!is(NVRC_T_END))
        return fail();
    // The constructor's clearing leaves this stage's constant mask at 0.
    if (m_record->general_count == 0) {
        // A file without general combiners gets one that discards everything.
        m_record->general_count = 1;
        nvrc_default_portion(&m_record->general[0].color, GL_RGB);
        nvrc_default_portion(&m_record->general[0].alpha, GL_ALPHA);
    }
    return true;
}

bool nvrc_parser_t::parse_constants(nvrc_constants_t* constants)
{
    *constants = {};
    // Having no constants is fine. Naming the same one twice keeps the later value, and a third
    // assignment is left for the caller, which does not expect it.
    for (int i = 0; i < 2; ++i) {
        int32_t index = constant_index();
        if (index < 0)
            break;
        take();
        if (!parse_color(constants->value[index]))
            return false;
        // The mask tells which constants were written: the second alone gives 2, both give 3.
        constants->mask |= 1u << index;
    }
    return true;
}

bool nvrc_parser_t::parse_combiner_section()
{
    take();
    // A "{" after the section word encloses the section, unless portions follow it (after
    // any constants): then it opens the first general combiner.
    bool enclosed = false;
    nvrc_constants_t constants{};
    if (is(NVRC_T_LBRACE)) {
        take();
        if (!parse_constants(&constants))
            return false;
        // Only the token after the constants shows what the "{" meant, so they are parsed before
        // it is known whose they are.
        if (is(NVRC_T_RGB) || is(NVRC_T_ALPHA)) {
            if (!parse_general(constants))
                return false;
            // They belonged to that first stage, so the section's own constants are stored as
            // unset below.
            constants = {};
        } else {
            enclosed = true;
        }
    } else if (!parse_constants(&constants)) {
        return false;
    }
    m_record->constant_mask = constants.mask;
    std::memcpy(m_record->constant, constants.value, sizeof constants.value);
    while (is(NVRC_T_LBRACE)) {
        // Checked before the "{" is taken, so the report points at the stage that is one too many.
        if (m_record->general_count == NVRC_GENERAL_MAX)
            return fail("max general combiner limit exceeded");
        take();
        nvrc_constants_t stage;
        if (!parse_constants(&stage) || !parse_general(stage))
            return false;
    }
    if (!parse_final())
        return false;
    // A "{" that opened the first stage was already closed by parse_general, so only an enclosing
    // one still needs its "}".
    return !enclosed || expect(NVRC_T_RBRACE);
}

// Reads the final combiner's statements, each at most once: clamp and the product have to come
// before the outputs, and the outputs may come in either order. In the record inputs 0 to 3 make
// the colour, 4 and 5 the product and 6 the alpha.
bool nvrc_parser_t::parse_final()
{
    nvrc_final_t& final = m_record->final;
    bool clamp = false, product = false, color = false, alpha = false;
    for (;;) {
        if (is(NVRC_T_CLAMP) && !clamp && !color && !alpha) {
            take();
            if (!expect(NVRC_T_LPAREN) || !expect(NVRC_T_RPAREN) || !expect(NVRC_T_SEMI))
                return false;
            final.clamp = GL_TRUE;
            clamp = true;
        } else if (is(NVRC_T_FINAL_PRODUCT) && !product && !color && !alpha) {
            take();
            nvrc_operand_t e, f;
            if (!expect(NVRC_T_EQUAL) || !parse_final_operand(&e) || !expect(NVRC_T_STAR) ||
                !parse_final_operand(&f) || !expect(NVRC_T_SEMI))
                return false;
            final.in[4] = nvrc_resolve(e, GL_RGB);
            final.in[5] = nvrc_resolve(f, GL_RGB);
            product = true;
        } else if (is(NVRC_T_OUT_RGB) && !color) {
            take();
            if (!expect(NVRC_T_EQUAL) || !parse_final_color() || !expect(NVRC_T_SEMI))
                return false;
            color = true;
        } else if (is(NVRC_T_OUT_A) && !alpha) {
            take();
            nvrc_operand_t g;
            if (!expect(NVRC_T_EQUAL) || !parse_final_operand(&g) || !expect(NVRC_T_SEMI))
                return false;
            final.in[6] = nvrc_resolve(g, GL_ALPHA);
            alpha = true;
        } else {
            // The first token that does not fit ends the section, and one output is enough for
            // success. A repeated statement also ends up here and is then refused by the caller.
            return color || alpha || fail();
        }
    }
}

// lerp(a, b, c) + d, d + lerp(a, b, c), lerp(a, b, c), a * b + c, a * b, a + b, a
bool nvrc_parser_t::parse_final_color()
{
    // The colour is in[0] * in[1] + (1 - in[0]) * in[2] + in[3], and each form below fills the
    // inputs it needs. Those left at zero drop out; a stray in[2] would add to every form that is
    // not a lerp.
    nvrc_operand_t in[4] = {nvrc_zero(), nvrc_zero(), nvrc_zero(), nvrc_zero()};
    // Starts at the lerp word, so both places that accept it can share this.
    auto parse_lerp = [&]() {
        take();
        return expect(NVRC_T_LPAREN) && parse_final_operand(&in[0]) && expect(NVRC_T_COMMA) &&
               parse_final_operand(&in[1]) && expect(NVRC_T_COMMA) && parse_final_operand(&in[2]) &&
               expect(NVRC_T_RPAREN);
    };
    if (is(NVRC_T_LERP)) {
        if (!parse_lerp())
            return false;
        if (is(NVRC_T_PLUS)) {
            take();
            if (!parse_final_operand(&in[3]))
                return false;
        }
    } else {
        nvrc_operand_t x;
        if (!parse_final_operand(&x))
            return false;
        if (is(NVRC_T_PLUS)) {
            take();
            if (is(NVRC_T_LERP)) {
                if (!parse_lerp())
                    return false;
                in[3] = x;
            } else {
                // a + b becomes a * 1 + (1 - a) * 0 + b.
                in[0] = x;
                in[1] = nvrc_one();
                if (!parse_final_operand(&in[3]))
                    return false;
            }
        } else if (is(NVRC_T_STAR)) {
            take();
            in[0] = x;
            if (!parse_final_operand(&in[1]))
                return false;
            if (is(NVRC_T_PLUS)) {
                take();
                if (!parse_final_operand(&in[3]))
                    return false;
            }
        } else {
            // A single operand goes through the added input, while the other three stay zero.
            in[3] = x;
        }
    }
    // Stored only once the whole expression has parsed, so a failure leaves the zero defaults in
    // these inputs.
    for (int i = 0; i < 4; ++i)
        m_record->final.in[i] = nvrc_resolve(in[i], GL_RGB);
    return true;
}

// A register, "color_sum" or "final_product", plain, unsigned(x) or unsigned_invert(x).
bool nvrc_parser_t::parse_final_operand(nvrc_operand_t* operand)
{
    // Unlike the operands of the general combiners, these are unsigned by default; a minus, expand
    // or half_bias fails at the register test below.
    uint32_t mapping = GL_UNSIGNED_IDENTITY_NV;
    bool wrapped = is(NVRC_T_UNSIGNED) || is(NVRC_T_UNSIGNED_INVERT);
    if (wrapped) {
        if (is(NVRC_T_UNSIGNED_INVERT))
            mapping = GL_UNSIGNED_INVERT_NV;
        take();
        if (!expect(NVRC_T_LPAREN))
            return false;
    }
    // Marks the two special sources as having no component, so nvrc_resolve gives them the
    // caller's usage: GL_RGB for the colour and the product, GL_ALPHA for the alpha output.
    const uint32_t none = NVRC_COMPONENT_NONE << NVRC_COMPONENT_SHIFT;
    if (is(NVRC_T_REG))
        operand->reg = uint32_t(m_token.value);
    else if (is(NVRC_T_COLOR_SUM) || is(NVRC_T_FINAL_PRODUCT))
        operand->reg = uint32_t(m_token.value) | none;
    else
        return fail();
    operand->mapping = mapping;
    take();
    return !wrapped || expect(NVRC_T_RPAREN);
}

bool nvrc_parse(const char* name, const char* text, size_t length, nvrc_record_t* record)
{
    // Null text is parsed as empty, which fails with a report because the combiner section is
    // required.
    nvrc_parser_t parser(name, text ? text : "", text ? length : 0, record);
    return parser.parse_file();
}

}  // namespace morva
