// render states: the fixed-function state of a drawing pass and the reader of its ".rs" text form
#include "drivers/gfxcommon/r_state.h"

#include <cstdlib>
#include <cstring>

#include "mvcore/messages.h"
#include "mvcore/strings/text_cursor.h"

namespace morva {

namespace {

// Reads render-state text straight into an r_state_t. r_state_parse_data builds a state_parser_t,
// whose state_scanner_t cuts the text into numbers and keywords, one token ahead of the grammar.
// block() handles one braced group and calls line() for each "key: value" inside it, and line()
// writes the value into the state at once. The enable flag follows only after the closing brace,
// so a block that fails midway can leave changed values but does not switch its test on.
enum token_kind_t {
    T_END,
    T_BLEND, T_COLOR, T_ALPHA, T_DEPTH, T_CULL,               // blocks
    T_SRC, T_DST, T_FUNC, T_REF, T_WRITE, T_OFFSET, T_FACE,   // lines
    T_ENABLED,                                                // accepted by no rule
    T_COMPARE, T_FACTOR, T_FACE_NAME, T_BOOL, T_NUMBER,       // values
    T_OPEN, T_CLOSE, T_COLON,
};

// value is the code stored in the state for comparisons, factors, faces and booleans; for the
// other kinds it is 0 and not used.
struct keyword_t {
    const char* text;
    token_kind_t kind;
    uint32_t value;
};

// The order of the entries does not matter, because the scanner takes the longest match. "mask"
// and "write" are the same token and can stand for each other in both the colour and the depth
// block.
const keyword_t keywords[] = {
    {"blend", T_BLEND, 0}, {"color", T_COLOR, 0}, {"alpha", T_ALPHA, 0}, {"depth", T_DEPTH, 0},
    {"cull", T_CULL, 0}, {"src", T_SRC, 0}, {"dst", T_DST, 0}, {"func", T_FUNC, 0}, {"ref", T_REF, 0},
    {"mask", T_WRITE, 0}, {"write", T_WRITE, 0}, {"offset", T_OFFSET, 0}, {"face", T_FACE, 0},
    {"enabled", T_ENABLED, 0},
    {"always", T_COMPARE, 0}, {"less", T_COMPARE, 1}, {"lequal", T_COMPARE, 2}, {"equal", T_COMPARE, 3},
    {"notequal", T_COMPARE, 4}, {"gequal", T_COMPARE, 5}, {"greater", T_COMPARE, 6}, {"never", T_COMPARE, 7},
    {"zero", T_FACTOR, 0}, {"one", T_FACTOR, 1}, {"src_color", T_FACTOR, 2}, {"src_alpha", T_FACTOR, 3},
    {"dst_color", T_FACTOR, 4}, {"dst_alpha", T_FACTOR, 5}, {"one_minus_src_color", T_FACTOR, 6},
    {"one_minus_src_alpha", T_FACTOR, 7}, {"one_minus_dst_color", T_FACTOR, 8},
    {"one_minus_dst_alpha", T_FACTOR, 9}, {"const_color", T_FACTOR, 10}, {"const_alpha", T_FACTOR, 11},
    {"one_minus_const_color", T_FACTOR, 12}, {"one_minus_const_alpha", T_FACTOR, 13},
    {"front", T_FACE_NAME, 0}, {"back", T_FACE_NAME, 1}, {"true", T_BOOL, 1}, {"false", T_BOOL, 0},
    {"{", T_OPEN, 0}, {"}", T_CLOSE, 0}, {":", T_COLON, 0},
};

constexpr unsigned TOKEN_TEXT_SIZE = 64;

// Splits the text into tokens, counting lines from 1; a character outside the language
// is reported and ends the text.
class state_scanner_t {
public:
    state_scanner_t(const char* text, unsigned length) : m_at(text), m_end(text + length) {}

    // Reads the next token into kind, value, number and text.
    void next()
    {
        // Spaces and comments go first, so that line is the line of the token about to be read.
        skip_space();
        number = 0;
        value = 0;
        if (m_at >= m_end) {
            text_copy(text, m_at, 0);
            kind = T_END;
            return;
        }
        // No keyword starts with a digit or a sign, so trying numbers first takes nothing away
        // from the table.
        if (scan_number())
            return;
        const keyword_t* best = nullptr;
        size_t best_length = 0;
        for (const keyword_t& k : keywords) {
            const size_t n = strlen(k.text);
            // The longest keyword wins: "src_color" is not read as "src", nor
            // "one_minus_src_alpha" as "one". No separator is needed after a keyword, so "src:"
            // gives two tokens.
            if (n > best_length && size_t(m_end - m_at) >= n && memcmp(m_at, k.text, n) == 0) {
                best = &k;
                best_length = n;
            }
        }
        if (!best) {
            text_copy(text, m_at, 1);
            error("r_state_scan: incorrect symbol encountered: %s", text);
            // Jumping to the end makes every later call return T_END too. Between blocks that ends
            // the parse with success; inside a block it becomes a syntax error.
            m_at = m_end;
            kind = T_END;
            return;
        }
        text_copy(text, m_at, best_length);
        m_at += best_length;
        kind = best->kind;
        value = best->value;
    }

    token_kind_t kind = T_END;
    uint32_t value = 0;
    float number = 0;
    unsigned line = 1;
    char text[TOKEN_TEXT_SIZE] = {};

private:
    void skip_space()
    {
        while (m_at < m_end) {
            const char c = *m_at;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++m_at;
            } else if (c == '\n') {
                ++line;
                // The newline is counted here and nowhere else but at the end of a comment, as no
                // token spans lines.
                ++m_at;
            } else if (c == '#' || (c == '/' && m_end - m_at > 1 && m_at[1] == '/')) {
                while (m_at < m_end && *m_at != '\n')
                    ++m_at;
                if (m_at < m_end) {
                    ++line;
                    ++m_at;
                }
            } else {
                return;
            }
        }
    }

    // Optional sign, digits, a point and optional digits.
    bool scan_number()
    {
        // Works on a copy of the position and moves m_at only on success, so a failed attempt
        // consumes nothing.
        const char* p = m_at;
        if (p < m_end && (*p == '+' || *p == '-'))
            ++p;
        const char* digits = p;
        while (p < m_end && *p >= '0' && *p <= '9')
            ++p;
        // The point is required, and so is a digit before it: "1." and "-0.5" are numbers, while
        // "1" and ".5" are not and match no keyword either.
        if (p == digits || p >= m_end || *p != '.')
            return false;
        ++p;
        while (p < m_end && *p >= '0' && *p <= '9')
            ++p;
        text_copy(text, m_at, size_t(p - m_at));
        // Converted from the copied token, because the source text may have no terminator for
        // strtof to stop at.
        number = strtof(text, nullptr);
        kind = T_NUMBER;
        m_at = p;
        return true;
    }

    const char* m_at;
    const char* m_end;
};

// The grammar: blocks of one or more lines, each block setting its enable flag at its end.
class state_parser_t {
public:
    state_parser_t(r_state_t* state, const char* text, unsigned length) : m_state(state), m_scan(text, length) {}

    bool parse()
    {
        m_scan.next();
        while (m_scan.kind != T_END) {
            if (!block())
                return syntax_error();
        }
        return true;
    }

private:
    // Moves on only when the kind matches, which leaves the offending token in place for the error
    // message; value() does the same.
    bool expect(token_kind_t kind)
    {
        if (m_scan.kind != kind)
            return false;
        m_scan.next();
        return true;
    }

    // A value token of the kind; its value, or false.
    bool value(token_kind_t kind, uint32_t* out)
    {
        if (m_scan.kind != kind)
            return false;
        *out = m_scan.value;
        m_scan.next();
        return true;
    }

    bool block()
    {
        const token_kind_t kind = m_scan.kind;
        // Relies on the five block keywords standing together in the enum, from T_BLEND to T_CULL.
        if (kind < T_BLEND || kind > T_CULL)
            return false;
        m_scan.next();
        if (!expect(T_OPEN))
            return false;
        unsigned lines = 0;
        // A text that ends inside the block cannot loop here: T_END belongs to no block, so line()
        // fails.
        while (m_scan.kind != T_CLOSE) {
            if (!line(kind))
                return false;
            ++lines;
        }
        // An empty block is a syntax error, and the closing brace, not yet consumed, is the token
        // it reports.
        if (lines == 0)
            return false;
        m_scan.next();
        switch (kind) {
        case T_BLEND: m_state->blend = true; break;
        case T_ALPHA: m_state->alpha_test = true; break;
        case T_DEPTH: m_state->depth_test = true; break;
        case T_CULL: m_state->cull = true; break;
        default: break;  // colour writes have no enable flag
        }
        return true;
    }

    // Whether the line keyword belongs in the block.
    static bool accepts(token_kind_t block, token_kind_t key)
    {
        // Several keys are shared, so the block decides what they mean: "func" sets alpha_func or
        // depth_func, and "write" takes four booleans under "color" but one under "depth".
        switch (block) {
        case T_BLEND: return key == T_SRC || key == T_DST;
        case T_COLOR: return key == T_WRITE;
        case T_ALPHA: return key == T_FUNC || key == T_REF;
        case T_DEPTH: return key == T_FUNC || key == T_WRITE || key == T_OFFSET;
        case T_CULL: return key == T_FACE;
        default: return false;
        }
    }

    // Reads one "key: value" line. Line breaks are not part of the grammar, and a key given twice
    // keeps the last value.
    bool line(token_kind_t block)
    {
        const token_kind_t key = m_scan.kind;
        if (!accepts(block, key))
            return false;
        m_scan.next();
        if (!expect(T_COLON))
            return false;
        uint32_t v = 0;
        switch (block) {
        case T_BLEND:
            if (key == T_SRC && value(T_FACTOR, &v))
                m_state->src_factor = v;
            else if (key == T_DST && value(T_FACTOR, &v))
                m_state->dst_factor = v;
            else
                return false;
            return true;
        case T_COLOR: {
            if (key != T_WRITE)
                return false;
            // Collected first and copied only when all four are read, so a short list leaves
            // color_write unchanged. "mask: true true true false" turns off alpha writes alone.
            bool mask[4];
            for (bool& b : mask) {
                if (!value(T_BOOL, &v))
                    return false;
                b = v != 0;
            }
            memcpy(m_state->color_write, mask, sizeof(mask));
            return true;
        }
        case T_ALPHA:
            if (key == T_FUNC && value(T_COMPARE, &v)) {
                m_state->alpha_func = v;
            } else if (key == T_REF && m_scan.kind == T_NUMBER) {
                // Read before next(), which sets number back to 0.
                m_state->alpha_ref = m_scan.number;
                m_scan.next();
            } else {
                return false;
            }
            return true;
        case T_DEPTH:
            if (key == T_FUNC && value(T_COMPARE, &v)) {
                m_state->depth_func = v;
            } else if (key == T_WRITE && value(T_BOOL, &v)) {
                m_state->depth_write = v != 0;
            } else if (key == T_OFFSET && m_scan.kind == T_NUMBER) {
                // Only whether the offset is non-zero is kept: "-1.0" turns it on and "0.0" turns
                // it off, the same as "true" and "false".
                m_state->polygon_offset = m_scan.number != 0.0f;
                m_scan.next();
            } else if (key == T_OFFSET && value(T_BOOL, &v)) {
                m_state->polygon_offset = v != 0;
            } else {
                return false;
            }
            return true;
        case T_CULL:
            if (key == T_FACE && value(T_FACE_NAME, &v))
                m_state->cull_face = v;
            else
                return false;
            return true;
        default:
            return false;
        }
    }

    bool syntax_error()
    {
        // Line and text are those of the token the grammar stopped at, which can lie on a later
        // line than the mistake.
        error("[state parse] %s at line %u - token [%s]", "syntax error", m_scan.line, m_scan.text);
        return false;
    }

    r_state_t* m_state;
    state_scanner_t m_scan;
};

}  // namespace

void r_state_reset(r_state_t* state)
{
    // Zero is also a valid code: both comparisons start as "always", both factors as "zero" and
    // the face as "front". Depth writes start off. The state must not be null.
    memset(state, 0, sizeof(*state));
    for (bool& b : state->color_write)
        b = true;
}

bool r_state_parse_data(r_state_t* state, const char* text, unsigned length)
{
    // The state is not reset here, so the caller runs r_state_reset first unless the text is meant
    // to build on existing values. A length of 0 changes nothing and succeeds.
    if (!state || !text)
        return false;
    state_parser_t parser(state, text, length);
    return parser.parse();
}

}  // namespace morva
