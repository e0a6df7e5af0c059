// materials: the scanner and the parser of .mat text
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "mvcore/messages.h"
#include "mvcore/substance/substance_db.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"

namespace morva {

namespace {

// Turns .mat text into a filled material record with a hand-written scanner and a
// recursive-descent parser that looks one token ahead. next() puts the current token and its value
// into the parser's fields, and the other methods test that token and move on. parse() checks the
// header, which names the effect, then calls line() for each statement until the closing brace.
// Values go straight into the record, so a failure leaves it partly filled and the caller has to
// destroy it.
enum mat_token_t {
    MT_END,
    MT_MATERIAL,
    MT_TEXTURE,
    MT_SPECULARMAP,
    MT_NORMALMAP,
    MT_DIFFUSE,
    MT_AMBIENT,
    MT_SPECULAR,
    MT_EMISSION,
    MT_SHININESS,
    MT_TINT,
    MT_TINT_OPACITY,
    MT_ENV_FACTOR,
    MT_QUEUE_BIAS,
    MT_SUBSTANCE,
    MT_MATTER,
    MT_NOTFOUND,
    MT_COLOR,
    MT_AUX,
    MT_INT,
    MT_FLOAT,
    MT_STRING,
    MT_CHAR,  // a single character: one of ":,=[]{}" or an unknown one
};

struct mat_keyword_t {
    const char* text;
    mat_token_t token;
};

// The order of entries does not matter, because next() keeps the longest match: "tint_opacity"
// wins over "tint", and "specularmap" over "specular". Several words may share a token, as the two
// for MT_NOTFOUND do.
const mat_keyword_t keywords[] = {
    {"material", MT_MATERIAL},       {"texture", MT_TEXTURE},       {"specularmap", MT_SPECULARMAP},
    {"normalmap", MT_NORMALMAP},     {"diffuse", MT_DIFFUSE},       {"ambient", MT_AMBIENT},
    {"specular", MT_SPECULAR},       {"emission", MT_EMISSION},     {"shininess", MT_SHININESS},
    {"tint", MT_TINT},               {"tint_opacity", MT_TINT_OPACITY}, {"env_factor", MT_ENV_FACTOR},
    {"queue_bias", MT_QUEUE_BIAS},   {"substance", MT_SUBSTANCE},   {"matter", MT_MATTER},
    {"normalize", MT_NOTFOUND},      {"notfound", MT_NOTFOUND},     {"color", MT_COLOR},
    {"aux", MT_AUX},
};

constexpr unsigned MAT_STRING_MAX = 255;
constexpr unsigned MAT_PATH_MAX = 255;

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

class mat_parser_t {
public:
    mat_parser_t(const char* text, const char* path, material_t* record) : m_at(text), m_path(path), m_record(record) {}
    bool parse();

private:
    void next();
    bool fail(const char* message);
    bool is_char(char c) const { return m_token == MT_CHAR && m_char == c; }
    bool expect_char(char c);
    bool opt_index(int32_t* index);
    bool fnum(float* out);
    bool vec4f(vec4* out);
    bool colon_string();
    bool line();
    bool store_texture(c_item_t** slot);

    // Points just past the current token, so the character here belongs to the token that next()
    // will read.
    const char* m_at;
    const char* m_path;
    material_t* m_record;
    // Counts up to the current token, so an error about something missing at the end of a line
    // reports the line where the next token stands.
    int m_line = 1;
    mat_token_t m_token = MT_END;
    char m_char = 0;
    string_fixed_t<MAT_STRING_MAX + 1> m_text;
    // m_int, m_float and m_char are each set only by their own kind of token and keep old values
    // otherwise, so check m_token before reading them.
    long m_int = 0;
    float m_float = 0;
};

void mat_parser_t::next()
{
    for (;;) {
        const char c = *m_at;
        if (c == 0) {
            m_token = MT_END;
            m_text = "";
            return;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++m_at;
            continue;
        }
        if (c == '\n') {
            ++m_line;
            ++m_at;
            continue;
        }
        // Comments run to the end of the line; the newline itself is left for the next pass so
        // that m_line is counted. A single '/' falls through to the one-character token.
        if (c == '#' || (c == '/' && m_at[1] == '/')) {
            while (*m_at && *m_at != '\n')
                ++m_at;
            continue;
        }
        // Keywords without regard to case, the longest first.
        const mat_keyword_t* best = nullptr;
        size_t best_length = 0;
        for (const mat_keyword_t& keyword : keywords) {
            const size_t n = strlen(keyword.text);
            // The comparison stops at the text's terminating zero, so a keyword longer than the
            // remaining text does not read past it.
            if (n > best_length && strncasecmp(m_at, keyword.text, n) == 0) {
                best = &keyword;
                best_length = n;
            }
        }
        // Numbers: [sign] digits [. digits*] or [sign] . digits.
        const char* p = m_at + ((c == '+' || c == '-') ? 1 : 0);
        size_t number = 0;
        bool is_float = false;
        {
            const char* q = p;
            while (digit(*q))
                ++q;
            const bool leading = q > p;
            if (*q == '.' && (leading || digit(q[1]))) {
                ++q;
                while (digit(*q))
                    ++q;
                is_float = true;
                number = size_t(q - m_at);
            } else if (leading) {
                number = size_t(q - m_at);
            }
        }
        // Keywords start with a letter and numbers with a digit, sign or dot, so at most one of
        // the two lengths is nonzero.
        if (best && best_length >= number) {
            m_token = best->token;
            m_text.copy(string(""));
            for (size_t i = 0; i < best_length; ++i)
                m_text.append(m_at[i]);
            m_at += best_length;
            return;
        }
        if (number) {
            char digits[64] = {};
            // At most 63 characters are converted, which keeps the buffer zero-terminated, while
            // m_at still skips the whole number.
            memcpy(digits, m_at, number < 63 ? number : 63);
            m_text = digits;
            if (is_float) {
                m_token = MT_FLOAT;
                m_float = strtof(digits, nullptr);
            } else {
                m_token = MT_INT;
                // Base 0 lets a leading zero mean octal: "010" gives 8.
                m_int = strtol(digits, nullptr, 0);
            }
            m_at += number;
            return;
        }
        if (c == '"') {
            m_text.copy(string(""));
            ++m_at;
            while (*m_at && *m_at != '"') {
                // A backslash is dropped and the character after it is taken literally, so \" puts
                // a quote in the string and \n gives a plain n. A string with no closing quote
                // ends at the end of the text.
                if (*m_at == '\\' && m_at[1])
                    ++m_at;
                if (*m_at == '\n')
                    ++m_line;
                m_text.append(*m_at);
                ++m_at;
            }
            if (*m_at == '"')
                ++m_at;
            m_token = MT_STRING;
            return;
        }
        const char one[2] = {c, 0};
        m_text = one;
        m_token = MT_CHAR;
        m_char = c;
        ++m_at;
        // An unknown character is reported here but still returned as a token, which the parser
        // then refuses as a syntax error. c cannot be 0 at this point, a value strchr() would find
        // as the terminator.
        if (!strchr(":,=[]{}", c))
            error("unknown token : '%s' at line %d", one, m_line);
        return;
    }
}

// Returns false in every case, so callers can report and leave in one statement. The path is the
// item's name, even when the text came from the not-found file.
bool mat_parser_t::fail(const char* message)
{
    error("[material] '%s' at line %d in file '%s'.", message, m_line, m_path);
    return false;
}

bool mat_parser_t::expect_char(char c)
{
    if (!is_char(c))
        return fail("syntax error");
    next();
    return true;
}

// Without a bracket nothing is consumed and the index is 0, so "texture" means the same as
// "texture[0]". The range is left to line(), since each array has its own limit.
bool mat_parser_t::opt_index(int32_t* index)
{
    *index = 0;
    if (!is_char('['))
        return true;
    next();
    if (m_token != MT_INT)
        return fail("syntax error");
    *index = static_cast<int32_t>(m_int);
    next();
    return expect_char(']');
}

// Integers are accepted too, so "1" can stand for "1.0".
bool mat_parser_t::fnum(float* out)
{
    if (m_token == MT_INT)
        *out = static_cast<float>(m_int);
    else if (m_token == MT_FLOAT)
        *out = m_float;
    else
        return fail("syntax error");
    next();
    return true;
}

// One to four components are accepted and the rest stay 0: "{0.5, 1}" gives (0.5, 1, 0, 0). A
// fifth meets the check for '}' and fails. The output is written only on success.
bool mat_parser_t::vec4f(vec4* out)
{
    float v[4] = {0, 0, 0, 0};
    if (!expect_char('{') || !fnum(&v[0]))
        return false;
    for (int i = 1; i < 4 && is_char(','); ++i) {
        next();
        if (!fnum(&v[i]))
            return false;
    }
    if (!expect_char('}'))
        return false;
    *out = vec4(v[0], v[1], v[2], v[3]);
    return true;
}

// Stores the texture named by the current string in the slot, relative to the
// material's folder unless it starts with '/'.
bool mat_parser_t::store_texture(c_item_t** slot)
{
    string_fixed_t<MAT_PATH_MAX + 1> name;
    if (m_text[0] != '/') {
        // The folder is copied with its slash: path "/a/b/c.mat" and string "d" give "/a/b/d". A
        // path without a slash adds nothing.
        const char* slash = strrchr(m_path, '/');
        if (slash)
            for (const char* p = m_path; p <= slash; ++p)
                name.append(*p);
    }
    name.append(m_text);
    // The count kept by MM_KEEP_REF now belongs to the slot. The new item is obtained before the
    // old one is released, so naming the same texture twice does not let go of it in between. A
    // null result is stored as it is and does not fail the parse.
    c_item_t* item = mm_obtain(MM_CACHE | MM_KEEP_REF, name, nullptr, 0);
    c_item_t* old = *slot;
    *slot = item;
    if (old)
        old->release();
    return true;
}

// Leaves the string as the current token, so the caller must use m_text before calling next().
bool mat_parser_t::colon_string()
{
    if (!expect_char(':'))
        return false;
    if (m_token != MT_STRING)
        return fail("syntax error");
    return true;
}

// Handles one statement and must leave the first token after it current, or parse() loses its
// place. Branches whose helpers have already moved past the value return directly; those still
// standing on a string or integer break to the shared next() at the end.
bool mat_parser_t::line()
{
    // Saved because next() overwrites m_token.
    const mat_token_t keyword = m_token;
    next();
    int32_t index = 0;
    float value = 0;
    vec4 vector;
    switch (keyword) {
    case MT_TEXTURE:
    case MT_NORMALMAP:
        if (!opt_index(&index))
            return false;
        // The index is checked before it is used to form the slot's address; negative values are
        // possible, as the scanner accepts a sign.
        if (keyword == MT_TEXTURE ? (index < 0 || index >= int32_t(MATERIAL_TEXTURES))
                                  : (index < 0 || index >= int32_t(MATERIAL_NORMAL_MAPS)))
            return fail("index out of range");
        if (!colon_string())
            return false;
        store_texture(keyword == MT_TEXTURE ? &m_record->textures[index] : &m_record->normal_maps[index]);
        break;
    case MT_SPECULARMAP:
        if (!colon_string())
            return false;
        store_texture(&m_record->specular_map);
        break;
    case MT_DIFFUSE:
    case MT_AMBIENT:
    case MT_SPECULAR:
    case MT_EMISSION:
    case MT_TINT:
    case MT_ENV_FACTOR:
        if (!expect_char(':') || !vec4f(&vector))
            return false;
        // Tint and env_factor both end up in constants[0], which color[0] writes as well, so the
        // last such statement in the file wins.
        if (keyword == MT_DIFFUSE)
            m_record->diffuse = vector;
        else if (keyword == MT_AMBIENT)
            m_record->ambient = vector;
        else if (keyword == MT_SPECULAR)
            m_record->specular = vector;
        else if (keyword == MT_EMISSION)
            m_record->emission = vector;
        else
            m_record->constants[0] = vector;
        return true;
    case MT_SHININESS:
    case MT_TINT_OPACITY:
        if (!expect_char(':') || !fnum(&value))
            return false;
        if (keyword == MT_SHININESS)
            m_record->shininess = value;
        else
            m_record->constants[1] = vec4(value, 0, 0, 0);
        return true;
    case MT_QUEUE_BIAS:
        if (!expect_char(':'))
            return false;
        // Only an integer is accepted: "2.0" is a syntax error.
        if (m_token != MT_INT)
            return fail("syntax error");
        m_record->queue_bias = static_cast<int32_t>(m_int);
        break;
    case MT_NOTFOUND:
        // This keyword takes no value, and the next() at the top has already moved past it.
        m_record->not_found = 1;
        return true;
    case MT_SUBSTANCE:
    case MT_MATTER:
        if (!colon_string())
            return false;
        // The database is held only for the lookup; the record keeps a plain index.
        substance_db_request();
        m_record->substance = substance_name2idx(m_text);
        substance_db_release();
        break;
    case MT_COLOR:
    case MT_AUX:
        if (!opt_index(&index))
            return false;
        if (keyword == MT_COLOR ? (index < 0 || index >= int32_t(MATERIAL_COLORS))
                                : (index < 0 || index >= int32_t(MATERIAL_AUX)))
            return fail("index out of range");
        if (!expect_char(':') || !vec4f(&vector))
            return false;
        // aux is a view of the same array shifted by two: aux[1] and color[3] share constants[3],
        // and the highest, aux[8], lands in constants[10], the last element.
        m_record->constants[keyword == MT_COLOR ? index : index + 2] = vector;
        return true;
    default:
        return fail("syntax error");
    }
    next();
    return true;
}

bool mat_parser_t::parse()
{
    next();
    if (m_token != MT_MATERIAL)
        return fail("syntax error");
    next();
    if (!expect_char(':'))
        return false;
    if (m_token != MT_STRING)
        return fail("syntax error");
    // The name must be used before next() replaces m_text. An effect that cannot be had is only
    // logged, and the rest of the material is still parsed.
    effect_u* effect = r_effect_get(m_text);
    m_record->effect.set(effect);
    if (!m_record->effect.get())
        error("[%s] can't create effect '%s'", m_path, m_text.c_str());
    next();
    if (!expect_char('{'))
        return false;
    while (!is_char('}')) {
        // Lets through only tokens that can start a statement. The test for MT_END also ends the
        // loop when the closing brace is missing.
        if (m_token == MT_END || m_token == MT_CHAR || m_token == MT_INT || m_token == MT_FLOAT ||
            m_token == MT_STRING || m_token == MT_MATERIAL)
            return fail("syntax error");
        if (!line())
            return false;
    }
    next();
    // Anything but blanks and comments after the closing brace fails the whole file.
    if (m_token != MT_END)
        return fail("syntax error");
    return true;
}

}  // namespace

// The record must already be constructed, since texture slots are released when overwritten.
bool material_parse(const char* text, const char* path, material_t* record)
{
    mat_parser_t parser(text, path, record);
    return parser.parse();
}

}  // namespace morva
