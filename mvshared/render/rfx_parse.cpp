// effect description files (.rfx): the scanner and the parser of the description language
#include <cstring>

#include "mvcore/messages.h"
#include "mvshared/render/rfx.h"
#include "mvshared/render/text_scan.h"

namespace morva {

namespace {

enum rfx_token_t {
    TK_END,
    TK_EFFECT,
    TK_CLASS,
    TK_FLAGS,
    TK_RENDER,
    TK_TECHNIQUE_COUNT,
    TK_TECHNIQUE,
    TK_PREDICATE,
    TK_PATH,
    TK_PASS_COUNT,
    TK_PASS,
    TK_STATE_SETUP,
    TK_VERTEX_SETUP,
    TK_FRAGMENT_SETUP,
    TK_TEXTURE_SETUP,
    TK_PATH_ENUM,
    TK_STRING,
    TK_NUMBER,
    TK_COLON,
    TK_OPEN,
    TK_CLOSE,
};

struct rfx_word_t {
    const char* text;
    rfx_token_t token;
    gfx_path_t path;
};

// Keywords, then the path names; case matters.
const rfx_word_t words[] = {
    {"effect", TK_EFFECT, 0},
    {"class", TK_CLASS, 0},
    {"flags", TK_FLAGS, 0},
    {"render", TK_RENDER, 0},
    {"technique_count", TK_TECHNIQUE_COUNT, 0},
    {"technique", TK_TECHNIQUE, 0},
    {"predicate", TK_PREDICATE, 0},
    {"path", TK_PATH, 0},
    {"pass_count", TK_PASS_COUNT, 0},
    {"pass", TK_PASS, 0},
    {"state_setup", TK_STATE_SETUP, 0},
    {"vertex_setup", TK_VERTEX_SETUP, 0},
    {"fragment_setup", TK_FRAGMENT_SETUP, 0},
    {"texture_setup", TK_TEXTURE_SETUP, 0},
    {"arb", TK_PATH_ENUM, 1},
    {"arb1", TK_PATH_ENUM, 3},
    {"arb2", TK_PATH_ENUM, 5},
    {"nv1x", TK_PATH_ENUM, 6},
    {"nv2x", TK_PATH_ENUM, 8},
    {"nv3x", TK_PATH_ENUM, 10},
    {"nv4x", TK_PATH_ENUM, 12},
    {"r2xx", TK_PATH_ENUM, 14},
};

constexpr unsigned RFX_STRING_MAX = 255;

class rfx_parser_t {
public:
    rfx_parser_t(const char* text, size_t size, rfx_t* record) : m_at(text), m_end(text + size), m_record(record) {}
    bool parse();

private:
    void next();
    bool fail(const char* message);
    bool expect(rfx_token_t token);
    bool expect_string(mstring_t* out);
    bool expect_number(uint32_t* out);
    bool technique();
    bool pass(rfx_pass_t* out);

    const char* m_at;
    const char* m_end;
    rfx_t* m_record;
    int m_line = 1;
    rfx_token_t m_token = TK_END;
    string_fixed_t<RFX_STRING_MAX + 1> m_text;  // the token's text (a string's value)
    uint32_t m_number = 0;
    gfx_path_t m_path_value = 0;
    gfx_path_t m_current_path = 0;  // a technique naming no path before it matches no real path
};

void rfx_parser_t::next()
{
    while (m_at < m_end) {
        const char c = *m_at;
        if (c == '\n') {
            ++m_line;
            ++m_at;
            continue;
        }
        // Longest match among the words, the first listed on a tie.
        const rfx_word_t* best = nullptr;
        size_t best_length = 0;
        for (const rfx_word_t& word : words) {
            const size_t n = strlen(word.text);
            if (n > best_length && size_t(m_end - m_at) >= n && memcmp(m_at, word.text, n) == 0) {
                best = &word;
                best_length = n;
            }
        }
        if (best) {
            m_text = best->text;
            m_token = best->token;
            m_path_value = best->path;
            m_at += best_length;
            return;
        }
        if (c == '"') {
            if (const char* after = text_scan_quoted(m_at, m_end, RFX_STRING_MAX, &m_text)) {
                m_token = TK_STRING;
                m_at = after;
                return;
            }
        }
        if (c >= '0' && c <= '9') {
            m_at = text_scan_number(m_at, m_end, &m_text, &m_number);
            m_token = TK_NUMBER;
            return;
        }
        if (c == ':' || c == '{' || c == '}') {
            const char one[2] = {c, 0};
            m_text = one;
            m_token = c == ':' ? TK_COLON : c == '{' ? TK_OPEN : TK_CLOSE;
            ++m_at;
            return;
        }
        ++m_at;  // any other character is skipped
    }
    m_text = "";
    m_token = TK_END;
}

bool rfx_parser_t::fail(const char* message)
{
    error("[rfx parse] %s at line %d - token [%s]", message, m_line, m_text.c_str());
    return false;
}

bool rfx_parser_t::expect(rfx_token_t token)
{
    if (m_token != token)
        return fail("syntax error");
    next();
    return true;
}

bool rfx_parser_t::expect_string(mstring_t* out)
{
    if (m_token != TK_STRING)
        return fail("syntax error");
    if (out)
        out->copy(m_text);
    next();
    return true;
}

bool rfx_parser_t::expect_number(uint32_t* out)
{
    if (m_token != TK_NUMBER)
        return fail("syntax error");
    *out = m_number;
    next();
    return true;
}

bool rfx_parser_t::pass(rfx_pass_t* out)
{
    return expect(TK_PASS) && expect(TK_OPEN) && expect(TK_CLASS) && expect(TK_COLON) &&
           expect_string(&out->class_name) && expect(TK_STATE_SETUP) && expect(TK_COLON) &&
           expect_string(&out->state_setup) && expect(TK_TEXTURE_SETUP) && expect(TK_COLON) &&
           expect_string(&out->texture_setup) && expect(TK_VERTEX_SETUP) && expect(TK_COLON) &&
           expect_string(&out->vertex_setup) && expect(TK_FRAGMENT_SETUP) && expect(TK_COLON) &&
           expect_string(&out->fragment_setup) && expect(TK_CLOSE);
}

bool rfx_parser_t::technique()
{
    if (!expect(TK_TECHNIQUE) || !expect(TK_OPEN) || !expect(TK_PREDICATE) || !expect(TK_OPEN))
        return false;
    array_dyn_t<rfx_pass_t> passes;
    // One condition at least; the last path condition decides.
    do {
        if (m_token == TK_STRING) {
            next();
        } else if (m_token == TK_PATH) {
            next();
            if (!expect(TK_COLON))
                return false;
            if (m_token != TK_PATH_ENUM)
                return fail("syntax error");
            m_current_path = m_path_value;
            next();
        } else {
            return fail("syntax error");
        }
    } while (m_token != TK_CLOSE);
    next();
    if (m_token == TK_PASS_COUNT) {
        uint32_t count = 0;
        next();
        if (!expect(TK_COLON) || !expect_number(&count))
            return false;
        passes.request_capacity(count < 1024 ? count : 1024);
        while (m_token == TK_PASS) {
            rfx_pass_t record;
            if (!pass(&record))
                return false;
            if (!passes.append(record))
                return fail("out of memory");
        }
        if (passes.count() != count)
            return fail("actual number of passes is different from pass_count");
    }
    if (!expect(TK_CLOSE))
        return false;
    rfx_technique_t technique;
    technique.path = m_current_path;
    technique.passes = passes;
    if (!m_record->techniques.append(technique))
        return fail("out of memory");
    return true;
}

bool rfx_parser_t::parse()
{
    next();
    string_dyn_t<> class_name;
    uint32_t flags = 0;
    uint32_t count = 0;
    if (!expect(TK_EFFECT) || !expect_string(nullptr) || !expect(TK_OPEN) || !expect(TK_RENDER) || !expect(TK_OPEN) ||
        !expect(TK_CLASS) || !expect(TK_COLON) || !expect_string(&class_name))
        return false;
    if (m_token == TK_FLAGS) {
        next();
        if (!expect(TK_COLON) || !expect_number(&flags))
            return false;
    }
    if (!expect(TK_TECHNIQUE_COUNT) || !expect(TK_COLON) || !expect_number(&count))
        return false;
    m_record->techniques.request_capacity(count < 1024 ? count : 1024);
    do {
        if (!technique())
            return false;
    } while (m_token == TK_TECHNIQUE);
    if (m_token != TK_CLOSE)
        return fail("syntax error");
    if (m_record->techniques.count() != count)
        return fail("actual number of techniques differs from technique_count");
    next();
    m_record->class_name.copy(class_name);
    m_record->flags = flags;
    if (!expect(TK_CLOSE))
        return false;
    if (m_token != TK_END)
        return fail("syntax error");
    return true;
}

}  // namespace

void rfx_t::clear()
{
    class_name.copy(string(""));
    flags = 0;
    techniques.clear();
}

bool rfx_parse(const char* text, size_t size, rfx_t* record)
{
    record->clear();
    rfx_parser_t parser(text, size, record);
    return parser.parse();
}

}  // namespace morva
