// OpenGL driver: scanner and parser of the ATI fragment shader language: constant block, preliminary and output passes
#include "drivers/ogldrv/ogl_atifs_parse.h"

#include <cstring>

#include "drivers/ogldrv/ogl_gl.h"
#include "drivers/ogldrv/ogl_lang_scan.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Turns the text of an ATI fragment shader into a flat program of constants and instruction words
// that atifs_replay can hand to OpenGL without further lookup. The scanner matches words against
// one table whose values are mostly the OpenGL enumerants themselves, and the parser copies those
// values into the instruction. The parser pulls one token at a time and decides from that token
// alone, with no backtracking. A syntax error ends the parse with false, while running out of room
// for constants or instructions only drops the surplus.
enum token_kind_t : int32_t {
    T_END = 0,
    T_START_CONSTANTS,
    T_END_CONSTANTS,
    T_CONSTANT,
    T_START_PRELIM,
    T_START_OUTPUT,
    T_END_PASS,
    T_ROUTING,  // value: instruction kind
    T_OP1,
    T_OP2,
    T_OP3,  // value: the operation
    T_REG,
    T_TEXSET,
    T_CONREG,
    T_COLOR,
    T_CHANNEL,  // value: 1, 2, 4, 8
    T_NEG,
    T_COMP,
    T_BIAS,
    T_SCALE,  // value: the scale bit
    T_SAT,
    T_SWIZZLE,
    T_ZERO,
    T_ONE,
    T_INTEGER,
    T_REAL,
    T_EQUAL,
    T_SEMI,
    T_COMMA,
    T_DOT,
    T_LBRACE,
    T_RBRACE,
    T_WORD,  // a word of no meaning: always a syntax error
};

// The second column is what the parser branches on, the third is what lands in the program. "2x",
// "4x" and "8x" have no entry because they start with a digit; scan_number recognises them. The
// single letters r, g, b and a must stay here, since scan_word looks them up when it splits a run
// such as "rgb".
const ogl_lang_word_t words[] = {
    {"StartConstants", T_START_CONSTANTS, 0},
    {"EndConstants", T_END_CONSTANTS, 0},
    {"Constant", T_CONSTANT, 0},
    {"StartPrelimPass", T_START_PRELIM, 0},
    {"StartOutputPass", T_START_OUTPUT, 0},
    {"EndPass", T_END_PASS, 0},
    {"SampleMap", T_ROUTING, ATIFS_SAMPLE},
    {"PassTexCoord", T_ROUTING, ATIFS_PASS},
    {"MOV", T_OP1, GL_MOV_ATI},
    {"ADD", T_OP2, GL_ADD_ATI},
    {"SUB", T_OP2, GL_SUB_ATI},
    {"MUL", T_OP2, GL_MUL_ATI},
    {"DOT3", T_OP2, GL_DOT3_ATI},
    {"DOT4", T_OP2, GL_DOT4_ATI},
    {"MAD", T_OP3, GL_MAD_ATI},
    {"LERP", T_OP3, GL_LERP_ATI},
    {"CND", T_OP3, GL_CND_ATI},
    {"CND0", T_OP3, GL_CND0_ATI},
    {"DOT2_ADD", T_OP3, GL_DOT2_ADD_ATI},
    {"r0", T_REG, GL_REG_0_ATI},
    {"r1", T_REG, GL_REG_1_ATI},
    {"r2", T_REG, GL_REG_2_ATI},
    {"r3", T_REG, GL_REG_3_ATI},
    {"r4", T_REG, GL_REG_4_ATI},
    {"r5", T_REG, GL_REG_5_ATI},
    {"t0", T_TEXSET, GL_TEXTURE0_ARB},
    {"t1", T_TEXSET, GL_TEXTURE1_ARB},
    {"t2", T_TEXSET, GL_TEXTURE2_ARB},
    {"t3", T_TEXSET, GL_TEXTURE3_ARB},
    {"t4", T_TEXSET, GL_TEXTURE4_ARB},
    {"t5", T_TEXSET, GL_TEXTURE5_ARB},
    {"c0", T_CONREG, GL_CON_0_ATI},
    {"c1", T_CONREG, GL_CON_1_ATI},
    {"c2", T_CONREG, GL_CON_2_ATI},
    {"c3", T_CONREG, GL_CON_3_ATI},
    {"c4", T_CONREG, GL_CON_4_ATI},
    {"c5", T_CONREG, GL_CON_5_ATI},
    {"c6", T_CONREG, GL_CON_6_ATI},
    {"c7", T_CONREG, GL_CON_7_ATI},
    {"color0", T_COLOR, GL_PRIMARY_COLOR_ARB},
    {"color1", T_COLOR, GL_SECONDARY_INTERPOLATOR_ATI},
    {"r", T_CHANNEL, 1},
    {"g", T_CHANNEL, 2},
    {"b", T_CHANNEL, 4},
    {"a", T_CHANNEL, 8},
    {"neg", T_NEG, GL_NEGATE_BIT_ATI},
    {"comp", T_COMP, GL_COMP_BIT_ATI},
    {"bias", T_BIAS, GL_BIAS_BIT_ATI},
    {"half", T_SCALE, GL_HALF_BIT_ATI},
    {"quarter", T_SCALE, GL_QUARTER_BIT_ATI},
    {"eighth", T_SCALE, GL_EIGHTH_BIT_ATI},
    {"sat", T_SAT, GL_SATURATE_BIT_ATI},
    {"str", T_SWIZZLE, GL_SWIZZLE_STR_ATI},
    {"stq", T_SWIZZLE, GL_SWIZZLE_STQ_ATI},
    {"str_dr", T_SWIZZLE, GL_SWIZZLE_STR_DR_ATI},
    {"stq_dq", T_SWIZZLE, GL_SWIZZLE_STQ_DQ_ATI},
};

bool is_channel_letter(char c)
{
    // Setting bit 0x20 folds upper case to lower: 'R' is 0x52 and becomes 0x72, 'r'. A letter
    // accepted here must also be found by ogl_lang_find, because scan_word uses that result
    // without testing it.
    c = char(c | 0x20);
    return c == 'r' || c == 'g' || c == 'b' || c == 'a';
}

// Replicate value of a channel bit.
uint32_t replicate_of(int32_t channel)
{
    // Channel values come only from the table's 1, 2, 4 and 8, so the default case is alpha.
    switch (channel) {
    case 1: return GL_RED;
    case 2: return GL_GREEN;
    case 4: return GL_BLUE;
    default: return GL_ALPHA;
    }
}

// Splits the text into tokens on demand; its only state is the cursor, so each call to next
// continues where the last token ended.
class scanner_t {
public:
    scanner_t(const char* text, size_t length) : m_cursor(text, length) {}

    ogl_lang_token_t next()
    {
        for (;;) {
            ogl_lang_token_t t = m_cursor.start_token();
            // The end token is returned just as start_token left it, and parse_file recognises it
            // by T_END, so T_END has to keep the value of that untouched kind.
            if (m_cursor.at_end())
                return t;
            // The header yields no token, so the grammar never sees it; it is neither required nor
            // tied to the start of the text.
            if (m_cursor.skip_text("!!ATIfs1.0"))
                continue;
            if (scan_word(t) || scan_number(t) || scan_punctuation(t))
                return t;
            // Stepping over the character guarantees progress; without it the loop would try the
            // same position forever.
            m_cursor.advance(1);  // a character no token takes
        }
    }

private:
    bool scan_word(ogl_lang_token_t& t)
    {
        size_t length = m_cursor.word_length();
        if (!length)
            return false;
        // The table is tried before the channel run, so "r0" is a register and "r" a channel.
        if (const ogl_lang_word_t* w = ogl_lang_find(words, t.text, length))
            return m_cursor.take(t, w->kind, w->value, length);
        // A run of channel letters ("rgb") is one channel token per letter.
        bool channels = true;
        for (size_t i = 0; i < length; ++i)
            channels = channels && is_channel_letter(t.text[i]);
        // Only one letter is consumed. "rgb" gives r now, and the following calls see "gb" and
        // then "b", which give g and b.
        if (channels)
            return m_cursor.take(t, T_CHANNEL, ogl_lang_find(words, t.text, 1)->value, 1);
        // Taking the whole unknown word as one token lets the parser's error message show it in
        // full.
        return m_cursor.take(t, T_WORD, 0, length);
    }

    bool scan_number(ogl_lang_token_t& t)
    {
        bool real = false;
        size_t length = m_cursor.number_length(false, &real);
        if (!length)
            return false;
        char last = m_cursor.peek(length);
        // A digit 2, 4 or 8 directly followed by x is a scale of two characters. This has to come
        // before the plain number case, which would take the digit alone and leave the x behind as
        // a meaningless word.
        if (!real && length == 1 && (last == 'x' || last == 'X') &&
            (t.text[0] == '2' || t.text[0] == '4' || t.text[0] == '8'))
            return m_cursor.take(
                t, T_SCALE, t.text[0] == '2' ? GL_2X_BIT_ATI : t.text[0] == '4' ? GL_4X_BIT_ATI : GL_8X_BIT_ATI, 2);
        // A lone 0 or 1 can be an instruction source as well as a constant's component, so it
        // carries both GL_ZERO or GL_ONE and its float value. "1.0" is a real and "10" an integer,
        // and parse_argument accepts neither.
        if (!real && length == 1 && (t.text[0] == '0' || t.text[0] == '1')) {
            t.real = float(t.text[0] - '0');
            return m_cursor.take(t, t.text[0] == '0' ? T_ZERO : T_ONE, t.text[0] == '0' ? GL_ZERO : GL_ONE, 1);
        }
        return m_cursor.take_number(t, length, real, T_INTEGER, T_REAL);
    }

    bool scan_punctuation(ogl_lang_token_t& t)
    {
        // The kinds stand in the same order as the characters of the string below; a new mark has
        // to be added to both at the same position.
        static const int32_t kinds[] = {T_EQUAL, T_SEMI, T_COMMA, T_DOT, T_LBRACE, T_RBRACE};
        return m_cursor.take_mark(t, "=;,.{}", kinds);
    }

    ogl_lang_cursor_t m_cursor;
};

// Recursive descent over one token of lookahead, m_token. Each construct's method starts with
// m_token on the construct's first token and, on success, leaves it on the token after the last. A
// false result means the error has been reported already, so callers just pass it on.
class parser_t {
public:
    parser_t(const char* name, const char* text, size_t length, atifs_program_t* program)
        : m_name(name), m_scanner(text, length), m_program(program)
    {
        // Clearing comes first: the counts must start at 0 for the appends. After a failed parse
        // the program holds whatever was stored before the error.
        std::memset(program, 0, sizeof *program);
        m_token = m_scanner.next();
    }

    bool parse_file()
    {
        // The constant block and the preliminary pass may each be absent, but the order is fixed
        // and the output pass is required, so an empty text is a syntax error.
        if (m_token.kind == T_START_CONSTANTS && !parse_constants())
            return false;
        if (m_token.kind == T_START_PRELIM && !parse_pass(true))
            return false;
        if (m_token.kind != T_START_OUTPUT)
            return fail();
        if (!parse_pass(false))
            return false;
        // Anything after the output pass, such as a second one, is a syntax error.
        return m_token.kind == T_END || fail();
    }

private:
    // Returns false so that a caller can report and leave in one statement.
    bool fail()
    {
        ogl_lang_report("[atifs parse]", "syntax error", m_name, m_token);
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
    // 0 and 1 have token kinds of their own, so a test for integers and reals alone would refuse
    // {0, 0, 0, 1}.
    bool is_number() const
    {
        return m_token.kind == T_INTEGER || m_token.kind == T_REAL || m_token.kind == T_ZERO || m_token.kind == T_ONE;
    }

    bool parse_constants()
    {
        take();
        if (!expect(T_SEMI))
            return false;
        // A block that is opened must define at least one constant.
        if (m_token.kind != T_CONSTANT)
            return fail();
        while (m_token.kind == T_CONSTANT)
            if (!parse_constant())
                return false;
        return expect(T_END_CONSTANTS) && expect(T_SEMI);
    }

    bool parse_constant()
    {
        take();
        if (m_token.kind != T_CONREG)
            return fail();
        // Components the text leaves out stay 0: {1, 0.5} is stored as 1, 0.5, 0, 0.
        atifs_constant_t constant{uint32_t(m_token.value), {0, 0, 0, 0}};
        take();
        if (!expect(T_EQUAL) || !expect(T_LBRACE))
            return false;
        for (int i = 0;; ++i) {
            // Refuses a fifth component before it could be written past value[3], and also an
            // empty list or a trailing comma.
            if (i == 4 || !is_number())
                return fail();
            constant.value[i] = m_token.real;
            take();
            if (m_token.kind != T_COMMA)
                break;
            take();
        }
        if (!expect(T_RBRACE) || !expect(T_SEMI))
            return false;
        // Tested only after the whole statement is read, so that parsing goes on behind a dropped
        // constant. The limit counts definitions, not registers: defining c0 twice uses two
        // places.
        if (m_program->constant_count == ATIFS_CONSTANTS_MAX) {
            error("[atifs] max constant limit exceeded");
            return true;
        }
        m_program->constants[m_program->constant_count++] = constant;
        return true;
    }

    // A pass: routing statements, then arithmetic ones; the preliminary pass needs one.
    bool parse_pass(bool preliminary)
    {
        take();
        if (!expect(T_SEMI))
            return false;
        int statements = 0;
        while (m_token.kind == T_ROUTING) {
            if (!parse_routing())
                return false;
            statements++;
        }
        // Once arithmetic has begun, a routing statement no longer fits and fails at the EndPass
        // check below.
        while (m_token.kind == T_OP1 || m_token.kind == T_OP2 || m_token.kind == T_OP3) {
            if (!parse_arithmetic())
                return false;
            statements++;
        }
        if (preliminary && !statements)
            return fail();
        return expect(T_END_PASS) && expect(T_SEMI);
    }

    // Returns nothing because a full program is no syntax error; the statement is already consumed
    // and the parse continues.
    void append(const atifs_instruction_t& instruction)
    {
        if (m_program->instruction_count == ATIFS_INSTRUCTIONS_MAX) {
            error("[atifs] max instruction limit exceeded");
            return;
        }
        m_program->instructions[m_program->instruction_count++] = instruction;
    }

    // "SampleMap r0, t0.str;" becomes ATIFS_SAMPLE, GL_REG_0_ATI, GL_TEXTURE0_ARB,
    // GL_SWIZZLE_STR_ATI. The swizzle is mandatory.
    bool parse_routing()
    {
        atifs_instruction_t in{};
        in.word[ATIFS_W_KIND] = uint32_t(m_token.value);
        take();
        if (m_token.kind != T_REG)
            return fail();
        in.word[ATIFS_W_ROUTE_DEST] = uint32_t(m_token.value);
        take();
        if (!expect(T_COMMA))
            return false;
        if (m_token.kind != T_REG && m_token.kind != T_TEXSET)
            return fail();
        in.word[ATIFS_W_ROUTE_SOURCE] = uint32_t(m_token.value);
        take();
        if (!expect(T_DOT))
            return false;
        if (m_token.kind != T_SWIZZLE)
            return fail();
        in.word[ATIFS_W_ROUTE_SWIZZLE] = uint32_t(m_token.value);
        take();
        if (!expect(T_SEMI))
            return false;
        append(in);
        return true;
    }

    bool parse_arithmetic()
    {
        atifs_instruction_t in{};
        // The operation's token kind fixes how many arguments must follow; replay picks the one,
        // two or three argument entry point from the same count.
        uint32_t count = m_token.kind == T_OP1 ? 1 : m_token.kind == T_OP2 ? 2 : 3;
        in.word[ATIFS_W_KIND] = ATIFS_ARITHMETIC;
        in.word[ATIFS_W_OP] = uint32_t(m_token.value);
        in.word[ATIFS_W_ARG_COUNT] = count;
        take();
        if (!parse_destination(in))
            return false;
        // Arguments start at words 6, 9 and 12, so the third ends at word 14, the last of the
        // fifteen.
        for (uint32_t i = 0; i < count; ++i)
            if (!expect(T_COMMA) || !parse_argument(&in.word[ATIFS_W_ARGS + 3 * i]))
                return false;
        if (!expect(T_SEMI))
            return false;
        append(in);
        return true;
    }

    // r-register [.mask] [.scale] [.sat]
    bool parse_destination(atifs_instruction_t& in)
    {
        if (m_token.kind != T_REG)
            return fail();
        in.word[ATIFS_W_DEST] = uint32_t(m_token.value);
        take();
        int stage = 0;  // 1 after a mask, 2 after a scale, 3 after sat
        // Each part may be left out, but stage only grows, so none can repeat or come out of
        // order: r0.rgb.2x.sat passes, r0.sat.2x fails.
        while (m_token.kind == T_DOT) {
            take();
            if (m_token.kind == T_CHANNEL && stage < 1) {
                uint32_t mask = 0;
                while (m_token.kind == T_CHANNEL) {
                    // Each letter's bit must exceed all bits so far. For "rga" the mask goes 1, 3,
                    // 11; in "gr" the 1 is not above 2 and fails.
                    if (uint32_t(m_token.value) <= mask)  // letters in the order r, g, b, a, once each
                        return fail();
                    mask |= uint32_t(m_token.value);
                    take();
                }
                in.word[ATIFS_W_MASK] = mask;
                stage = 1;
            } else if (m_token.kind == T_SCALE && stage < 2) {
                in.word[ATIFS_W_DEST_MOD] |= uint32_t(m_token.value);
                take();
                stage = 2;
            } else if (m_token.kind == T_SAT && stage < 3) {
                in.word[ATIFS_W_DEST_MOD] |= uint32_t(m_token.value);
                take();
                stage = 3;
            } else {
                return fail();
            }
        }
        return true;
    }

    // source [.channel] [.neg] [.2x] [.bias] [.comp]
    bool parse_argument(uint32_t* arg)
    {
        switch (m_token.kind) {
        case T_REG:
        case T_CONREG:
        case T_COLOR:
        case T_ZERO:
        case T_ONE: break;
        default: return fail();
        }
        arg[0] = uint32_t(m_token.value);
        take();
        int stage = 0;  // 1 replicate, 2 neg, 3 2x, 4 bias, 5 comp
        while (m_token.kind == T_DOT) {
            take();
            int next = 0;
            switch (m_token.kind) {
            case T_CHANNEL: next = 1; break;
            case T_NEG: next = 2; break;
            // Sources take only 2x; another scale leaves next at 0 and is refused below.
            case T_SCALE: next = m_token.value == GL_2X_BIT_ATI ? 3 : 0; break;
            case T_BIAS: next = 4; break;
            case T_COMP: next = 5; break;
            default: break;
            }
            // Modifiers must come in rising order, each at most once: .neg.2x goes 2, 3 and
            // passes, .bias.neg goes 4, 2 and fails. An unknown modifier is 0, which is never
            // above stage.
            if (next <= stage)
                return fail();
            // The channel has its own word, while the other modifiers are bits gathered in one.
            // Without a channel the replicate word stays 0 from the cleared instruction.
            if (next == 1)
                arg[1] = replicate_of(m_token.value);
            else
                arg[2] |= uint32_t(m_token.value);
            stage = next;
            take();
        }
        return true;
    }

    const char* m_name;
    scanner_t m_scanner;
    atifs_program_t* m_program;
    ogl_lang_token_t m_token;
};

}  // namespace

bool atifs_parse(const char* name, const char* text, size_t length, atifs_program_t* program)
{
    // A null text is parsed as an empty one and so reported as a syntax error. The program keeps
    // only numbers and no pointer into the text, so the caller may release the text after the
    // call.
    parser_t parser(name, text ? text : "", text ? length : 0, program);
    return parser.parse_file();
}

}  // namespace morva
