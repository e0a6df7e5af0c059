// OpenGL driver: scanner and parser of the texture-combiner language: stages, portions and their combine expressions
#include "drivers/ogldrv/ogl_fgl_parse.h"

#include <cstring>

#include "drivers/ogldrv/ogl_fgl_forms.h"
#include "drivers/ogldrv/ogl_gl.h"
#include "drivers/ogldrv/ogl_lang_scan.h"

namespace morva {

namespace {

// Turns program text into an fgl_program_t in one pass. The scanner hands out one token at a time,
// with words already mapped to their GL values, and the parser descends from file to stage,
// portion, expression and argument, looking one token ahead. An expression is first gathered as a
// form with its {source, operand} pairs, and the fgl_form functions then write it into the
// portion. A parse function starts on its first token and leaves the current token just past what
// it read; when it gives false, the error is already reported and callers only pass the result up.
enum token_kind_t : int32_t {
    T_END = 0,
    T_FFIX,
    T_MODE,     // value: a classic environment mode
    T_COMBINE,  // value: GL_COMBINE_ARB or GL_COMBINE4_NV
    T_RGB,
    T_ALPHA,
    T_CONST,
    T_TEX,
    T_SOURCE,  // value: a source of fixed name
    T_ZERO,
    T_ONE,
    T_UINV,
    T_RESULT,
    T_LERP,
    T_DOT_FN,
    T_INTEGER,
    T_REAL,
    T_LBRACE,
    T_RBRACE,
    T_EQUAL,
    T_SEMI,
    T_STAR,
    T_PLUS,
    T_MINUS,
    T_LPAREN,
    T_RPAREN,
    T_COMMA,
    T_DOT,
    T_LBRACKET,
    T_RBRACKET,
    T_WORD,  // a word no statement accepts: always a syntax error
};

// The third column ends up in the token's value, and the parser stores modes and fixed sources
// from there unchanged, so a further spelling of either needs only a row here.
const ogl_lang_word_t words[] = {
    {"ffix", T_FFIX, 0},
    {"replace", T_MODE, GL_REPLACE},
    {"modulate", T_MODE, GL_MODULATE},
    {"add", T_MODE, GL_ADD},
    {"decal", T_MODE, GL_DECAL},
    {"blend", T_MODE, GL_BLEND},
    {"combine", T_COMBINE, GL_COMBINE_ARB},
    {"combine4", T_COMBINE, GL_COMBINE4_NV},
    {"rgb", T_RGB, 0},
    {"alpha", T_ALPHA, 0},
    {"a", T_ALPHA, 0},
    {"const", T_CONST, GL_CONSTANT_ARB},
    {"tex", T_TEX, GL_TEXTURE},
    {"prev", T_SOURCE, GL_PREVIOUS_ARB},
    {"primary", T_SOURCE, GL_PRIMARY_COLOR_ARB},
    {"col[0]", T_SOURCE, GL_PRIMARY_COLOR_ARB},
    {"secondary", T_SOURCE, FGL_SECONDARY_COLOR_ATIX},
    {"col[1]", T_SOURCE, FGL_SECONDARY_COLOR_ATIX},
    {"zero", T_ZERO, 0},
    {"one", T_ONE, 0},
    {"unsigned_invert", T_UINV, 0},
    {"result", T_RESULT, 0},
    {"lerp", T_LERP, 0},
    {"dot", T_DOT_FN, 0},
};

class scanner_t {
public:
    scanner_t(const char* text, size_t length) : m_cursor(text, length) {}

    ogl_lang_token_t next()
    {
        // The header text is skipped wherever it stands, not just at the start; the loop then
        // starts a fresh token at the new position.
        for (;;) {
            ogl_lang_token_t t = m_cursor.start_token();
            if (m_cursor.at_end())
                return t;
            if (m_cursor.skip_text("!!FFIX1.0") || m_cursor.skip_text("!!QVZFF1.0"))
                continue;
            if (scan_word(t) || scan_number(t) || scan_punctuation(t))
                return t;
            // Without this step the loop would stay on the same character for ever.
            m_cursor.advance(1);  // a character no token takes
        }
    }

private:
    bool scan_word(ogl_lang_token_t& t)
    {
        size_t length = m_cursor.word_length();
        if (!length)
            return false;
        // "col[0]" and "col[1]" are single words.
        if (length == 3 && m_cursor.starts_with("col[") && (m_cursor.peek(4) == '0' || m_cursor.peek(4) == '1') &&
            m_cursor.peek(5) == ']')
            length = 6;
        if (const ogl_lang_word_t* w = ogl_lang_find(words, t.text, length))
            return m_cursor.take(t, w->kind, w->value, length);
        // An unknown word still becomes a token, so it stops the parser instead of being dropped
        // like a stray character.
        return m_cursor.take(t, T_WORD, 0, length);
    }

    bool scan_number(ogl_lang_token_t& t)
    {
        bool real = false;
        size_t length = m_cursor.number_length(true, &real);
        return length && m_cursor.take_number(t, length, real, T_INTEGER, T_REAL);
    }

    bool scan_punctuation(ogl_lang_token_t& t)
    {
        // Runs parallel to the mark string below: the kind at an index belongs to the character at
        // that index, so both must change together.
        static const int32_t kinds[] = {T_LBRACE, T_RBRACE, T_EQUAL,  T_SEMI,  T_STAR,     T_PLUS,    T_MINUS,
                                        T_LPAREN, T_RPAREN, T_COMMA, T_DOT, T_LBRACKET, T_RBRACKET};
        return m_cursor.take_mark(t, "{}=;*+-(),.[]", kinds);
    }

    ogl_lang_cursor_t m_cursor;
};

using pair_t = uint32_t[2];

// Arguments the form does not use stay 0, because parse_statement clears the whole record before
// parsing into it.
struct expression_t {
    fgl_form_t form;
    uint32_t arg[4][2];  // in written order (lerp: a, b, f)
};

class parser_t {
public:
    parser_t(const char* name, const char* text, size_t length, fgl_program_t* program)
        : m_name(name), m_scanner(text, length), m_program(program)
    {
        // Cleared before any token is read, so empty text gives zero stages, and constants and
        // flags a stage does not write are 0.
        std::memset(program, 0, sizeof *program);
        m_token = m_scanner.next();
    }

    bool parse_file()
    {
        // The "ffix { ... }" wrapper is optional; the closing brace is demanded only if the
        // opening one was read.
        bool enclosed = m_token.kind == T_FFIX;
        if (enclosed) {
            take();
            if (!expect(T_LBRACE))
                return false;
        }
        while (m_token.kind == T_MODE || m_token.kind == T_COMBINE)
            if (!parse_stage())
                return false;
        if (enclosed && !expect(T_RBRACE))
            return false;
        // Whatever cannot begin a stage ends the loop above and is refused here, unless it is the
        // end of the text.
        return m_token.kind == T_END || fail();
    }

private:
    // Gives false in every case so that callers can return it directly. The report shows the
    // current token, so call it before taking the next one.
    bool fail(const char* what = "syntax error")
    {
        ogl_lang_report("[ffix parse]", what, m_name, m_token);
        return false;
    }
    void take() { m_token = m_scanner.next(); }
    bool expect(int32_t kind)
    {
        if (m_token.kind != kind)
            return fail();
        take();
        return true;
    }
    bool is_number() const { return m_token.kind == T_INTEGER || m_token.kind == T_REAL; }

    bool parse_stage()
    {
        // Tested before the slot is addressed: with 8 stages stored, the index would lie past the
        // end of the array.
        if (m_program->count == FGL_STAGES_MAX)
            return fail("max stage limit exceeded");
        fgl_stage_t& stage = m_program->stages[m_program->count];
        // The mode and the kind of stage come from the same token, so both are read before take()
        // replaces it.
        stage.mode = uint32_t(m_token.value);
        // Defaults go in first, so a portion the body leaves out still passes the previous stage
        // on.
        fgl_default_portions(&stage);
        bool combiner = m_token.kind == T_COMBINE;
        take();
        if (!expect(T_LBRACE))
            return false;
        // A classic mode has no body to parse, so only empty braces are accepted, as in "modulate
        // { }".
        if (combiner && !parse_body(stage))
            return false;
        if (!expect(T_RBRACE))
            return false;
        // Counted only once its closing brace is read; after an error the count covers just the
        // complete stages before it.
        m_program->count++;
        return true;
    }

    bool parse_body(fgl_stage_t& stage)
    {
        if (m_token.kind == T_CONST) {
            take();
            if (!expect(T_EQUAL) || !expect(T_LBRACE))
                return false;
            // Takes one to four numbers, and those left out stay 0: "const = {0.5, 1};" stores
            // 0.5, 1, 0, 0. A fifth number or a trailing comma is an error.
            for (int i = 0;; ++i) {
                if (i == 4 || !is_number())
                    return fail();
                stage.constant[i] = m_token.real;
                take();
                if (m_token.kind != T_COMMA)
                    break;
                take();
            }
            if (!expect(T_RBRACE) || !expect(T_SEMI))
                return false;
            stage.has_constant = 1;
        }
        // The first portion goes to the block its name selects, a second to the other one.
        bool first_alpha = false;
        for (int i = 0; i < 2 && (m_token.kind == T_RGB || m_token.kind == T_ALPHA); ++i) {
            bool alpha = m_token.kind == T_ALPHA;
            if (i == 0)
                first_alpha = alpha;
            // With "rgb {...} rgb {...}" the second portion fills the alpha block, yet its
            // arguments still default to the colour channel, because alpha follows the written
            // name and to_alpha the position.
            bool to_alpha = i == 0 ? alpha : !first_alpha;
            take();
            if (!expect(T_LBRACE) || !parse_statement(stage.mode == GL_COMBINE4_NV, alpha,
                                                      to_alpha ? stage.alpha : stage.color))
                return false;
            if (!expect(T_RBRACE))
                return false;
        }
        return true;
    }

    // target = expression ;
    bool parse_statement(bool combine4, bool alpha, fgl_portion_t& portion)
    {
        uint32_t route = 0;
        if (m_token.kind == T_TEX) {
            take();
            int32_t unit = 0;
            if (!parse_index(&unit))
                return false;
            // "tex[2] = ..." routes to GL_TEXTURE0_ARB + 2, while "result" keeps route 0.
            route = GL_TEXTURE0_ARB + uint32_t(unit);
        } else if (m_token.kind == T_RESULT) {
            take();
        } else {
            return fail();
        }
        if (!expect(T_EQUAL))
            return false;
        // Set before any argument is parsed: parse_channel falls back on it when there is no
        // suffix.
        m_alpha = alpha;
        int32_t scale = 1;
        expression_t e{};
        // In a combine4 stage a leading number is not taken as a scale and fails as an argument.
        if (is_number() && !combine4) {
            // A scale no integer can hold is refused, not converted.
            const double real = m_token.real;
            // The bounds fit truncation: -2147483648.5 passes and becomes -2147483648. The negated
            // test also refuses a NaN.
            if (!(real > -2147483649.0 && real < 2147483648.0))
                return fail("scale out of range");
            scale = int32_t(real);  // truncated
            take();
            if (!expect(T_STAR))
                return false;
            if (m_token.kind == T_LPAREN) {
                take();
                if (!parse_expression(false, false, &e))
                    return false;
                // Brackets are for sums and differences only: "2 * (a + b)" is accepted, "2 * (a *
                // b)" is not and must be written "2 * a * b".
                if (e.form == FGL_A || e.form == FGL_AB || e.form == FGL_DOT || e.form == FGL_LERP)
                    return fail();
                if (!expect(T_RPAREN))
                    return false;
            } else if (!parse_expression(false, true, &e)) {
                return false;
            }
        } else if (!parse_expression(combine4, false, &e)) {
            return false;
        }
        if (!expect(T_SEMI))
            return false;
        // The defaults are replaced only after the whole statement has parsed. Route and scale are
        // set here because the form functions leave them alone.
        portion = {};
        portion.route = route;
        portion.scale = scale;
        if (combine4)
            fgl_form_combine4(e.form, e.arg, alpha, &portion);
        else
            fgl_form_combine(e.form, e.arg, &portion);
        return true;
    }

    // "[" integer "]" with a texture unit number
    bool parse_index(int32_t* unit)
    {
        if (!expect(T_LBRACKET))
            return false;
        // Units 0 to 31 are accepted, and only as an integer token.
        if (m_token.kind != T_INTEGER || m_token.value < 0 || m_token.value >= 32)
            return fail();
        *unit = m_token.value;
        take();
        return expect(T_RBRACKET);
    }

    // The expression forms of a stage: combine4 has no difference, dot or "a * b - c" but
    // has "a * b + c * d"; products_only (after an unbracketed scale) takes no sum.
    bool parse_expression(bool combine4, bool products_only, expression_t* e)
    {
        if (m_token.kind == T_DOT_FN || m_token.kind == T_LERP) {
            bool lerp = m_token.kind == T_LERP;
            if (!lerp && combine4)
                return fail();
            take();
            if (!expect(T_LPAREN))
                return false;
            // lerp(f, a, b) keeps a, b, f
            int order[3] = {2, 0, 1};
            // For lerp, the written f, a, b land in slots 2, 0, 1; dot fills slots 0 and 1 as
            // written.
            for (int i = 0; i < (lerp ? 3 : 2); ++i) {
                if (i && !expect(T_COMMA))
                    return false;
                if (!parse_argument(e->arg[lerp ? order[i] : i]))
                    return false;
            }
            e->form = lerp ? FGL_LERP : FGL_DOT;
            return expect(T_RPAREN);
        }
        if (!parse_argument(e->arg[0]))
            return false;
        if (m_token.kind == T_STAR) {
            take();
            if (!parse_argument(e->arg[1]))
                return false;
            // With products_only the plus is left unread, so "2 * a * b + c" fails when
            // parse_statement expects the semicolon.
            if (m_token.kind == T_PLUS && !products_only) {
                take();
                if (!parse_argument(e->arg[2]))
                    return false;
                // Outside combine4 the second star stays unread and fails in the caller in the
                // same way.
                if (m_token.kind == T_STAR && combine4) {
                    take();
                    if (!parse_argument(e->arg[3]))
                        return false;
                    e->form = FGL_ABPCD;
                    return signed_tail(e, FGL_ABPCDF);
                }
                e->form = FGL_ABPC;
                return signed_tail(e, FGL_ABPCF);
            }
            if (m_token.kind == T_MINUS && !products_only && !combine4) {
                take();
                e->form = FGL_ABMC;
                // Here the minus is followed by a full argument, whereas after a sum signed_tail
                // accepts only a number.
                return parse_argument(e->arg[2]);
            }
            e->form = FGL_AB;
            return true;
        }
        if (m_token.kind == T_PLUS && !products_only) {
            take();
            if (!parse_argument(e->arg[1]))
                return false;
            if (m_token.kind == T_STAR) {
                take();
                if (!parse_argument(e->arg[2]))
                    return false;
                // The arguments stay in written order a, b, c; the form alone tells that the
                // product is b * c.
                e->form = FGL_APBC;
                return signed_tail(e, FGL_APBCF);
            }
            e->form = FGL_APB;
            return signed_tail(e, FGL_APBF);
        }
        if (m_token.kind == T_MINUS && !products_only && !combine4) {
            take();
            e->form = FGL_AMB;
            return parse_argument(e->arg[1]);
        }
        e->form = FGL_A;
        return true;
    }

    // An optional "- f" that makes the form signed; f is read and not used.
    bool signed_tail(expression_t* e, fgl_form_t signed_form)
    {
        // "a + b - 0.5" changes FGL_APB to FGL_APBF, and the 0.5 leaves no trace in the
        // expression.
        if (m_token.kind != T_MINUS)
            return true;
        take();
        if (!is_number())
            return fail();
        take();
        e->form = signed_form;
        return true;
    }

    uint32_t operand(bool alpha, bool invert) const
    {
        if (alpha)
            return invert ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        return invert ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    }

    // An optional ". rgb" or ". alpha" channel suffix; without one, the portion's channel.
    bool parse_channel(bool* alpha)
    {
        *alpha = m_alpha;
        // In an rgb portion "tex" ends up with GL_SRC_COLOR and "tex.alpha" with GL_SRC_ALPHA.
        if (m_token.kind != T_DOT)
            return true;
        take();
        if (m_token.kind != T_RGB && m_token.kind != T_ALPHA)
            return fail();
        *alpha = m_token.kind == T_ALPHA;
        take();
        return true;
    }

    bool parse_source(uint32_t* source)
    {
        switch (m_token.kind) {
        case T_CONST:
        case T_SOURCE: *source = uint32_t(m_token.value); take(); return true;
        case T_TEX:
            take();
            *source = GL_TEXTURE;
            // A bare "tex" keeps GL_TEXTURE, the texture of the stage's own unit; an index names
            // another unit, so "tex[1]" gives GL_TEXTURE0_ARB + 1.
            if (m_token.kind == T_LBRACKET) {
                int32_t unit = 0;
                if (!parse_index(&unit))
                    return false;
                *source = GL_TEXTURE0_ARB + uint32_t(unit);
            }
            return true;
        default: return fail();
        }
    }

    bool parse_argument(pair_t& pair)
    {
        bool alpha = m_alpha;
        if (m_token.kind == T_ZERO || m_token.kind == T_ONE) {
            bool one = m_token.kind == T_ONE;
            take();
            if (!parse_channel(&alpha))
                return false;
            // Both constants use the source GL_ZERO, and "one" is made by inverting it: 1 - 0 = 1.
            // So "one.alpha" becomes {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA}.
            pair[0] = GL_ZERO;
            pair[1] = operand(alpha, one);
            return true;
        }
        if (m_token.kind == T_UINV) {
            take();
            // The channel suffix belongs inside the brackets: "unsigned_invert(tex.alpha)" gives
            // {GL_TEXTURE, GL_ONE_MINUS_SRC_ALPHA}. "zero" and "one" are refused here, as
            // parse_source does not know them.
            if (!expect(T_LPAREN) || !parse_source(&pair[0]) || !parse_channel(&alpha))
                return false;
            pair[1] = operand(alpha, true);
            return expect(T_RPAREN);
        }
        if (!parse_source(&pair[0]) || !parse_channel(&alpha))
            return false;
        pair[1] = operand(alpha, false);
        return true;
    }

    const char* m_name;
    scanner_t m_scanner;
    fgl_program_t* m_program;
    // The one token of lookahead: read from the scanner but not yet consumed by a parse function.
    ogl_lang_token_t m_token;
    bool m_alpha = false;  // the portion being parsed is the alpha one
};

}  // namespace

bool fgl_parse(const char* name, const char* text, size_t length, fgl_program_t* program)
{
    // Null text is parsed as empty text whatever length says. The program must not be null, since
    // the constructor clears it.
    parser_t parser(name, text ? text : "", text ? length : 0, program);
    return parser.parse_file();
}

}  // namespace morva
