// unit text scanner: the include records and the character classes its source files share
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mvcore/units/unit_scanner.h"

namespace morva {

namespace unit_scan {

// Character classes by table: the scanner asks for every byte of a file.
enum char_class_t : uint8_t {
    CC_LETTER = 0x01,
    CC_DIGIT = 0x02,
    CC_UNDERSCORE = 0x04,
    CC_DOT = 0x08,
    CC_BLANK = 0x10,
    CC_HEX = 0x20,
};

struct char_classes_t {
    uint8_t of[256] = {};
    constexpr char_classes_t()
    {
        for (int c = 'a'; c <= 'z'; c++)
            of[c] |= CC_LETTER;
        for (int c = 'A'; c <= 'Z'; c++)
            of[c] |= CC_LETTER;
        for (int c = '0'; c <= '9'; c++)
            of[c] |= CC_DIGIT | CC_HEX;
        for (int c = 'a'; c <= 'f'; c++)
            of[c] |= CC_HEX;
        for (int c = 'A'; c <= 'F'; c++)
            of[c] |= CC_HEX;
        of[static_cast<unsigned char>('_')] |= CC_UNDERSCORE;
        of[static_cast<unsigned char>('.')] |= CC_DOT;
        of[static_cast<unsigned char>(' ')] |= CC_BLANK;
        of[static_cast<unsigned char>('\t')] |= CC_BLANK;
        of[static_cast<unsigned char>('\r')] |= CC_BLANK;
    }
};

inline constexpr char_classes_t CHAR_CLASSES;

inline bool has_class(char c, unsigned classes) { return (CHAR_CLASSES.of[static_cast<unsigned char>(c)] & classes) != 0; }
inline bool is_letter(char c) { return has_class(c, CC_LETTER); }
inline bool is_digit(char c) { return has_class(c, CC_DIGIT); }
inline bool is_hex(char c) { return has_class(c, CC_HEX); }
inline bool is_ident(char c) { return has_class(c, CC_LETTER | CC_DIGIT | CC_UNDERSCORE); }
inline bool is_name(char c) { return has_class(c, CC_LETTER | CC_DIGIT | CC_UNDERSCORE | CC_DOT); }
inline bool is_blank(char c) { return has_class(c, CC_BLANK); }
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

// Called for every mark and name: inline as well.
inline bool unit_scanner_t::separator(char c)
{
    if (!skip_blanks() || at_end() || *m_top->pos != c)
        return false;
    m_top->pos++;
    return true;
}

// After blanks, the mark c, passed; anything else reports expecting what.
inline bool unit_scanner_t::expect_mark(char c, const char* what)
{
    if (!skip_blanks() || !expect_more())
        return false;
    if (*m_top->pos != c) {
        report_expecting(what);
        return false;
    }
    m_top->pos++;
    return true;
}

// After blanks, a closing brace (passed) or the letter a name starts with; anything else
// reports expecting what.
inline unit_scanner_t::name_start_t unit_scanner_t::name_start(const char* what)
{
    if (!skip_blanks() || !expect_more())
        return NAME_FAILED;
    char c = *m_top->pos;
    if (c == '}') {
        m_top->pos++;
        return NAME_CLOSED;
    }
    if (!unit_scan::is_letter(c)) {
        report_expecting(what);
        return NAME_FAILED;
    }
    return NAME_FOUND;
}

}  // namespace morva
