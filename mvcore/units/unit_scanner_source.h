// unit text scanner: the include records and the character classes its source files share
#pragma once
#include <cstddef>
#include <cstring>

#include "mvcore/units/unit_scanner.h"

namespace morva {

namespace unit_scan {

inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool is_ident(char c) { return is_letter(c) || is_digit(c) || c == '_'; }
inline bool is_name(char c) { return is_ident(c) || c == '.'; }
inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
inline int hex_value(char c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// Case-insensitive comparison of a keyword with the text at p (n bytes available).
inline bool keyword_at(const char* p, size_t n, const char* keyword)
{
    size_t len = strlen(keyword);
    if (n < len)
        return false;
    for (size_t i = 0; i < len; i++) {
        char c = p[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != keyword[i])
            return false;
    }
    return true;
}

inline bool equal_nocase(const string& text, const char* keyword)
{
    return text.length() == strlen(keyword) && keyword_at(text.c_str(), strlen(keyword), keyword);
}

}  // namespace unit_scan

// One open file of the include stack. The top file's data belong to the loader; the
// data of included files to the record.
struct unit_scanner_t::source_t {
    source_t* parent;
    unsigned line = 1;
    unsigned include_line = 0;  // line of the @include in the parent
    string_dyn_t<> name;
    char* owned = nullptr;
    const char* start;
    const char* pos;
    const char* end;

    source_t(source_t* p, const string& n, const char* data, uint32_t size, char* own)
        : parent(p), name(n), owned(own), start(data), pos(data), end(data + size)
    {
    }
    ~source_t() { delete[] owned; }
};

// Called for every character: inline in both source files of the scanner.
inline bool unit_scanner_t::at_end() const { return !m_top || m_top->pos >= m_top->end; }

inline char unit_scanner_t::peek(unsigned ahead) const
{
    if (!m_top || m_top->end - m_top->pos <= static_cast<ptrdiff_t>(ahead))
        return 0;
    return m_top->pos[ahead];
}

// Blanks and line feeds inline, the rest (comments, @include lines, the end of a file)
// in skip_blanks_rest.
inline bool unit_scanner_t::skip_blanks()
{
    if (!m_top)
        return true;
    source_t* s = m_top;
    const char* p = s->pos;
    const char* e = s->end;
    for (; p < e; p++) {
        char c = *p;
        if (c == '\n') {
            s->line++;
        } else if (!unit_scan::is_blank(c)) {
            s->pos = p;
            if (c == '#' || c == '/' || c == '@')
                return skip_blanks_rest();
            return true;
        }
    }
    s->pos = p;
    return skip_blanks_rest();
}

// After skip_blanks: false, with "Unexpected end of file.", at the end of the top file.
inline bool unit_scanner_t::expect_more()
{
    if (!at_end())
        return true;
    return report_end();
}

}  // namespace morva
