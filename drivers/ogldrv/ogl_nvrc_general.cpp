// OpenGL driver: general combiners of the register-combiner language: stage constants, portions and their statements
#include "drivers/ogldrv/ogl_gl.h"
#include "drivers/ogldrv/ogl_nvrc_parser.h"

namespace morva {

namespace {

// Statement kinds of a portion's function.
enum statement_t { S_DOT, S_MUL, S_MUX, S_SUM, S_IMPLICIT };

// Whether a statement of the kind may follow the ones before it: a function is one or two
// products (dot or mul), two muls and a mux or sum, or one implicit statement.
bool may_follow(const int* history, int count, int kind)
{
    bool product = kind == S_DOT || kind == S_MUL;
    switch (count) {
    // An opening mux or sum would have no products to work on.
    case 0: return kind != S_MUX && kind != S_SUM;
    // An implicit statement fills all four inputs, so nothing may follow it; a product may only
    // follow another product.
    case 1: return product && (history[0] == S_DOT || history[0] == S_MUL);
    // A dot among the two products rules out the third statement, and a third product is refused
    // as well.
    case 2: return (kind == S_MUX || kind == S_SUM) && history[0] == S_MUL && history[1] == S_MUL;
    default: return false;
    }
}

void init_portion(nvrc_parsed_portion_t* p)
{
    for (nvrc_operand_t& in : p->in)
        in = nvrc_zero();
    // Outputs start as discarded, so a result that no statement names is written nowhere.
    p->ab_out = p->cd_out = p->sum_out = GL_DISCARD_NV;
    p->scale = p->bias = GL_NONE;
    p->ab_dot = p->cd_dot = p->mux_sum = 0;
}

// Turns the parsed operands into GL inputs. The usage is what an operand without a component of
// its own is read as: GL_RGB in a colour portion, GL_ALPHA in an alpha portion.
void resolve_portion(const nvrc_parsed_portion_t& from, uint32_t usage, nvrc_portion_t* to)
{
    for (int i = 0; i < 4; ++i)
        to->in[i] = nvrc_resolve(from.in[i], usage);
    to->ab_out = from.ab_out;
    to->cd_out = from.cd_out;
    to->sum_out = from.sum_out;
    to->scale = from.scale;
    to->bias = from.bias;
    to->ab_dot = from.ab_dot;
    to->cd_dot = from.cd_dot;
    to->mux_sum = from.mux_sum;
}

}  // namespace

void nvrc_default_portion(nvrc_portion_t* portion, uint32_t usage)
{
    nvrc_parsed_portion_t parsed;
    init_portion(&parsed);
    resolve_portion(parsed, usage, portion);
}

// One or two portions and "}", after the "{" and the stage constants
bool nvrc_parser_t::parse_general(const nvrc_constants_t& constants)
{
    if (m_record->general_count == NVRC_GENERAL_MAX)
        return fail("max general combiner limit exceeded");
    // The stage is filled in place but counted only at the end, so one that fails to parse is not
    // included in general_count.
    nvrc_general_t& general = m_record->general[m_record->general_count];
    general.constant_mask = constants.mask;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 4; ++i)
            general.constant[k][i] = constants.value[k][i];
    // Portions are kept unresolved until both have been read, since the default component depends
    // on which side of the stage each one ends up on.
    nvrc_parsed_portion_t parsed[2];
    // Noted now because parse_portion moves past the word.
    bool first_alpha = is(NVRC_T_ALPHA);
    int count = 0;
    while (count < 2 && (is(NVRC_T_RGB) || is(NVRC_T_ALPHA)))
        if (!parse_portion(&parsed[count++]))
            return false;
    if (!count)
        return fail();
    if (!expect(NVRC_T_RBRACE))
        return false;
    // One portion goes where its name says; of two, the first is the colour portion.
    if (count == 2) {
        resolve_portion(parsed[0], GL_RGB, &general.color);
        resolve_portion(parsed[1], GL_ALPHA, &general.alpha);
    } else if (first_alpha) {
        // The side that was not written still needs valid inputs and discarded outputs, which the
        // default portion gives it.
        nvrc_default_portion(&general.color, GL_RGB);
        resolve_portion(parsed[0], GL_ALPHA, &general.alpha);
    } else {
        resolve_portion(parsed[0], GL_RGB, &general.color);
        nvrc_default_portion(&general.alpha, GL_ALPHA);
    }
    m_record->general_count++;
    return true;
}

// "rgb" or "alpha", "{", a function, an optional scale-and-bias statement, "}"
bool nvrc_parser_t::parse_portion(nvrc_parsed_portion_t* portion)
{
    take();
    if (!expect(NVRC_T_LBRACE))
        return false;
    init_portion(portion);
    // Three places are enough: may_follow refuses a fourth statement before it is recorded.
    int history[3];
    int count = 0;
    while (is(NVRC_T_REG) || is(NVRC_T_DISCARD))
        if (!parse_statement(portion, history, &count))
            return false;
    // A portion needs at least one statement; a scale-and-bias word alone is an error.
    if (!count)
        return fail();
    if (is(NVRC_T_SCALE_BIAS)) {
        // The token's value is an index into the table, so it has to be read before take()
        // replaces the token. The word is accepted once, after the last statement.
        const nvrc_scale_bias_t& word = nvrc_scale_bias[m_token.value];
        take();
        if (!expect(NVRC_T_LPAREN) || !expect(NVRC_T_RPAREN) || !expect(NVRC_T_SEMI))
            return false;
        portion->scale = word.scale;
        portion->bias = word.bias;
    }
    return expect(NVRC_T_RBRACE);
}

// Parses one assignment into in[], laid out as in[0] * in[1] + in[2] * in[3], and works out its
// kind from the form of the right side. The portion is changed only after the semicolon and the
// order check, by copying the operands to the places the kind uses.
bool nvrc_parser_t::parse_statement(nvrc_parsed_portion_t* portion, int* history, int* count)
{
    // Kept so that a statement in the wrong order is reported at its beginning and not at the
    // token after its semicolon.
    ogl_lang_token_t start = m_token;
    uint32_t target = 0;
    if (!parse_output(&target) || !expect(NVRC_T_EQUAL))
        return false;
    // Forms that fill both products keep this kind; the single-product forms and mux() or sum()
    // replace it below.
    int kind = S_IMPLICIT;
    bool mux = false;
    nvrc_operand_t in[4] = {nvrc_zero(), nvrc_zero(), nvrc_zero(), nvrc_zero()};
    if (is(NVRC_T_MUX) || is(NVRC_T_SUM)) {
        // These take no operands: they combine the two muls before them and set only the sum
        // output.
        kind = is(NVRC_T_MUX) ? S_MUX : S_SUM;
        take();
        if (!expect(NVRC_T_LPAREN) || !expect(NVRC_T_RPAREN))
            return false;
    } else if (is(NVRC_T_LERP)) {
        // lerp(f, a, b) = f * a + (1 - f) * b
        nvrc_operand_t f;
        take();
        if (!expect(NVRC_T_LPAREN) || !parse_operand(&f) || !expect(NVRC_T_COMMA) || !parse_operand(&in[1]) ||
            !expect(NVRC_T_COMMA) || !parse_operand(&in[3]) || !expect(NVRC_T_RPAREN))
            return false;
        // Both weights come from the one register, so only f.reg is used and the mappings are set
        // here: f = 0.25 gives the weights 0.25 and 0.75.
        in[0] = {f.reg, GL_UNSIGNED_IDENTITY_NV};
        in[2] = {f.reg, GL_UNSIGNED_INVERT_NV};
    } else if (is(NVRC_T_LPAREN)) {
        // (a + b) * c
        take();
        if (!parse_operand(&in[1]) || !expect(NVRC_T_PLUS) || !parse_operand(&in[3]) || !expect(NVRC_T_RPAREN) ||
            !expect(NVRC_T_STAR) || !parse_operand(&in[0]))
            return false;
        // The factor is shared, so (a + b) * c is stored as c * a + c * b.
        in[2] = in[0];
    } else {
        if (!parse_operand(&in[0]))
            return false;
        if (is(NVRC_T_SEMI)) {
            // A plain copy is the product a * 1. It counts as a mul, so a second product, and then
            // a mux or sum, may follow it.
            kind = S_MUL;
            in[1] = nvrc_one();
        } else if (is(NVRC_T_DOT)) {
            kind = S_DOT;
            take();
            if (!parse_operand(&in[1]))
                return false;
        } else if (is(NVRC_T_STAR)) {
            take();
            if (is(NVRC_T_LPAREN)) {
                // a * (b + c)
                take();
                if (!parse_operand(&in[1]) || !expect(NVRC_T_PLUS) || !parse_operand(&in[3]) ||
                    !expect(NVRC_T_RPAREN))
                    return false;
                // Stored as a * b + a * c.
                in[2] = in[0];
            } else {
                if (!parse_operand(&in[1]))
                    return false;
                if (is(NVRC_T_PLUS) || is(NVRC_T_QUESTION)) {
                    // a * b + c [* d], a * b ? c [* d]
                    mux = is(NVRC_T_QUESTION);
                    take();
                    if (!parse_operand(&in[2]))
                        return false;
                    // Without "* d" the second product is c * 1; a factor that is written replaces
                    // the one.
                    in[3] = nvrc_one();
                    if (is(NVRC_T_STAR)) {
                        take();
                        if (!parse_operand(&in[3]))
                            return false;
                    }
                } else {
                    // With neither "+" nor "?" after it, a * b is a single product and may share
                    // the portion with others.
                    kind = S_MUL;
                }
            }
        } else if (is(NVRC_T_PLUS) || is(NVRC_T_QUESTION)) {
            // a + b [* c], a ? b [* c]
            mux = is(NVRC_T_QUESTION);
            take();
            // a + b is stored as a * 1 + b * 1, and a "* c" that follows replaces only the second
            // one.
            in[1] = nvrc_one();
            in[3] = nvrc_one();
            if (!parse_operand(&in[2]))
                return false;
            if (is(NVRC_T_STAR)) {
                take();
                if (!parse_operand(&in[3]))
                    return false;
            }
        } else {
            return fail();
        }
    }
    if (!expect(NVRC_T_SEMI))
        return false;
    if (!may_follow(history, *count, kind))
        return fail_at(start);
    // Counts the products already in the portion to choose the pair for this one: the first goes
    // to in[0] and in[1] with the ab fields, the second to in[2] and in[3] with the cd fields.
    int products = 0;
    for (int i = 0; i < *count; ++i)
        products += history[i] == S_DOT || history[i] == S_MUL;
    history[(*count)++] = kind;
    switch (kind) {
    case S_DOT:
    case S_MUL:
        portion->in[2 * products] = in[0];
        portion->in[2 * products + 1] = in[1];
        (products ? portion->cd_out : portion->ab_out) = target;
        (products ? portion->cd_dot : portion->ab_dot) = kind == S_DOT;
        break;
    case S_MUX:
    case S_SUM:
        // The inputs and the outputs of the two products stay as the earlier statements set them.
        portion->sum_out = target;
        portion->mux_sum = kind == S_MUX;
        break;
    default:
        // An implicit statement uses all four inputs but names only the sum; ab_out and cd_out
        // stay discarded from init_portion.
        for (int i = 0; i < 4; ++i)
            portion->in[i] = in[i];
        portion->sum_out = target;
        portion->mux_sum = mux;
        break;
    }
    return true;
}

// [-] register, [-] expand(register), [-] half_bias(register), unsigned(register),
// unsigned_invert(register)
bool nvrc_parser_t::parse_operand(nvrc_operand_t* operand)
{
    bool negate = is(NVRC_T_MINUS);
    if (negate)
        take();
    // The wrapping word's kind is saved because the tokens after it replace m_token before the
    // mapping is chosen.
    int32_t wrap = m_token.kind;
    bool wrapped = is(NVRC_T_EXPAND) || is(NVRC_T_HALF_BIAS) || is(NVRC_T_UNSIGNED) || is(NVRC_T_UNSIGNED_INVERT);
    if (wrapped) {
        // The unsigned mappings have no negated form in GL, so a minus before them is an error.
        if (negate && (is(NVRC_T_UNSIGNED) || is(NVRC_T_UNSIGNED_INVERT)))
            return fail();
        take();
        if (!expect(NVRC_T_LPAREN))
            return false;
    }
    if (!is(NVRC_T_REG))
        return fail();
    // The packed value is kept whole, component included; nvrc_resolve takes it apart later.
    operand->reg = uint32_t(m_token.value);
    take();
    if (wrapped && !expect(NVRC_T_RPAREN))
        return false;
    // A bare register passes 0, which matches no wrapping word and so gets the signed mapping.
    switch (wrapped ? wrap : 0) {
    case NVRC_T_EXPAND: operand->mapping = negate ? GL_EXPAND_NEGATE_NV : GL_EXPAND_NORMAL_NV; break;
    case NVRC_T_HALF_BIAS: operand->mapping = negate ? GL_HALF_BIAS_NEGATE_NV : GL_HALF_BIAS_NORMAL_NV; break;
    case NVRC_T_UNSIGNED: operand->mapping = GL_UNSIGNED_IDENTITY_NV; break;
    case NVRC_T_UNSIGNED_INVERT: operand->mapping = GL_UNSIGNED_INVERT_NV; break;
    default: operand->mapping = negate ? GL_SIGNED_NEGATE_NV : GL_SIGNED_IDENTITY_NV; break;
    }
    return true;
}

// A register that can be written ("discard" included); the read-only sources cannot.
bool nvrc_parser_t::parse_output(uint32_t* reg)
{
    if (is(NVRC_T_DISCARD)) {
        *reg = GL_DISCARD_NV;
    } else {
        // The read-only flag is part of the token's packed value, so it is tested before
        // nvrc_reg_gl reduces that value to the GL name.
        if (!is(NVRC_T_REG) || (uint32_t(m_token.value) & NVRC_READ_ONLY))
            return fail();
        *reg = nvrc_reg_gl(uint32_t(m_token.value));
    }
    take();
    return true;
}

}  // namespace morva
