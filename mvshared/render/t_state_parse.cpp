// texture states (.ts): the scanner and the parser of the binding lines
#include <cctype>
#include <cstring>

#include "mvcore/messages.h"
#include "mvshared/render/t_state.h"
#include "mvshared/render/text_scan.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

namespace {

enum ts_token_t {
    TS_END,
    TS_MATERIAL_TEXTURE_TK,
    TS_MATERIAL_NORMALMAP_TK,
    TS_IDENTIFIER,
    TS_NUMBER,
    TS_STRING,
    TS_OPEN,
    TS_CLOSE,
    TS_COLON,
};

constexpr unsigned TS_TEXT_MAX = 63;

bool identifier_char(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '_' || c == '.' || c == '[' || c == ']';
}

class ts_parser_t {
public:
    ts_parser_t(const char* text, size_t size, t_state_u* unit) : m_at(text), m_end(text + size), m_unit(unit) {}
    bool parse();

private:
    void next();
    bool fail(const char* message);
    size_t material_keyword(const char* keyword) const;

    const char* m_at;
    const char* m_end;
    t_state_u* m_unit;
    int m_line = 1;
    ts_token_t m_token = TS_END;
    string_fixed_t<TS_TEXT_MAX + 1> m_text;
    uint32_t m_number = 0;
};

// The length of "material.texture" or "material.normalmap" with the "[digits]" that must
// follow it, or 0 when the text does not start so.
size_t ts_parser_t::material_keyword(const char* keyword) const
{
    const size_t n = strlen(keyword);
    if (size_t(m_end - m_at) < n || memcmp(m_at, keyword, n) != 0)
        return 0;
    const char* p = m_at + n;
    if (p >= m_end || *p != '[')
        return 0;
    const char* digits = ++p;
    while (p < m_end && *p >= '0' && *p <= '9')
        ++p;
    if (p == digits || p >= m_end || *p != ']')
        return 0;
    return size_t(p + 1 - m_at);
}

void ts_parser_t::next()
{
    while (m_at < m_end) {
        const char c = *m_at;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++m_at;
            continue;
        }
        if (c == '\n') {
            ++m_line;
            ++m_at;
            continue;
        }
        // A comment runs through its line feed; one without a line feed is no comment.
        if (c == '#' || (c == '/' && m_at + 1 < m_end && m_at[1] == '/')) {
            const char* feed = static_cast<const char*>(memchr(m_at, '\n', m_end - m_at));
            if (feed) {
                ++m_line;
                m_at = feed + 1;
                continue;
            }
        }
        // Longest match; the material keywords win a tie with an identifier.
        size_t identifier = 0;
        if (isalpha(static_cast<unsigned char>(c)) || c == '$') {
            identifier = 1;
            while (m_at + identifier < m_end && identifier_char(m_at[identifier]))
                ++identifier;
            if (identifier < 2)
                identifier = 0;
        }
        const size_t texture = material_keyword("material.texture");
        const size_t normalmap = material_keyword("material.normalmap");
        if ((texture || normalmap) && (texture >= identifier || normalmap >= identifier)) {
            const bool is_texture = texture != 0;
            m_text = is_texture ? "material.texture" : "material.normalmap";
            m_token = is_texture ? TS_MATERIAL_TEXTURE_TK : TS_MATERIAL_NORMALMAP_TK;
            m_at += strlen(m_text.c_str());
            return;
        }
        if (identifier) {
            m_text.copy(string(""));
            for (size_t i = 0; i < identifier && i < TS_TEXT_MAX; ++i)
                m_text.append(m_at[i]);
            m_token = TS_IDENTIFIER;
            m_at += identifier;
            return;
        }
        if (c >= '0' && c <= '9') {
            m_at = text_scan_number(m_at, m_end, &m_text, &m_number);
            m_token = TS_NUMBER;
            return;
        }
        if (c == '"') {
            if (const char* after = text_scan_quoted(m_at, m_end, TS_TEXT_MAX, &m_text)) {
                m_token = TS_STRING;
                m_at = after;
                return;
            }
        }
        if (c == '[' || c == ']' || c == ':') {
            const char one[2] = {c, 0};
            m_text = one;
            m_token = c == '[' ? TS_OPEN : c == ']' ? TS_CLOSE : TS_COLON;
            ++m_at;
            return;
        }
        // Anything else ends the input here.
        const char one[2] = {c, 0};
        error("t_state_scan: incorrect symbol encountered: %s", one);
        m_at = m_end;
    }
    m_text = "";
    m_token = TS_END;
}

bool ts_parser_t::fail(const char* message)
{
    error("[.ts parse] %s at line %d - token [%s]", message, m_line, m_text.c_str());
    return false;
}

bool ts_parser_t::parse()
{
    next();
    while (m_token != TS_END) {
        if (m_token != TS_IDENTIFIER)
            return fail("syntax error");
        t_state_binding_t binding;
        binding.name = m_text;
        next();
        if (m_token != TS_COLON)
            return fail("syntax error");
        next();
        if (m_token == TS_MATERIAL_TEXTURE_TK || m_token == TS_MATERIAL_NORMALMAP_TK) {
            binding.kind = m_token == TS_MATERIAL_TEXTURE_TK ? TS_MATERIAL_TEXTURE : TS_MATERIAL_NORMALMAP;
            next();
            if (m_token != TS_OPEN)
                return fail("syntax error");
            next();
            if (m_token != TS_NUMBER)
                return fail("syntax error");
            binding.index = m_number;
            next();
            if (m_token != TS_CLOSE)
                return fail("syntax error");
        } else if (m_token == TS_STRING) {
            binding.kind = TS_TEXTURE;
            if (!m_unit->add_texture_item(mm_obtain(MM_LOAD | MM_KEEP_REF, m_text, nullptr, 0), &binding.index))
                return fail("out of memory");
        } else {
            return fail("syntax error");
        }
        if (!m_unit->add_binding(binding))
            return fail("out of memory");
        next();
    }
    return true;
}

}  // namespace

bool t_state_u::parse(const char* text, size_t size)
{
    ts_parser_t parser(text, size, this);
    return parser.parse();
}

}  // namespace morva
